// The browser: files live in memory, and data/config/ is copied to the
// page's IndexedDB after every replacement (web/library.js), so that it
// survives a reload and a closed tab.
#include "platform/storage.h"

extern "C" void tolvane_persist_files();

// The page's umask (0777) would leave a new file unreadable even to the page,
// and its file system belongs to the page alone.
mode_t NewFileMode()
{
    return 0644;
}

int SyncFolder(int)
{
    tolvane_persist_files();
    return 0;
}
