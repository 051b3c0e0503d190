// Signals, the start-up bound on the display, display loss and SDL's
// shutdown at exit, on the desktop.
#include "platform/run.h"

#include <SDL.h>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

enum Phase { StartingUp, Running, Ending };

volatile sig_atomic_t phase = StartingUp;
volatile sig_atomic_t quitSignalled = 0;
const char* startUpMessage = "";
void (*displayLost)() = nullptr;

// Every signal whose default ends the process and that comes from outside
// it: a terminal's keys, kill, a closed terminal, a resource limit, a timer
// someone else set. The faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT,
// SIGTRAP, SIGSYS) keep their default: after one, nothing can be trusted to
// save. SIGALRM is the start-up bound's, and SDL's shutdown's at exit;
// SIGPIPE is ignored (WatchStartUp); the real-time signals follow.
const int kEndingSignals[] = {SIGTERM,
                              SIGINT,
                              SIGHUP,
                              SIGQUIT,
                              SIGUSR1,
                              SIGUSR2,
                              SIGXCPU,
                              SIGXFSZ,
                              SIGVTALRM,
                              SIGPROF,
                              SIGPOLL,
                              SIGPWR,
                              SIGSTKFLT};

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
// SIGINT and SIGQUIT ignored for a background job. SDL, finding these taken,
// leaves them alone and no longer turns them into quit events of its own.
// Calls the signal interrupts are restarted (SA_RESTART), so that a read of
// an image or of the settings file does not fail for it; the few that are
// never restarted (a sleep among them) return early, and the file layer
// retries whatever returns EINTR.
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
    for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) {
        catchSignal(number);
    }
    // A closed pipe or socket fails its write with EPIPE instead: standard
    // error read by a program that has gone must not end the run unsaved.
    signal(SIGPIPE, SIG_IGN);
    startUpMessage = message;
    signal(SIGALRM, onStartUpTimeout);
    alarm(seconds);
}

void DisplayAnswered()
{
    alarm(0);
    signal(SIGALRM, SIG_DFL);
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
