// The player looking away, under a window manager: minimising the window or
// turning to another one pauses a game in play, as P does, and it stays
// paused when the player comes back, until P; the title goes on.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <thread>

#include "harness.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

Screenshot screen()
{
    return TakeScreenshot(kScreenWidth, kScreenHeight);
}

// Another application's window, shown and given the focus while it lives.
class OtherWindow {
public:
    OtherWindow()
    {
        pid_ = std::atoi(
            Shell("xmessage -name other 'another window' >/dev/null 2>&1 & echo $!").c_str());
        window_ = Shell("timeout 10 xdotool search --sync --onlyvisible --classname '^other$' "
                        "2>/dev/null | head -n1");
        window_ = window_.substr(0, window_.find('\n'));
    }
    ~OtherWindow()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
        }
    }
    OtherWindow(const OtherWindow&) = delete;
    OtherWindow& operator=(const OtherWindow&) = delete;
    const std::string& window() const { return window_; }

private:
    pid_t pid_ = -1;
    std::string window_;
};

enum Away { Minimised, AnotherWindow };

TEST(Focus, LookingAwayPausesAGameInPlayOnly)
{
    const struct {
        const char* what;
        bool playing;  // a game in play, or the title
        Away away;
        bool paused;
    } cases[] = {
        {"minimised in play", true, Minimised, true},
        {"another window in play", true, AnotherWindow, true},
        {"another window on the title", false, AnotherWindow, false},
        {"minimised on the title", false, Minimised, false},
    };
    XServer desktop(std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight), true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox sandbox;
        GameRun game(sandbox, {}, GameRun::Seeded);
        const std::string window = game.waitForWindow();
        ASSERT_FALSE(window.empty()) << game.standardError();
        if (c.playing) {
            game.hold("Return");
            game.press("c");                  // untouchable: the game goes on until it pauses
            std::this_thread::sleep_for(1s);  // the sprites fade in, so play shows as motion
        }
        {
            std::optional<OtherWindow> other;
            if (c.away == Minimised) {
                Shell("xdotool windowminimize --sync " + window);
            } else {
                other.emplace();
                ASSERT_FALSE(other->window().empty()) << "no other window";
                Shell("xdotool windowactivate --sync " + other->window());
            }
            std::this_thread::sleep_for(500ms);  // some thirty frames, looked away
            Shell("xdotool windowactivate --sync " + window + " 2>/dev/null");
        }
        game.release("c");
        std::this_thread::sleep_for(300ms);  // the window shown again, whole
        const Screenshot first = screen();
        std::this_thread::sleep_for(700ms);  // forty frames of play, or a dozen title frames
        const Screenshot second = screen();
        EXPECT_EQ(first.rgb == second.rgb, c.paused)
            << (c.paused ? "the picture moved after the player came back"
                         : "the title stood still");
        const std::string caption = c.paused ? "Tolvane (paused)" : "Tolvane";
        EXPECT_EQ(game.waitForCaption(caption), caption);
        if (c.paused) {
            game.hold("p");
            EXPECT_EQ(game.waitForCaption("Tolvane"), "Tolvane") << "the caption still says paused";
            std::this_thread::sleep_for(500ms);
            EXPECT_FALSE(screen().rgb == second.rgb) << "P did not go on";
        }
        game.hold("Escape");
        EXPECT_EQ(game.waitForExit(), 0);
    }
}

}  // namespace
}  // namespace e2e
