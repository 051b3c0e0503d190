// Signals, the start-up bound on the display, display loss and SDL's
// shutdown at exit, on the desktop.
#include "platform/run.h"

#include <SDL.h>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

enum Phase { StartingUp, Answered, Running, Ending };

volatile sig_atomic_t phase = StartingUp;
volatile sig_atomic_t quitSignalled = 0;
const char* startUpMessage = "";
void (*displayLost)() = nullptr;

const int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};

void onEndingSignal(int number)
{
    if (phase == StartingUp) {
        signal(number, SIG_DFL);
        raise(number);
        return;
    }
    quitSignalled = 1;
}

void onStartUpTimeout(int)
{
    const char* message = startUpMessage;
    (void)!write(STDERR_FILENO, "\n", 1);
    (void)!write(STDERR_FILENO, message, strlen(message));
    (void)!write(STDERR_FILENO, "\n", 1);
    _exit(1);
}

// Installed only where the signal is at its default, as a shell leaves
// SIGINT ignored for a background job. SDL, finding these taken, leaves
// them alone and no longer turns them into quit events of its own. Calls
// the signal interrupts are restarted, so that a read of an image or of the
// settings file does not fail for it; the save retries those that are not.
void catchSignal(int number)
{
    struct sigaction current;
    sigaction(number, nullptr, &current);
    if (current.sa_handler == SIG_IGN) {
        return;
    }
    struct sigaction action {};
    action.sa_handler = onEndingSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(number, &action, nullptr);
}

void onExit()
{
    if (phase != Running) {
        return;
    }
    phase = Ending;
    if (displayLost != nullptr) {
        displayLost();
    }
    _exit(1);
}

// Should the display go away under the game (the session ends), Xlib exits
// the process, and SDL's shutdown then waits on the dead connection for
// ever, spinning; the alarm ends the process if SDL_Quit does not return.
void quitSdl()
{
    alarm(3);
    SDL_Quit();
}

}  // namespace

void ShutDownSdlAtExit()
{
    std::atexit(quitSdl);
}

void WatchStartUp(unsigned seconds, const char* message)
{
    for (int number : kEndingSignals) {
        catchSignal(number);
    }
    startUpMessage = message;
    signal(SIGALRM, onStartUpTimeout);
    alarm(seconds);
}

void DisplayAnswered()
{
    alarm(0);
    signal(SIGALRM, SIG_DFL);
    phase = Answered;
}

void RunStarted(void (*onDisplayLost)())
{
    displayLost = onDisplayLost;
    std::atexit(onExit);
    phase = Running;
}

void RunEnding()
{
    phase = Ending;
}

bool QuitSignalled()
{
    return quitSignalled != 0;
}
