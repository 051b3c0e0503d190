// How a run's life meets the machine: the signals that end it, a display
// that never answers, a display that goes away mid-run, and SDL's shutdown
// at exit. The browser build has none of these dangers (run_web.cpp): a page
// gets no signals and has no display to wait on.
#pragma once

// Registers SDL's shutdown to run at process exit, on every path, fatal ones
// included. Call it before anything else, so that it runs last.
void ShutDownSdlAtExit();

// Called before SDL starts. Catches the ending signals: every one whose
// default would end the process and that comes from outside it (run.cpp
// lists them), unless it is ignored, as a shell leaves SIGINT and SIGQUIT
// for a background job; SIGPIPE is ignored. Until RunStarted they end the
// process at once, with their own status: there is nothing to save yet,
// and SDL's start-up may be stuck on a display that never answers or a
// font file that never ends. If DisplayAnswered is not called within
// `seconds`, `message` is written to standard error as a fatal failure and
// the process ends with status 1.
void WatchStartUp(unsigned seconds, const char* message);

// The window is open: the bound on the display is lifted.
void DisplayAnswered();

// The frame loop is about to run. From now on the ending signals only ask
// the run to end (QuitSignalled), so that the frame loop ends and the run
// saves. Should the display go away, Xlib ends the process through exit();
// then `onDisplayLost` runs (it may save and report, but needs no display)
// and the process ends with status 1 at once, without SDL's shutdown,
// which would wait on the dead connection.
void RunStarted(void (*onDisplayLost)());

// The frame loop has ended: exits from here on are the run's own.
void RunEnding();

// Whether one of the ending signals has arrived since RunStarted; never in
// the browser, which gets none.
bool QuitSignalled();
