// Reading and replacing small files safely.
#include "platform/files.h"

#include "platform/storage.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

// The game's ending signals are caught without SA_RESTART, so that they can
// cut a sleep short; every call that a signal can interrupt is made again.
template<typename Call> auto retryInterrupted(Call call)
{
    decltype(call()) result;
    do {
        result = call();
    } while (result == -1 && errno == EINTR);
    return result;
}

std::string folderOf(const std::string& path)
{
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? "." : parent.string();
}

const char* kindOf(mode_t mode)
{
    if (S_ISDIR(mode)) {
        return "a folder";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISCHR(mode)) {
        return "a character device";
    }
    if (S_ISBLK(mode)) {
        return "a block device";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "not a regular file";
}

// What a file that is there but may not be read is.
FileRead refused(const struct stat& found, size_t largest)
{
    FileRead result;
    if (!S_ISREG(found.st_mode)) {
        result.status = FileRead::NotRegular;
        result.kind = kindOf(found.st_mode);
    } else if (static_cast<unsigned long long>(found.st_size) > largest) {
        result.status = FileRead::TooLarge;
        result.size = found.st_size;
    } else {
        result.status = FileRead::Read;
    }
    return result;
}

FileRead failedWith(int error)
{
    FileRead result;
    result.status = error == ENOENT ? FileRead::Missing : FileRead::Unreadable;
    result.error = error;
    return result;
}

}  // namespace

// Looked at before it is opened, since opening a FIFO waits for a writer
// and opening a device may do anything; then looked at again through the
// open file, in case the name changed in between. O_NONBLOCK keeps even
// that open from waiting.
FileRead ReadSmallFile(const std::string& path, size_t largest)
{
    if (FileRead first = LookAtFile(path, largest); first.status != FileRead::Read) {
        return first;
    }
    struct stat found;
    const int fd = retryInterrupted(
        [&] { return open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); });
    if (fd < 0) {
        return failedWith(errno);
    }
    FileRead result;
    if (fstat(fd, &found) != 0) {
        result = failedWith(errno);
    } else {
        result = refused(found, largest);
    }
    // One byte more than allowed shows a file that grew since.
    char buffer[4096];
    while (result.status == FileRead::Read && result.bytes.size() <= largest) {
        const ssize_t n = retryInterrupted([&] { return read(fd, buffer, sizeof buffer); });
        if (n < 0) {
            result = failedWith(errno);
        } else if (n == 0) {
            break;
        } else {
            result.bytes.append(buffer, size_t(n));
        }
    }
    if (result.status == FileRead::Read && result.bytes.size() > largest) {
        result.status = FileRead::TooLarge;
        result.size = static_cast<long long>(result.bytes.size());
        result.bytes.clear();
    }
    close(fd);
    return result;
}

FileRead LookAtFile(const std::string& path, size_t largest)
{
    struct stat found;
    if (stat(path.c_str(), &found) != 0) {
        return failedWith(errno);
    }
    return refused(found, largest);
}

bool FollowLink(const std::string& path, std::string& target, std::string& error)
{
    struct stat link;
    target = path;
    if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
        return true;
    }
    // Link by link, to the first name that is not one: the end may not
    // exist yet, which realpath() would refuse.
    std::filesystem::path at = path;
    struct stat end;
    int hops = 0;
    bool exists = false;
    for (;; ++hops) {
        if (lstat(at.c_str(), &end) != 0) {
            if (errno != ENOENT) {
                error = "it is a link that cannot be followed (" + std::string(std::strerror(errno))
                    + ")";
                return false;
            }
            break;
        }
        if (!S_ISLNK(end.st_mode)) {
            exists = true;
            break;
        }
        std::error_code ec;
        const std::filesystem::path next = std::filesystem::read_symlink(at, ec);
        if (ec || hops == 40) {
            error = "it is a link that cannot be followed (" + (ec ? ec.message() : "a loop") + ")";
            return false;
        }
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    char folder[PATH_MAX];
    if (realpath(folderOf(at.string()).c_str(), folder) == nullptr) {
        error = "it is a link to " + at.string() + ", whose folder cannot be reached ("
            + std::strerror(errno) + ")";
        return false;
    }
    target = (std::filesystem::path(folder) / at.filename()).string();
    struct stat owner {};
    if (exists && !S_ISREG(end.st_mode)) {
        error = "it is a link to " + target + ", which is " + kindOf(end.st_mode)
            + ", not a regular file";
        return false;
    }
    if (!exists && stat(folder, &owner) != 0) {
        error = "it is a link into " + std::string(folder) + ", which cannot be reached";
        return false;
    }
    if ((exists ? end.st_uid : owner.st_uid) != link.st_uid) {
        error = "it is a link to " + target + ", which belongs to another user";
        return false;
    }
    return true;
}

static void pause(std::chrono::milliseconds length)
{
    timespec rest{0, static_cast<long>(std::chrono::nanoseconds(length).count())};
    // A signal cuts the pause short; the caller's deadline holds regardless.
    nanosleep(&rest, nullptr);
}

static std::string lengthOf(int milliseconds)
{
    if (milliseconds % 1000 == 0) {
        return std::to_string(milliseconds / 1000) + " seconds";
    }
    return std::to_string(milliseconds) + " ms";
}

int LockFolderOf(const std::string& path, std::string& error, int patienceMs,
                 const std::function<void()>& onWait)
{
    const std::string folder = folderOf(path);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const int fd = retryInterrupted(
        [&] { return open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd < 0) {
        error = std::strerror(errno);
        return kFolderNotMade;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(patienceMs);
    bool waiting = false;
    for (;;) {
        if (retryInterrupted([&] { return flock(fd, LOCK_EX | LOCK_NB); }) == 0) {
            return fd;
        }
        if (errno != EWOULDBLOCK) {
            close(fd);
            return kFolderUnlocked;
        }
        if (!waiting) {
            waiting = true;
            if (onWait) {
                onWait();
            }
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            close(fd);
            error = "another program held the lock on its folder, " + folder + ", for "
                + lengthOf(patienceMs);
            return kFolderBusy;
        }
        pause(std::chrono::milliseconds(20));
    }
}

void UnlockFolder(int lock)
{
    if (lock >= 0) {
        close(lock);
    }
}

// What a temporary file's name adds to the name of the file it replaces,
// before mkostemp()'s six letters or digits: a mark no player's own name
// for a copy (config.dat.backup, config.dat.old) is likely to carry.
static const char* const kTemporaryMark = ".tmp-";

// The names mkostemp() gives: the stem, then six letters or digits.
static bool isTemporaryName(const std::string& name, const std::string& stem)
{
    if (name.size() != stem.size() + 6 || name.compare(0, stem.size(), stem) != 0) {
        return false;
    }
    for (size_t i = stem.size(); i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
            return false;
        }
    }
    return true;
}

void RemoveStaleTemporaries(const std::string& path)
{
    const std::string base = std::filesystem::path(path).filename().string();
    DIR* folder = opendir(folderOf(path).c_str());
    if (folder == nullptr) {
        return;
    }
    const int fd = dirfd(folder);
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        struct stat found;
        if ((isTemporaryName(name, base + kTemporaryMark)
             || isTemporaryName(name, base + ".bak" + kTemporaryMark))
            && fstatat(fd, name.c_str(), &found, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISREG(found.st_mode)) {
            unlinkat(fd, name.c_str(), 0);
        }
    }
    closedir(folder);
}

static bool writeAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n
            = retryInterrupted([&] { return write(fd, bytes.data() + done, bytes.size() - done); });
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

// The bits, owner and group of `like`, else of the file replaced; a new file
// gets NewFileMode(). Only root may give a file to another owner, and others
// may still keep its group; where neither is allowed the file is the
// runner's, as any file it makes.
static int takeAttributes(int fd, const std::string& path, const std::string& like)
{
    struct stat from;
    if ((like.empty() || stat(like.c_str(), &from) != 0) && stat(path.c_str(), &from) != 0) {
        return fchmod(fd, NewFileMode()) == 0 ? 0 : errno;
    }
    struct stat made;
    if (fstat(fd, &made) == 0 && (made.st_uid != from.st_uid || made.st_gid != from.st_gid)
        && fchown(fd, from.st_uid, from.st_gid) != 0) {
        (void)!fchown(fd, uid_t(-1), from.st_gid);
    }
    return fchmod(fd, from.st_mode & 07777) == 0 ? 0 : errno;
}

static int writeTemporary(const std::string& path, const std::string& bytes,
                          const std::string& like, std::string& temporary)
{
    std::string name = path + kTemporaryMark + "XXXXXX";
    const int fd = retryInterrupted([&] { return mkostemp(name.data(), O_CLOEXEC); });
    if (fd < 0) {
        return errno;
    }
    temporary = name;
    int failure = takeAttributes(fd, path, like);
    if (failure == 0
        && (!writeAll(fd, bytes) || retryInterrupted([&] { return fsync(fd); }) != 0)) {
        failure = errno;
    }
    // Not retried: after an interrupted close the descriptor is gone already.
    if (close(fd) != 0 && failure == 0 && errno != EINTR) {
        failure = errno;
    }
    return failure;
}

static bool renameAndSync(const std::string& from, const std::string& to, std::string& error)
{
    if (retryInterrupted([&] { return rename(from.c_str(), to.c_str()); }) != 0) {
        error = std::strerror(errno);
        return false;
    }
    if (const int synced = SyncFolder(folderOf(to)); synced != 0) {
        error = std::strerror(synced);
        return false;
    }
    return true;
}

bool ReplaceFile(const std::string& path, const std::string& bytes, std::string& error,
                 const std::string& like)
{
    std::string temporary;
    if (const int failure = writeTemporary(path, bytes, like, temporary); failure != 0) {
        if (!temporary.empty()) {
            unlink(temporary.c_str());
        }
        error = std::strerror(failure);
        return false;
    }
    if (retryInterrupted([&] { return rename(temporary.c_str(), path.c_str()); }) != 0) {
        error = std::strerror(errno);
        unlink(temporary.c_str());
        return false;
    }
    if (const int synced = SyncFolder(folderOf(path)); synced != 0) {
        error = std::strerror(synced);
        return false;
    }
    return true;
}

bool MoveAside(const std::string& path, const std::string& to, std::string& error)
{
    return renameAndSync(path, to, error);
}
