// Reading and replacing small files safely.
#include "platform/files.h"

#include "platform/storage.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

static std::string folderOf(const std::string& path)
{
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? "." : parent.string();
}

FileRead ReadWholeFile(const std::string& path)
{
    FileRead result;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        result.status = errno == ENOENT ? FileRead::Missing : FileRead::Unreadable;
        result.error = errno;
        return result;
    }
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) {
        result.bytes.append(buffer, size_t(n));
    }
    result.status = n < 0 ? FileRead::Unreadable : FileRead::Read;
    result.error = n < 0 ? errno : 0;
    close(fd);
    return result;
}

int LockFolderOf(const std::string& path, std::string& error)
{
    const std::string folder = folderOf(path);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return -1;
    }
    if (flock(fd, LOCK_EX) != 0) {
        close(fd);
        return -2;
    }
    return fd;
}

void UnlockFolder(int lock)
{
    if (lock >= 0) {
        close(lock);
    }
}

// A new file gets NewFileMode(); a replaced one keeps its own bits.
static mode_t modeFor(const std::string& path)
{
    struct stat existing;
    if (stat(path.c_str(), &existing) == 0) {
        return existing.st_mode & 07777;
    }
    return NewFileMode();
}

static bool writeAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                errno = EIO;
            }
            return false;
        }
        done += size_t(n);
    }
    return true;
}

static int writeTemporary(const std::string& path, const std::string& bytes, std::string& temporary)
{
    std::string name = path + ".XXXXXX";
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    temporary = name;
    int failure = 0;
    if (fchmod(fd, modeFor(path)) != 0 || !writeAll(fd, bytes) || fsync(fd) != 0) {
        failure = errno;
    }
    if (close(fd) != 0 && failure == 0) {
        failure = errno;
    }
    return failure;
}

bool ReplaceFile(const std::string& path, const std::string& bytes, std::string& error)
{
    std::string temporary;
    int failure = writeTemporary(path, bytes, temporary);
    if (failure == 0 && rename(temporary.c_str(), path.c_str()) != 0) {
        failure = errno;
    }
    if (failure != 0) {
        if (!temporary.empty()) {
            unlink(temporary.c_str());
        }
        error = std::strerror(failure);
        return false;
    }
    if (const int synced = SyncFolder(folderOf(path)); synced != 0) {
        error = std::strerror(synced);
        return false;
    }
    return true;
}
