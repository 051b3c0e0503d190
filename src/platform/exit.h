// Giving the display back when the process ends.
#pragma once

// Registers SDL's shutdown to run at process exit, on every path, fatal ones
// included. Call it before anything else, so that it runs last.
void ShutDownSdlAtExit();
