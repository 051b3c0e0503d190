// Reading and replacing small files so that no ending of the process, no
// signal, and no file planted by someone else can damage them or hold the
// game up.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

struct FileRead {
    enum Status { Missing, Unreadable, NotRegular, TooLarge, Read } status = Missing;
    std::string bytes;      // the whole file when Read
    int error = 0;          // errno when Unreadable
    const char* kind = "";  // what it is when NotRegular: "a FIFO", "a folder"...
    long long size = 0;     // its size in bytes when TooLarge
};

// The file's bytes if it is a regular file of at most `largest` bytes.
// Anything else is never read: a FIFO or a device could block or never end,
// and a huge or sparse file would take its size in memory. Follows links.
FileRead ReadSmallFile(const std::string& path, size_t largest);

// What ReadSmallFile would find at `path`, from a look at it alone, for a
// file that a library opens by its name: Read (with no bytes) if it is a
// regular file of at most `largest` bytes. Follows links.
FileRead LookAtFile(const std::string& path, size_t largest);

// The file that replacing `path` must replace, so that a link there stays a
// link: `path` itself, or, when it is a symbolic link, the file it leads to
// (which need not exist yet, but its folder must). A link is followed only
// to a regular file, or to none, of the link's own owner, so that a run as
// root never replaces someone else's file through a link planted in a
// player's folder. Returns false, with the reason in `error`, otherwise.
bool FollowLink(const std::string& path, std::string& target, std::string& error);

// Makes the file's folder if needed, then holds an exclusive lock on the
// folder until UnlockFolder, so that two processes replacing files there
// take turns. While another process holds it, waits for up to `patienceMs`
// milliseconds, calling `onWait` once when the wait begins; signals do not
// cut the wait short. Returns the lock, or kFolderNotMade or kFolderBusy
// (the lock did not come in time) with the reason in `error`; a folder that
// cannot be locked at all (a file system without locks) is used unlocked.
inline constexpr int kFolderNotMade = -1;
inline constexpr int kFolderUnlocked = -2;
inline constexpr int kFolderBusy = -3;
int LockFolderOf(const std::string& path, std::string& error, int patienceMs,
                 const std::function<void()>& onWait = {});
void UnlockFolder(int lock);

// Removes what ReplaceFile leaves when the process is killed mid-write: the
// regular files named after `path` or its ".bak", then ".tmp-" and six
// letters or digits, in its folder. Call it only while holding the folder's lock, so
// that no other run is writing them.
void RemoveStaleTemporaries(const std::string& path);

// Replaces the file with `bytes` in one step: a new temporary file of a
// unique name in the same folder (created exclusively, so a planted link is
// never followed), written and synced, then renamed over the file and the
// folder synced. The new file gets the permission bits, owner and group
// (where the process may set them) of `like` when that names an existing
// file, else of the file it replaces; a new file gets the umask's bits. On
// failure the old file is untouched, the temporary file is removed, and
// `error` says why. Interrupted calls are retried.
bool ReplaceFile(const std::string& path, const std::string& bytes, std::string& error,
                 const std::string& like = "");

// Renames the file to `to` in one step, replacing what was there, and syncs
// the folder: a file too large to copy is kept aside this way.
bool MoveAside(const std::string& path, const std::string& to, std::string& error);
