// Watching and verifying a replay file.
#include "game/replay_run.h"

#include <cstdio>
#include <string>

#include "game/controls.h"
#include "game/frame.h"
#include "game/replay_file.h"
#include "game/screens.h"
#include "game/settings.h"
#include "game/startup.h"
#include "platform/outside.h"
#include "platform/run.h"

PlaybackOutcome PlayBackFast(Game& game, const Recording& recording)
{
    Tape tape;
    StartPlayback(game, tape, recording);
    while (tape.current.frames < recording.frames && game.state == Playing) {
        updatePlaying(game);
        TapeFramePlayed(game);
    }
    PlaybackOutcome outcome;
    outcome.score = game.score;
    outcome.frames = tape.current.frames;
    outcome.gameOver = game.state == GameOver;
    outcome.everyAnswer = PlaybackUsedEveryAnswer(tape);
    game.tape = nullptr;
    return outcome;
}

bool EndedAsRecorded(const PlaybackOutcome& outcome, const Recording& recording)
{
    return outcome.score == recording.finalScore && outcome.frames == recording.frames
        && outcome.gameOver == (recording.end == GameEnd::GameOver) && outcome.everyAnswer;
}

static bool refused(const char* path, const ReplayCheck& check)
{
    if (!check) {
        std::fprintf(stderr, "tolvane: can't play the replay %s: %s.\n", path, check.why.c_str());
    }
    return !check;
}

// The rules read the sprites' sizes; a replay recorded with other pictures
// would take another course.
static bool refusedForItsPictures(const char* path, const Recording& recording)
{
    if (recording.start.sprites == CurrentSpriteSizes()) {
        return false;
    }
    std::fprintf(stderr,
                 "tolvane: can't play the replay %s: it was recorded with pictures of other "
                 "sizes than those in %s.\n",
                 path,
                 kArtFolder);
    return true;
}

// The pictures as decoded, for their sizes only: no display is needed.
static bool loadPicturesForTheirSizes()
{
    for (const ImageFile& image : kImageFiles) {
        const std::string path = std::string(kArtFolder) + "/" + image.name;
        *image.slot = LoadPng(path.c_str(), kLargestImage);
        if (*image.slot == nullptr) {
            std::fprintf(
                stderr, "tolvane: can't load the image %s (%s).\n", path.c_str(), SDL_GetError());
            return false;
        }
    }
    return true;
}

static void freePictures()
{
    for (const ImageFile& image : kImageFiles) {
        if (*image.slot != nullptr) {
            SDL_FreeSurface(*image.slot);
            *image.slot = nullptr;
        }
    }
}

int VerifyReplayFile(const char* path)
{
    Recording recording;
    if (refused(path, ReadReplayFile(path, recording))) {
        return 1;
    }
    if (!loadPicturesForTheirSizes()) {
        freePictures();
        return 1;
    }
    int status = 1;
    if (!refusedForItsPictures(path, recording)) {
        Game game;
        createObjects(game);
        const PlaybackOutcome outcome = PlayBackFast(game, recording);
        releaseObjects(game);
        std::printf("final score %d, %u frames\n", int(outcome.score), unsigned(outcome.frames));
        if (EndedAsRecorded(outcome, recording)) {
            status = 0;
        } else {
            std::fprintf(stderr,
                         "tolvane: the replay %s did not end as recorded (final score %d, %u "
                         "frames).\n",
                         path,
                         int(recording.finalScore),
                         unsigned(recording.frames));
        }
    }
    freePictures();
    return status;
}

namespace {

// The picture's own line, under the score line (the ship's row at the
// bottom stays clear): that this is a replay, how far it has come, and
// where C kept the player from being touched.
constexpr int32_t kReplayLineY = 28;
struct ReplayLine {
    SDL_Surface* text = nullptr;
};

void drawReplayLine(Game& game, ReplayLine& line, const Tape& tape, uint32_t frames)
{
    if (line.text != nullptr) {
        SDL_FreeSurface(line.text);
    }
    std::string words
        = "REPLAY  frame " + std::to_string(tape.current.frames) + " of " + std::to_string(frames);
    if (tape.heldThisFrame) {
        words += "  C held";
    }
    line.text = TTF_RenderText_Solid(game.font, words.c_str(), game.textColour);
    DrawSurface(20, kReplayLineY, line.text, game.screen, 255);
}

// One frame of the replay, as the frame loop runs one of play: the live
// keys are P, F and Escape; the rules get the recorded answers.
void replayFrame(Game& game, Tape& tape, ReplayLine& line, uint32_t frames)
{
    game.frameStart = SDL_GetTicks();
    const Outside outside = PollOutside();
    if (outside.quit) {
        game.quitRequested = true;
    }
    if (outside.lookedAway && game.state == Playing) {
        game.state = Paused;
    }
    // The record's own choice, never saved: the settings stay as they are.
    if (ActionPressed(game, Action::FullScreen)) {
        game.fullscreen = !game.fullscreen;
    }
    const bool playing = game.state == Playing && tape.current.frames < frames;
    if (playing) {
        tape.heldThisFrame = false;
        updatePlaying(game);
        TapeFramePlayed(game);
        drawPlayfield(game);
        drawReplayLine(game, line, tape, frames);
    }
    if (ActionPressed(game, Action::Pause)) {
        if (game.state == Playing) {
            game.state = Paused;
        } else if (game.state == Paused) {
            game.state = Playing;
        }
    }
    if (playing && game.state == GameOver) {
        if (game.gameOverText == nullptr) {
            game.gameOverText = TTF_RenderText_Solid(game.font, "GAME OVER", game.textColour);
        }
        DrawSurface(260, 210, game.gameOverText, game.screen, 255);
    }
    ShowPlayState(game.state == Paused, game.state == GameOver);
    SDL_Flip(game.screen);
    if (ActionHeld(game, Action::Quit)) {
        game.quitRequested = true;
    }
    paceFrame(game.frameStart);
}

// The last picture stays this many frames (about two seconds) before the
// window closes.
constexpr int kLastPictureFrames = 130;

void noSave()
{
}

}  // namespace

int WatchReplayFile(const char* path)
{
    Recording recording;
    if (refused(path, ReadReplayFile(path, recording))) {
        return 1;
    }
    Game game;
    createObjects(game);
    // Read for the window's choice alone; never written.
    loadSettingsFile(game, kSettingsPath);
    startUp(game);
    int status = 1;
    if (!refusedForItsPictures(path, recording)) {
        RunStarted(noSave);
        Tape tape;
        StartPlayback(game, tape, recording);
        ReplayLine line;
        int after = 0;
        while (!game.quitRequested && after < kLastPictureFrames) {
            const bool over = tape.current.frames >= recording.frames || game.state == GameOver;
            replayFrame(game, tape, line, recording.frames);
            after += over ? 1 : 0;
        }
        RunEnding();
        if (line.text != nullptr) {
            SDL_FreeSurface(line.text);
        }
        game.tape = nullptr;
        status = 0;
    }
    releaseObjects(game);
    shutDown(game);
    return status;
}
