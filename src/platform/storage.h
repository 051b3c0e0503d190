// Where replaced files are kept beyond the process: the desktop's own disk,
// or, in the browser, the page's storage behind its in-memory file system.
// Used by files.cpp alone.
#pragma once

#include <sys/types.h>

// The permission bits a newly made file gets.
mode_t NewFileMode();

// Makes a replacement in the open folder last: the desktop syncs the
// folder, the browser copies it to IndexedDB. Returns 0 or an errno value.
int SyncFolder(int folder);
