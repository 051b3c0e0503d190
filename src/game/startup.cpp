// Start-up and shutdown of SDL, the window, the font and the images.
#include "game/startup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <SDL_image.h>

#include "game/font.h"
#include "game/game.h"
#include "platform/audio.h"
#include "platform/outside.h"
#include "platform/pad.h"
#include "platform/present.h"
#include "platform/run.h"
#include "platform/window_scale.h"
#include "util/util.h"

// The last sentence of every fatal message.
static const std::string kFinished = " Sorry, but you are finished here.";
static const char* const kWindowIconPath = TOLVANE_ART_FOLDER "/icon.png";

void fatalExit(const std::string& message)
{
    std::fprintf(stderr, "\n%s\n", message.c_str());
    std::exit(1);
}

static const std::string kWindowFailure = "Unable to make the SDL window." + kFinished;

// A display that accepts the connection and never answers would hold
// SDL_Init or the video mode for ever; a sound start-up takes well under a
// second, even on a loaded machine.
constexpr unsigned kDisplayAnswerSeconds = 10;

static void startSdl()
{
    PreferSoftwarePresent();
    WatchStartUp(kDisplayAnswerSeconds, kWindowFailure.c_str());
    // Video, then audio on its own. No sound is ever played, so a machine
    // without audio still gets the game; and after a failed combined
    // SDL_Init, sdl12-compat reports success for video alone but leaves it
    // unusable, so the two are never asked for together.
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        fatalExit("SDL init failed." + kFinished);
    }
    PreferSilentAudio();
    SDL_InitSubSystem(SDL_INIT_AUDIO);
    StartPads();
}

// With no display SDL quietly falls back to its off-screen driver and the
// game would run unseen for ever; only a driver chosen on purpose counts.
static bool videoDriverUsable()
{
    char name[32] = "";
    if (SDL_VideoDriverName(name, sizeof name) == nullptr) {
        return false;
    }
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    return std::strcmp(name, "offscreen") != 0
        || (requested != nullptr && std::strcmp(requested, "offscreen") == 0);
}

// The window manager's icon for the window; it must be set before the video
// mode. Loaded as it is, alpha kept, since SDL_DisplayFormat would drop the
// clear part. A missing or refused file only leaves the window without its
// icon; kLargestIcon keeps it within what the X server takes in one request
// (a larger one ends the run).
static void setWindowIcon()
{
    SDL_Surface* icon = LoadPng(kWindowIconPath, kLargestIcon);
    if (icon != nullptr) {
        SDL_WM_SetIcon(icon, nullptr);
        SDL_FreeSurface(icon);
    }
}

void openWindow(Game& game)
{
    if (!videoDriverUsable()) {
        fatalExit(kWindowFailure);
    }
    ScaleWindowToDesktop(kScreenWidth, kScreenHeight);
    if (game.fullscreen) {
        game.screen
            = SDL_SetVideoMode(kScreenWidth, kScreenHeight, 32, SDL_FULLSCREEN | SDL_DOUBLEBUF);
    }
    if (game.screen == nullptr) {
        game.screen = SDL_SetVideoMode(kScreenWidth, kScreenHeight, 32, SDL_DOUBLEBUF);
    }
    if (game.screen == nullptr) {
        fatalExit(kWindowFailure);
    }
    DisplayAnswered();
    // A new screen's pixels are not cleared, and the title fades in over them.
    SDL_FillRect(game.screen, nullptr, SDL_MapRGB(game.screen->format, 0, 0, 0));
}

void openFont(Game& game)
{
    if (TTF_Init() == -1) {
        fatalExit("Can't init the font." + kFinished);
    }
    game.font = openGameFont();
    if (game.font == nullptr) {
        fatalExit("You must have the Courier New font installed. If you can't get it, copy another "
                  "truetype font and call it COURBD.TTF in the fonts directory.");
    }
}

void loadImages(const char* folder)
{
    for (const ImageFile& image : kImageFiles) {
        const std::string path = std::string(folder) + "/" + image.name;
        *image.slot = LoadImage(path.c_str());
        if (*image.slot == nullptr) {
            fatalExit("Can't load the image " + path + " (" + IMG_GetError() + ")." + kFinished);
        }
    }
}

void startUp(Game& game)
{
    startSdl();
    SDL_WM_SetCaption(kWindowCaption, nullptr);
    setWindowIcon();
    openWindow(game);
    openFont(game);
    loadImages(kArtFolder);
}

static void freeSurface(SDL_Surface*& surface)
{
    if (surface != nullptr) {
        SDL_FreeSurface(surface);
        surface = nullptr;
    }
}

void shutDown(Game& game)
{
    for (const ImageFile& image : kImageFiles) {
        freeSurface(*image.slot);
    }
    freeSurface(game.scoreText);
    freeSurface(game.gameOverText);
    TTF_CloseFont(game.font);
    game.font = nullptr;
    TTF_Quit();
    SDL_Quit();
}
