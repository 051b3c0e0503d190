// The end-to-end harness: X server, sandboxes, the game process, xdotool.
#include "harness.h"

#include <gtest/gtest.h>
#include <SDL_ttf.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "game/font.h"

namespace e2e {

namespace {

void sleepFor(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

}  // namespace

// Returns standard output alone and drops the exit status, so a failed command shows only through
// what it printed, often nothing. The final newline stays, which is why callers cut at it. The
// call lasts until every writer closes the pipe, so a background command must send its output
// elsewhere.
std::string Shell(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return out;
    }
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        out.append(buffer, n);
    }
    pclose(pipe);
    return out;
}

// Xvfb picks a free display number and writes it to the pipe. DISPLAY is then set in this process,
// so the game, xdotool and import started later inherit it.
XServer::XServer(const std::string& size, bool windowManager)
{
    int fds[2];
    if (pipe(fds) != 0) {
        throw std::runtime_error("pipe");
    }
    server_ = fork();
    if (server_ == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        dup2(devnull, 2);
        execlp("Xvfb",
               "Xvfb",
               "-displayfd",
               fd.c_str(),
               "-screen",
               "0",
               (size + "x24").c_str(),
               "-nolisten",
               "tcp",
               "-noreset",
               static_cast<char*>(nullptr));
        // _exit leaves the test process's exit handlers and copied output buffers alone. It also
        // closes the pipe, so the parent reads an empty number and throws.
        _exit(127);
    }
    // The parent's own write end must be closed first, or the read below would never see the end
    // of the pipe when Xvfb fails to start.
    close(fds[1]);
    std::string number;
    char c;
    // This also waits for the server to be ready. Reading "99" and a newline gives DISPLAY ":99".
    while (read(fds[0], &c, 1) == 1 && c != '\n') {
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        throw std::runtime_error("Xvfb did not start");
    }
    if (const char* previous = std::getenv("DISPLAY")) {
        previous_ = previous;
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);
    // Forked after DISPLAY is set, so that openbox joins the new server.
    if (windowManager) {
        manager_ = fork();
        if (manager_ == 0) {
            const int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, 1);
            dup2(devnull, 2);
            execlp("openbox", "openbox", static_cast<char*>(nullptr));
            _exit(127);
        }
        sleepFor(1.0);  // until it manages the screen
    }
}

XServer::~XServer()
{
    // The manager goes first, as it is a client of the server. Waiting for each means the display
    // is really gone when the destructor returns. Only a positive pid may reach kill, which takes
    // 0 and -1 as whole sets of processes.
    for (pid_t child : {manager_, server_}) {
        if (child > 0) {
            kill(child, SIGTERM);
            waitpid(child, nullptr, 0);
        }
    }
    // An inner server hands back the outer one's display; a variable that was unset becomes unset
    // again, not empty.
    if (previous_) {
        setenv("DISPLAY", previous_->c_str(), 1);
    } else {
        unsetenv("DISPLAY");
    }
}

// GameRun makes this folder the game's working directory, so the relative paths of the settings
// and the art lead here and runs in different sandboxes share no files.
Sandbox::Sandbox()
{
    // mkdtemp overwrites the X's in place, so this must be a writable array.
    char pattern[] = "/tmp/tolvane-e2e-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        throw std::runtime_error("mkdtemp");
    }
    root_ = pattern;
    fs::create_directories(configFolder());
    fs::copy(fs::path(TOLVANE_SOURCE_DIR) / kArtFolder, art());
}

Sandbox::~Sandbox()
{
    // The error code form keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(root_, ec);
}

void Sandbox::writeSettings(const std::string& content) const
{
    // The temporary stream truncates the old file and is closed at the end of this statement, so a
    // game started next reads the full content.
    std::ofstream(settingsPath(), std::ios::binary) << content;
}

// No value means the file could not be opened. An odd file gives a note in brackets, which matches
// no settings text and shows up in the failed comparison.
std::optional<std::string> Sandbox::readSettings() const
{
    // Never read whole what a test may have put there: a FIFO, a device, a
    // file of gigabytes.
    std::error_code ec;
    if (fs::exists(settingsPath(), ec) && !fs::is_regular_file(settingsPath(), ec)) {
        return "(not a regular file)";
    }
    // For a missing file file_size returns the largest value and sets ec; testing ec lets that
    // case go on to the open below.
    if (const uintmax_t size = fs::file_size(settingsPath(), ec); !ec && size > 65536) {
        return "(" + std::to_string(size) + " bytes)";
    }
    std::ifstream in(settingsPath(), std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Gives 0xRRGGBB from rows of three bytes a pixel: at width 640, (2, 1) starts at byte (640 + 2) *
// 3 = 1926. Nothing checks the range, so x and y must lie inside the picture.
uint32_t Screenshot::at(int x, int y) const
{
    const size_t i = (size_t(y) * width + x) * 3;
    return uint32_t(rgb[i]) << 16 | uint32_t(rgb[i + 1]) << 8 | rgb[i + 2];
}

// The mean is over channel bytes, from 0 to 255, not over pixels.
double Screenshot::meanBrightness() const
{
    double sum = 0;
    for (uint8_t v : rgb) {
        sum += v;
    }
    return rgb.empty() ? 0 : sum / rgb.size();
}

int Screenshot::count(uint32_t colour, int x0, int y0, int w, int h) const
{
    int n = 0;
    for (int y = y0; y < y0 + h; ++y) {
        for (int x = x0; x < x0 + w; ++x) {
            n += at(x, y) == colour;
        }
    }
    return n;
}

void Screenshot::savePng(const fs::path& path) const
{
    const fs::path raw = path.string() + ".rgb";
    std::ofstream(raw, std::ios::binary)
        .write(reinterpret_cast<const char*>(rgb.data()), std::streamsize(rgb.size()));
    // Raw data has no header, so convert must be told the size and depth. The paths stand in
    // single quotes and must hold none themselves.
    Shell("convert -size " + std::to_string(width) + "x" + std::to_string(height)
          + " -depth 8 rgb:'" + raw.string() + "' '" + path.string() + "'");
    fs::remove(raw);
}

// Any failure leaves rgb empty, so callers can test that before using at().
Screenshot ReadImage(const fs::path& path)
{
    Screenshot shot;
    const std::string size = Shell("identify -format '%w %h' '" + path.string() + "'");
    if (std::sscanf(size.c_str(), "%d %d", &shot.width, &shot.height) != 2) {
        return shot;
    }
    const std::string bytes = Shell("convert '" + path.string() + "' -depth 8 rgb:-");
    shot.rgb.assign(bytes.begin(), bytes.end());
    if (shot.rgb.size() != size_t(shot.width) * shot.height * 3) {
        shot = Screenshot{};
    }
    return shot;
}

// Each channel must be within the tolerance by itself, the limit included: 0x102030 and 0x182030
// differ by 8 in red, so they are near at 8 but not at 7.
bool Near(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift : {16, 8, 0}) {
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) {
            return false;
        }
    }
    return true;
}

bool ShowsGameOver(const Screenshot& shot)
{
    return shot.count(0xFFFFFF, 260, 210, 140, 30) > 80;
}

// Samples every fourth pixel both ways and returns the share that is near: an 80 by 40 area gives
// 200 samples, and 190 near ones make 0.95. The area must not be empty and must lie inside both
// pictures.
double Likeness(const Screenshot& shot, const Screenshot& reference, int tolerance, Area area)
{
    int close = 0;
    int total = 0;
    for (int y = area.y; y < area.y + area.h; y += 4) {
        for (int x = area.x; x < area.x + area.w; x += 4) {
            close += Near(shot.at(x, y), reference.at(x, y), tolerance);
            ++total;
        }
    }
    return double(close) / total;
}

int MissilePixels(const Screenshot& shot, const Screenshot& background)
{
    int n = 0;
    for (int y = 30; y < 440; ++y) {
        for (int x = 331; x < 339; ++x) {
            // The subtraction binds before the comparison, so each pixel adds 0 or 1. Only a rise
            // in green counts: 90 over 40 does, 80 over 40 does not, and a darker pixel never
            // does.
            n += int((shot.at(x, y) >> 8) & 0xFF) - int((background.at(x, y) >> 8) & 0xFF) > 40;
        }
    }
    return n;
}

// Slides the ship's picture along the bottom edge and returns the left x where the summed channel
// differences, taken at every second pixel, are least. Some x comes back even when no ship is
// there; -1 means only that the picture is wider than the shot.
int ShipX(const Screenshot& shot, const Screenshot& ship)
{
    const int top = shot.height - ship.height;
    int bestX = -1;
    long best = -1;
    for (int x = 0; x + ship.width <= shot.width; ++x) {
        long diff = 0;
        for (int y = 0; y < ship.height; y += 2) {
            for (int i = 0; i < ship.width; i += 2) {
                const uint32_t a = shot.at(x + i, top + y);
                const uint32_t b = ship.at(i, y);
                for (int shift : {16, 8, 0}) {
                    diff += std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
                }
            }
        }
        // Strictly less, so the leftmost of equal matches wins.
        if (best < 0 || diff < best) {
            best = diff;
            bestX = x;
        }
    }
    return bestX;
}

namespace {

// The score line as the game renders it (white glyphs on colour key 0):
// whether each pixel of the text's box is a glyph pixel.
struct TextMask {
    // Size zero and no glyphs mean the font or text could not be made; ShowsScoreLine takes that
    // as no match.
    int w = 0, h = 0;
    std::vector<bool> glyph;
};

TextMask renderScoreLine(int score, int high)
{
    char line[64];
    // A score of 120 gives 0000120. Even the longest int values fit the 64 bytes.
    std::snprintf(line, sizeof line, "Score: %07d          High Score: %07d", score, high);
    TextMask mask;
    if (TTF_Init() == -1) {
        return mask;
    }
    TTF_Font* font = openGameFont();
    if (font != nullptr) {
        SDL_Surface* text = TTF_RenderText_Solid(font, line, SDL_Color{255, 255, 255, 0});
        if (text != nullptr) {
            mask.w = text->w;
            mask.h = text->h;
            for (int y = 0; y < text->h; ++y) {
                for (int x = 0; x < text->w; ++x) {
                    // A solid text surface holds one byte a pixel with index 0 as background. Its
                    // rows are pitch bytes apart, which may be more than w.
                    mask.glyph.push_back(
                        static_cast<const Uint8*>(text->pixels)[y * text->pitch + x] != 0);
                }
            }
            SDL_FreeSurface(text);
        }
        TTF_CloseFont(font);
    }
    TTF_Quit();
    return mask;
}

}  // namespace

// The screen at (20, 0) is white exactly where that line has glyphs. The
// title's top strip holds no pure white of its own.
bool ShowsScoreLine(const Screenshot& shot, int score, int high)
{
    const TextMask mask = renderScoreLine(score, high);
    if (mask.glyph.empty() || 20 + mask.w > shot.width) {
        return false;
    }
    for (int y = 0; y < mask.h; ++y) {
        for (int x = 0; x < mask.w; ++x) {
            // Both ways count: a glyph pixel that is not white fails, and so does a white pixel
            // outside the glyphs, so one wrong digit is enough.
            if (mask.glyph[size_t(y) * mask.w + x] != (shot.at(20 + x, y) == 0xFFFFFF)) {
                return false;
            }
        }
    }
    return true;
}

// The best score is the third number in the file. A missing file, or one of readSettings' notes in
// brackets, gives -1.
int SavedHighScore(const Sandbox& sandbox)
{
    const std::optional<std::string> saved = sandbox.readSettings();
    int fullscreen = -1, spare = -1, high = -1;
    if (!saved || std::sscanf(saved->c_str(), "%d %d %d", &fullscreen, &spare, &high) != 3) {
        return -1;
    }
    return high;
}

// Looks up to 240 times more, a quarter of a second apart, so for at least a minute. The last shot
// comes back either way, so callers must still check it.
Screenshot WaitForGameOver()
{
    Screenshot shot = TakeScreenshot();
    for (int i = 0; i < 240 && !ShowsGameOver(shot); ++i) {
        sleepFor(0.25);
        shot = TakeScreenshot();
    }
    return shot;
}

bool WaitForPicture(const Screenshot& reference, int tolerance, Area area,
                    std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    // The picture is checked at least once, even with a timeout of zero.
    do {
        if (Likeness(TakeScreenshot(), reference, tolerance, area) > 0.9) {
            return true;
        }
        sleepFor(0.05);
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

// The idle count comes before the key goes down, and the second while it is still held. The
// callback is called with true, then false.
Firing MissilesWhileFiring(const Screenshot& background, const std::function<void(bool)>& hold)
{
    Firing seen{};
    seen.idle = MissilePixels(TakeScreenshot(), background);
    hold(true);
    sleepFor(0.8);
    seen.firing = MissilePixels(TakeScreenshot(), background);
    hold(false);
    return seen;
}

// Takes the whole screen of the current DISPLAY, so the size given must be that of the server's
// screen, or this throws.
Screenshot TakeScreenshot(int width, int height)
{
    Screenshot shot;
    shot.width = width;
    shot.height = height;
    const std::string bytes = Shell("import -window root -depth 8 rgb:-");
    shot.rgb.assign(bytes.begin(), bytes.end());
    if (shot.rgb.size() != size_t(width) * height * 3u) {
        throw std::runtime_error("screenshot failed");
    }
    return shot;
}

fs::path ShotsFolder()
{
    const fs::path folder = fs::path(TOLVANE_BINARY_DIR) / "screenshots";
    fs::create_directories(folder);
    return folder;
}

// The argument list and the error file's path are made before the fork, so the child has them
// ready and the parent knows where to read. The argument pointers borrow the caller's strings,
// which outlive the exec.
GameRun::GameRun(const Sandbox& sandbox, const Env& env, Binary binary,
                 const std::vector<std::string>& arguments)
{
    const char* program = binary == Seeded ? TOLVANE_SEEDED_BINARY : TOLVANE_BINARY;
    std::vector<char*> argv{const_cast<char*>(program)};
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    errPath_ = sandbox.root() / "stderr.txt";
    pid_ = fork();
    if (pid_ == 0) {
        if (chdir(sandbox.root().c_str()) != 0) {
            // 126 for a folder that cannot be entered and 127 for a program that cannot be started
            // come back through waitForExit.
            _exit(126);
        }
        std::FILE* err = std::fopen(errPath_.c_str(), "w");
        dup2(fileno(err), 2);
        // As on a desktop session; SDL complains on stderr without it.
        const fs::path runtime = sandbox.root() / "runtime";
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        // Applied after the runtime folder is set, so a test can override that too; an entry
        // without a value removes the variable.
        for (const auto& [name, value] : env) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
        // Started from a test, SIGINT and SIGQUIT may be ignored; put them
        // back as a terminal would have them.
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGQUIT, SIG_DFL);
        execv(program, argv.data());
        _exit(127);
    }
}

GameRun::~GameRun()
{
    // waitForExit sets pid_ to -1 once it has collected the run. SIGKILL cannot be caught, so the
    // wait here does not hang on a stuck game.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

static std::string listWindows()
{
    // One window id a line. The pattern is anchored, so only the plain and the paused caption
    // match, and a minimised window is not listed.
    return Shell("xdotool search --onlyvisible --name '^Tolvane( \\(paused\\))?$' 2>/dev/null");
}

static std::string findWindow()
{
    const std::string found = listWindows();
    return found.substr(0, found.find('\n'));
}

int CountGameWindows()
{
    const std::string found = listWindows();
    return int(std::count(found.begin(), found.end(), '\n'));
}

std::string GameRun::waitForWindow(std::chrono::milliseconds timeout)
{
    // SDL may replace its first window right after showing it (full screen
    // does), so a window counts once it has stayed the same for a moment.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string previous;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string found = findWindow();
        if (!found.empty() && found == previous) {
            window_ = found;
            // focus() searches again and sets window_ anew, so that later answer is the one
            // returned.
            focus();
            return window_;
        }
        // An empty result is kept too, so a window that vanishes must again be seen twice in a
        // row.
        previous = found;
        sleepFor(0.25);
    }
    return "";
}

// Needs the window_ that waitForWindow found. On a timeout it returns the last caption read, so a
// failed comparison shows what was there.
std::string GameRun::waitForCaption(const std::string& wanted, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string caption;
    do {
        caption = Shell("xdotool getwindowname " + window_ + " 2>/dev/null");
        caption = caption.substr(0, caption.find('\n'));
        if (caption == wanted) {
            break;
        }
        sleepFor(0.05);
    } while (std::chrono::steady_clock::now() < deadline);
    return caption;
}

// Looked up afresh for each key, as the window may have been replaced. The search goes by caption,
// not by process, so keys count on one game being on the display.
void GameRun::focus()
{
    window_ = findWindow();
    if (!window_.empty()) {
        Shell("xdotool windowfocus " + window_ + " 2>/dev/null");
    }
}

void GameRun::hold(const std::string& key, double seconds)
{
    press(key);
    sleepFor(seconds);
    release(key);
}

// The key stays down in the X server until release() is called for it.
void GameRun::press(const std::string& key)
{
    focus();
    Shell("xdotool keydown " + key);
}

void GameRun::release(const std::string& key)
{
    // No focus call here: the key goes up in whichever window has the focus now.
    Shell("xdotool keyup " + key);
}

void GameRun::tap(const std::string& key)
{
    focus();
    Shell("xdotool key --delay 0 " + key);
}

void GameRun::signal(int number)
{
    // Only for a run not yet collected by waitForExit: after that pid_ is -1, which kill takes as
    // every process it may signal.
    kill(pid_, number);
}

// Returns the exit status, or 128 plus the signal that ended the run, as a shell does: SIGTERM,
// 15, gives 143. On a timeout it returns -1 and leaves the run going, so tests also use it to show
// that a game has not ended and then call it again.
int GameRun::waitForExit(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        rusage usage{};
        if (wait4(pid_, &status, WNOHANG, &usage) == pid_) {
            pid_ = -1;
            peakKb_ = usage.ru_maxrss;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        sleepFor(0.02);
    }
    return -1;
}

// Reads what has been written so far, so it works during the run as well as after it; a file not
// yet made reads as empty.
std::string GameRun::standardError() const
{
    std::ifstream in(errPath_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace e2e
