// The desktop's disk: new files as the umask allows, folders synced.
#include "platform/storage.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

mode_t NewFileMode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Some file systems cannot sync a folder; the rename has happened by then,
// so only a real I/O error counts. A signal may interrupt either call.
int SyncFolder(const std::string& folder)
{
    int fd;
    do {
        fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return 0;
    }
    int synced;
    do {
        synced = fsync(fd);
    } while (synced != 0 && errno == EINTR);
    const int failure = synced == 0 || errno != EIO ? 0 : errno;
    close(fd);
    return failure;
}
