// The desktop's disk: new files as the umask allows, folders synced.
#include "platform/storage.h"

#include "platform/retry.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

mode_t NewFileMode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Some file systems cannot sync a folder; the rename has happened by then,
// so only a real I/O error counts.
int SyncFolder(int folder)
{
    if (RetryInterrupted([&] { return fsync(folder); }) == 0 || errno != EIO) {
        return 0;
    }
    return EIO;
}
