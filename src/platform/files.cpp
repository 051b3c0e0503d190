// Reading and replacing small files safely.
#include "platform/files.h"

#include "platform/retry.h"
#include "platform/storage.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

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
    if (S_ISLNK(mode)) {
        return "a link";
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
// that open from waiting. `noFollow` is 0 or O_NOFOLLOW.
static FileRead readAt(int folder, const std::string& name, size_t largest, int noFollow)
{
    struct stat found;
    if (fstatat(folder, name.c_str(), &found, noFollow != 0 ? AT_SYMLINK_NOFOLLOW : 0) != 0) {
        return failedWith(errno);
    }
    if (FileRead first = refused(found, largest); first.status != FileRead::Read) {
        return first;
    }
    const int fd = RetryInterrupted([&] {
        return openat(
            folder, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | noFollow);
    });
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
        const ssize_t n = RetryInterrupted([&] { return read(fd, buffer, sizeof buffer); });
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

FileRead ReadSmallFile(const std::string& path, size_t largest)
{
    return readAt(AT_FDCWD, path, largest, 0);
}

FileRead ReadPlacedFile(const FilePlace& place, const std::string& name, size_t largest)
{
    return readAt(place.folder, name, largest, O_NOFOLLOW);
}

FileRead LookAtFile(const std::string& path, size_t largest)
{
    struct stat found;
    if (stat(path.c_str(), &found) != 0) {
        return failedWith(errno);
    }
    return refused(found, largest);
}

// The link's end, resolved once, for OpenSmallFile to open without
// following a link; any other name as it is.
static bool endOfLink(const std::string& path, std::string& end, struct stat& found)
{
    end = path;
    if (lstat(path.c_str(), &found) != 0) {
        return false;
    }
    if (!S_ISLNK(found.st_mode)) {
        return true;
    }
    std::error_code error;
    end = std::filesystem::canonical(path, error).string();
    if (error) {
        errno = error.value();
        return false;
    }
    return lstat(end.c_str(), &found) == 0;
}

int OpenSmallFile(const std::string& path, size_t largest, FileRead& found)
{
    std::string end;
    struct stat seen;
    if (!endOfLink(path, end, seen)) {
        found = failedWith(errno);
        return -1;
    }
    if (found = refused(seen, largest); found.status != FileRead::Read) {
        return -1;
    }
    const int fd = RetryInterrupted([&] {
        return open(end.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
    });
    if (fd < 0) {
        found = failedWith(errno);
        return -1;
    }
    if (fstat(fd, &seen) != 0) {
        found = failedWith(errno);
    } else {
        found = refused(seen, largest);
    }
    if (found.status != FileRead::Read) {
        close(fd);
        return -1;
    }
    return fd;
}

void GiveToFolderOwner(int folder, int made)
{
    struct stat owner;
    struct stat found;
    // Only another user's: a player's own file keeps the group it got.
    if (fstat(folder, &owner) == 0 && fstat(made, &found) == 0 && found.st_uid != owner.st_uid) {
        (void)!fchown(made, owner.st_uid, owner.st_gid);
    }
}

static void (*walkPause)(const std::string& name) = nullptr;

void SetWalkPause(void (*pause)(const std::string& name))
{
    walkPause = pause;
}

namespace {

void pauseAt(const std::string& name)
{
    if (walkPause != nullptr) {
        walkPause(name);
    }
}

// What stands at a name, in words.
std::string kindWords(mode_t mode)
{
    return S_ISREG(mode) ? "a file" : kindOf(mode);
}

// Why `folder` could not be made or written in, in words, naming it.
std::string cannotWrite(const std::string& folder, int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return folder + " may not be written in by this user (permission denied)";
    case EROFS:
        return folder + " is on a read-only file system";
    case ENOSPC:
        return "the disk of " + folder + " is full";
    case EDQUOT:
        return "this user's disk quota for " + folder + " is used up";
    default:
        return folder + " cannot be written in (" + std::strerror(error) + ")";
    }
}

// Why the link `here` could not be followed, in words; `error` as
// readLink left it.
std::string cannotFollow(const std::string& here, int error)
{
    switch (error) {
    case EINVAL:
    case ESTALE:
        return here + " was replaced by another program while it was being followed";
    case ENAMETOOLONG:
        return here + " is a link too long to follow";
    case ELOOP:
        return here + " leads through more links than the system follows";
    default:
        return here + " is a link that cannot be read (" + std::strerror(error) + ")";
    }
}

// The walk to a file's place: how many links it has followed, and why it
// stopped short.
struct Walk {
    int links = 0;
    bool refused = false;
    std::string error;
};

// As many links as the kernel follows in one path.
constexpr int kMostLinks = 40;

bool refuse(Walk& walk, const std::string& why)
{
    walk.refused = true;
    walk.error = why;
    return false;
}

int openFolderAt(int at, const std::string& name)
{
    return RetryInterrupted(
        [&] { return openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); });
}

// The text of the link `name` in `folder`, which was seen as `seen`: read
// between two looks that must both find that very link, since a link is
// never changed, only replaced.
bool readLink(int folder, const std::string& name, const struct stat& seen, std::string& text,
              Walk& walk)
{
    if (++walk.links > kMostLinks) {
        errno = ELOOP;
        return false;
    }
    std::vector<char> buffer(PATH_MAX);
    pauseAt(name);
    const ssize_t length = readlinkat(folder, name.c_str(), buffer.data(), buffer.size());
    pauseAt(name);
    struct stat again;
    if (length < 0 || fstatat(folder, name.c_str(), &again, AT_SYMLINK_NOFOLLOW) != 0) {
        return false;
    }
    if (size_t(length) == buffer.size()) {
        errno = ENAMETOOLONG;
        return false;
    }
    if (again.st_ino != seen.st_ino || again.st_dev != seen.st_dev || again.st_uid != seen.st_uid) {
        errno = ESTALE;
        return false;
    }
    text.assign(buffer.data(), size_t(length));
    return true;
}

int openFolderPath(int from, const std::filesystem::path& text, std::filesystem::path& shown,
                   bool make, Walk& walk);

// The folder a link at a folder's name leads to, if the link's owner owns
// it. Nothing is made on the far side of a link.
int followFolderLink(int at, const std::string& name, const struct stat& link,
                     std::filesystem::path& shown, Walk& walk)
{
    const std::filesystem::path here = shown / name;
    std::string text;
    if (!readLink(at, name, link, text, walk)) {
        refuse(walk, cannotFollow(here.string(), errno));
        return -1;
    }
    std::filesystem::path there = shown;
    const int folder = openFolderPath(at, text, there, false, walk);
    if (folder < 0) {
        if (!walk.refused) {
            refuse(walk,
                   here.string() + " is a link to " + (shown / text).lexically_normal().string()
                       + ", which cannot be reached (" + walk.error + ")");
        }
        return -1;
    }
    struct stat found;
    if (fstat(folder, &found) != 0 || found.st_uid != link.st_uid) {
        close(folder);
        refuse(walk,
               here.string() + " is a link to " + there.string()
                   + ", which belongs to another user");
        return -1;
    }
    shown = there;
    return folder;
}

// Why the folder `here` could not be opened, in words: what stands there
// if anything (`there`, `found`), else the system's reason.
std::string cannotOpen(const std::string& here, int failure, bool there, const struct stat& found)
{
    if (there && !S_ISDIR(found.st_mode) && !S_ISLNK(found.st_mode)) {
        return here + " is " + kindWords(found.st_mode) + ", not a folder";
    }
    if (there && (failure == ELOOP || failure == ENOTDIR)) {
        return here + " was replaced by another program while it was being opened";
    }
    if (failure == EACCES || failure == EPERM) {
        return here + " may not be opened by this user (permission denied)";
    }
    if (failure == ENOENT) {
        return std::strerror(failure);
    }
    return here + " cannot be opened (" + std::strerror(failure) + ")";
}

// The folder `name` in `at`, made if missing and `make`, reached through
// a link only by the owner's rule.
int stepInto(int at, const std::string& name, std::filesystem::path& shown, bool make, Walk& walk)
{
    int folder = openFolderAt(at, name);
    bool made = false;
    if (folder < 0 && errno == ENOENT && make) {
        made = mkdirat(at, name.c_str(), 0777) == 0;
        if (!made && errno != EEXIST) {
            walk.error = (shown / name).lexically_normal().string()
                + " cannot be made: " + cannotWrite(shown.lexically_normal().string(), errno);
            return -1;
        }
        folder = openFolderAt(at, name);
    }
    if (folder >= 0) {
        if (made) {
            GiveToFolderOwner(at, folder);
        }
        shown = (shown / name).lexically_normal();
        return folder;
    }
    const int failure = errno;
    pauseAt(name);
    struct stat found;
    const bool there = fstatat(at, name.c_str(), &found, AT_SYMLINK_NOFOLLOW) == 0;
    if ((failure == ELOOP || failure == ENOTDIR) && there && S_ISLNK(found.st_mode)) {
        return followFolderLink(at, name, found, shown, walk);
    }
    walk.error = cannotOpen((shown / name).lexically_normal().string(), failure, there, found);
    return -1;
}

// The folder that `text` names from the open folder `from` (or from the
// root), one name at a time; `shown` follows it, for messages.
int openFolderPath(int from, const std::filesystem::path& text, std::filesystem::path& shown,
                   bool make, Walk& walk)
{
    const bool absolute = text.is_absolute();
    int at = RetryInterrupted(
        [&] { return openat(from, absolute ? "/" : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (at < 0) {
        walk.error = std::strerror(errno);
        return -1;
    }
    if (absolute) {
        shown = "/";
    }
    for (const std::filesystem::path& part : text.relative_path()) {
        if (part.empty() || part == ".") {
            continue;
        }
        const int next = stepInto(at, part.string(), shown, make, walk);
        close(at);
        if (next < 0) {
            return -1;
        }
        at = next;
    }
    return at;
}

// The end of a chain of links at the file itself: a regular file of the
// first link's owner, or none yet in a folder of theirs.
bool endOwnedBy(const FilePlace& place, const struct stat& first, Walk& walk)
{
    const std::string to = "it is a link to " + place.path;
    struct stat end;
    if (fstatat(place.folder, place.name.c_str(), &end, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISREG(end.st_mode)) {
            return refuse(walk, to + ", which is " + kindOf(end.st_mode) + ", not a regular file");
        }
        return end.st_uid == first.st_uid || refuse(walk, to + ", which belongs to another user");
    }
    if (errno != ENOENT) {
        return refuse(walk, to + ", which cannot be reached (" + std::strerror(errno) + ")");
    }
    struct stat folder;
    return (fstat(place.folder, &folder) == 0 && folder.st_uid == first.st_uid)
        || refuse(walk, to + ", which belongs to another user");
}

// One link of the chain: the place moves to where it leads.
bool stepAlongLink(FilePlace& place, const struct stat& link, Walk& walk)
{
    std::string text;
    if (!readLink(place.folder, place.name, link, text, walk)) {
        return refuse(walk, cannotFollow("it", errno));
    }
    const std::filesystem::path target = text;
    std::filesystem::path shown = std::filesystem::path(place.path).parent_path();
    const std::string wanted = (shown / target).lexically_normal().string();
    const int folder = openFolderPath(place.folder, target.parent_path(), shown, false, walk);
    if (folder < 0) {
        return walk.refused
            || refuse(walk,
                      "it is a link to " + wanted + ", whose folder cannot be reached ("
                          + walk.error + ")");
    }
    close(place.folder);
    place.folder = folder;
    // A link ending in a slash names its folder.
    place.name = target.has_filename() ? target.filename().string() : ".";
    place.path = (shown / place.name).string();
    return true;
}

bool followFileLink(FilePlace& place, const struct stat& first, Walk& walk)
{
    struct stat link = first;
    for (;;) {
        if (!stepAlongLink(place, link, walk)) {
            return false;
        }
        if (fstatat(place.folder, place.name.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0
            || !S_ISLNK(link.st_mode)) {
            return endOwnedBy(place, first, walk);
        }
        if (link.st_uid != first.st_uid) {
            return refuse(walk,
                          "it is a link to " + place.path + ", which belongs to another user");
        }
    }
}

}  // namespace

Reach ReachFile(const std::string& path, FilePlace& place, std::string& error)
{
    Walk walk;
    const std::filesystem::path whole = path;
    std::filesystem::path shown;
    place.folder = openFolderPath(AT_FDCWD, whole.parent_path(), shown, true, walk);
    if (place.folder < 0) {
        error = walk.error;
        return walk.refused ? Reach::Refused : Reach::Unreachable;
    }
    place.name = whole.filename().string();
    place.path = (shown / place.name).string();
    struct stat found;
    if (fstatat(place.folder, place.name.c_str(), &found, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISLNK(found.st_mode) && !followFileLink(place, found, walk)) {
        LeavePlace(place);
        error = walk.error;
        return Reach::Refused;
    }
    return Reach::Reached;
}

void LeavePlace(FilePlace& place)
{
    if (place.folder >= 0) {
        close(place.folder);
        place.folder = -1;
    }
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

int LockFolder(const FilePlace& place, std::string& error, int patienceMs,
               const std::function<void()>& onWait)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(patienceMs);
    bool waiting = false;
    for (;;) {
        if (RetryInterrupted([&] { return flock(place.folder, LOCK_EX | LOCK_NB); }) == 0) {
            return kFolderLocked;
        }
        if (errno != EWOULDBLOCK) {
            return kFolderUnlocked;
        }
        if (!waiting) {
            waiting = true;
            if (onWait) {
                onWait();
            }
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            error = "another program held the lock on its folder, " + folderOf(place.path)
                + ", for " + lengthOf(patienceMs);
            return kFolderBusy;
        }
        pause(std::chrono::milliseconds(20));
    }
}

// What a temporary file's name adds to the name of the file it replaces,
// before six letters or digits: a mark no player's own name for a copy
// (config.dat.backup, config.dat.old) is likely to carry.
static const char* const kTemporaryMark = ".tmp-";
static const char kTemporaryLetters[]
    = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kTemporaryLetterCount = 62;

// The names a temporary file gets: the stem, then six letters or digits.
static bool isTemporaryName(const std::string& name, const std::string& stem)
{
    if (name.size() != stem.size() + 6 || name.compare(0, stem.size(), stem) != 0) {
        return false;
    }
    return name.find_first_not_of(kTemporaryLetters, stem.size()) == std::string::npos;
}

// A fresh temporary name: the clock, the process and a count, mixed. Two
// runs may still draw the same one; the exclusive creation settles that.
static std::string temporaryName(const std::string& stem)
{
    static uint64_t drawn = 0;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    uint64_t x = uint64_t(now.tv_nsec) ^ uint64_t(now.tv_sec) << 30 ^ uint64_t(getpid()) << 12;
    x += ++drawn * 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    x ^= x >> 31;
    std::string name = stem;
    for (int i = 0; i < 6; ++i, x /= kTemporaryLetterCount) {
        name += kTemporaryLetters[x % kTemporaryLetterCount];
    }
    return name;
}

void RemoveStaleTemporaries(const FilePlace& place)
{
    // A description of its own, so that the reading starts at the top.
    const int listed = RetryInterrupted(
        [&] { return openat(place.folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    DIR* folder = listed >= 0 ? fdopendir(listed) : nullptr;
    if (folder == nullptr) {
        if (listed >= 0) {
            close(listed);
        }
        return;
    }
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        struct stat found;
        if ((isTemporaryName(name, place.name + kTemporaryMark)
             || isTemporaryName(name, place.name + ".bak" + kTemporaryMark))
            && fstatat(place.folder, name.c_str(), &found, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISREG(found.st_mode)) {
            unlinkat(place.folder, name.c_str(), 0);
        }
    }
    closedir(folder);
}

static bool writeAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n
            = RetryInterrupted([&] { return write(fd, bytes.data() + done, bytes.size() - done); });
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

static bool regularAt(int folder, const std::string& name, struct stat& found)
{
    return !name.empty() && fstatat(folder, name.c_str(), &found, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISREG(found.st_mode);
}

static bool anotherOwnersHardLink(int folder, const struct stat& file)
{
    struct stat owner;
    return file.st_nlink > 1 && fstat(folder, &owner) == 0 && owner.st_uid != file.st_uid;
}

bool IsAnotherOwnersHardLink(const FilePlace& place, const std::string& name)
{
    struct stat found;
    return regularAt(place.folder, name, found) && anotherOwnersHardLink(place.folder, found);
}

// A file whose attributes a replacement may take: regular, and no other
// owner's file that a player linked into the folder under this name.
static bool attributesFrom(int folder, const std::string& name, struct stat& found)
{
    return regularAt(folder, name, found) && !anotherOwnersHardLink(folder, found);
}

// The bits, owner and group of `like`, else of the file replaced; a new file
// gets NewFileMode() and the folder's owner and group (GiveToFolderOwner).
// Only root may give a file to another owner, and others may still keep its
// group; where neither is allowed the file is the runner's, as any file it
// makes.
static int takeAttributes(int fd, const FilePlace& place, const std::string& name,
                          const std::string& like)
{
    struct stat from;
    if (!attributesFrom(place.folder, like, from) && !attributesFrom(place.folder, name, from)) {
        GiveToFolderOwner(place.folder, fd);
        return fchmod(fd, NewFileMode()) == 0 ? 0 : errno;
    }
    struct stat made;
    if (fstat(fd, &made) == 0 && (made.st_uid != from.st_uid || made.st_gid != from.st_gid)
        && fchown(fd, from.st_uid, from.st_gid) != 0) {
        (void)!fchown(fd, uid_t(-1), from.st_gid);
    }
    return fchmod(fd, from.st_mode & 07777) == 0 ? 0 : errno;
}

// Created exclusively and never through a link, under a fresh name.
static int createTemporary(const FilePlace& place, const std::string& name, std::string& temporary)
{
    for (int tries = 0; tries < 100; ++tries) {
        const std::string candidate = temporaryName(name + kTemporaryMark);
        const int fd = RetryInterrupted([&] {
            return openat(place.folder,
                          candidate.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0600);
        });
        if (fd >= 0) {
            temporary = candidate;
            return fd;
        }
        if (errno != EEXIST) {
            return -1;
        }
    }
    return -1;
}

static int writeTemporary(const FilePlace& place, const std::string& name, const std::string& bytes,
                          const std::string& like, std::string& temporary)
{
    const int fd = createTemporary(place, name, temporary);
    if (fd < 0) {
        return errno;
    }
    int failure = takeAttributes(fd, place, name, like);
    if (failure == 0
        && (!writeAll(fd, bytes) || RetryInterrupted([&] { return fsync(fd); }) != 0)) {
        failure = errno;
    }
    // Not retried: after an interrupted close the descriptor is gone already.
    if (close(fd) != 0 && failure == 0 && errno != EINTR) {
        failure = errno;
    }
    return failure;
}

static bool renameAndSync(const FilePlace& place, const std::string& from, const std::string& to,
                          std::string& error)
{
    if (RetryInterrupted(
            [&] { return renameat(place.folder, from.c_str(), place.folder, to.c_str()); })
        != 0) {
        const std::string folder = folderOf(place.path);
        error = errno == EISDIR || errno == ENOTEMPTY || errno == EEXIST
            ? (std::filesystem::path(folder) / to).string() + " is a folder"
            : cannotWrite(folder, errno);
        return false;
    }
    if (const int synced = SyncFolder(place.folder); synced != 0) {
        error = std::strerror(synced);
        return false;
    }
    return true;
}

bool ReplaceFile(const FilePlace& place, const std::string& name, const std::string& bytes,
                 std::string& error, const std::string& like)
{
    std::string temporary;
    if (const int failure = writeTemporary(place, name, bytes, like, temporary); failure != 0) {
        error = cannotWrite(folderOf(place.path), failure);
    } else if (renameAndSync(place, temporary, name, error)) {
        return true;
    }
    // Gone already when only the folder's sync failed.
    if (!temporary.empty()) {
        unlinkat(place.folder, temporary.c_str(), 0);
    }
    return false;
}

bool MoveAside(const FilePlace& place, const std::string& from, const std::string& to,
               std::string& error)
{
    return renameAndSync(place, from, to, error);
}
