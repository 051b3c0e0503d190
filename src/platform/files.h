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

// The file at `path` opened once to read, if it is a regular file of at
// most `largest` bytes: its descriptor, which the caller closes, or -1 with
// what was found there in `found`. For a library that reads a file it is
// handed: no name is opened twice, so nothing swapped in at the name after
// the look is read in its place. Looked at first, so that a FIFO or a
// device is never opened on purpose; a link at the name is followed to its
// end, which is looked at in turn and opened without following a link
// there; the open never waits (a FIFO swapped in meanwhile), and what it
// opened is looked at again through the descriptor.
int OpenSmallFile(const std::string& path, size_t largest, FileRead& found);

// Gives the file or folder just made, open as `made`, the owner and group
// of the open folder it was made in, where the process may (a run as
// root): what a root run makes in a player's folder is the player's, as
// if they had made it, so they can change and remove it.
void GiveToFolderOwner(int folder, int made);

// A file's place for a save: its folder, held open, and its name there,
// never a link. Whatever is renamed or linked on the way afterwards, every
// call below that takes the place works in that very folder.
struct FilePlace {
    int folder = -1;
    std::string name;
    std::string path;  // the file's path, through any link followed, for messages
};

enum class Reach {
    Reached,
    Refused,      // a link that may not be followed; `error` says why
    Unreachable,  // a folder that cannot be made or opened; `error` is the system's reason
};

// Reaches the file that replacing `path` must replace, making its missing
// folders: the path is walked one name at a time from the working folder
// (or the root), each folder opened without following a link, and each one
// made given to the owner of the folder it is in. A link on
// the way, at a folder or at the file itself, is followed only to what the
// link's own owner owns: a folder; a regular file, or none yet in a folder
// of theirs. So a run as root never replaces someone else's file through a
// link planted in a player's folder, while a player's own links to their
// own folders and files work. A link at the file itself stays a link: the
// place is the file it leads to. Release a Reached place with LeavePlace.
Reach ReachFile(const std::string& path, FilePlace& place, std::string& error);
void LeavePlace(FilePlace& place);

// For tests alone: `pause` is called with a name on ReachFile's way between
// each look at it and the next use of it, where another program could
// replace it, so that a test can do so there on every run. nullptr (as in
// the game) calls nothing.
void SetWalkPause(void (*pause)(const std::string& name));

// The file of that name in the place's folder, as ReadSmallFile reads it,
// but never through a link.
FileRead ReadPlacedFile(const FilePlace& place, const std::string& name, size_t largest);

// Whether the file `name` of the place's folder has a name elsewhere too
// and belongs to someone other than the folder's owner: another user's
// file, hard-linked into a player's folder. A save must not replace it
// (ReplaceFile would give the new file that user's owner and bits, and a
// copy kept aside that user's bytes).
bool IsAnotherOwnersHardLink(const FilePlace& place, const std::string& name);

// Holds an exclusive lock on the place's folder until LeavePlace, so that
// two processes replacing files there take turns. While another process
// holds it, waits for up to `patienceMs` milliseconds, calling `onWait`
// once when the wait begins; signals do not cut the wait short. Returns
// kFolderLocked, or kFolderBusy (the lock did not come in time) with the
// reason in `error`; a folder that cannot be locked at all (a file system
// without locks) is used unlocked.
inline constexpr int kFolderLocked = 0;
inline constexpr int kFolderUnlocked = -2;
inline constexpr int kFolderBusy = -3;
int LockFolder(const FilePlace& place, std::string& error, int patienceMs,
               const std::function<void()>& onWait = {});

// Removes what ReplaceFile leaves when the process is killed mid-write: the
// regular files named after the place's file or its ".bak", then ".tmp-"
// and six letters or digits, in its folder. Call it only while holding the
// folder's lock, so that no other run is writing them.
void RemoveStaleTemporaries(const FilePlace& place);

// Replaces the file `name` of the place's folder with `bytes` in one step:
// a new temporary file of a unique name in the same folder (created
// exclusively, so a planted link is never followed), written and synced,
// then renamed over the file and the folder synced. The new file gets the
// permission bits, owner and group (where the process may set them) of the
// regular file `like` of that folder when there is one, else of the file
// it replaces (never those of another owner's hard link, as
// IsAnotherOwnersHardLink finds); a new file gets the umask's bits and
// the folder's owner and group (GiveToFolderOwner). On failure the old file is
// untouched, the temporary file is removed, and `error` says why.
// Interrupted calls are retried.
bool ReplaceFile(const FilePlace& place, const std::string& name, const std::string& bytes,
                 std::string& error, const std::string& like = "");

// Renames the file `from` of the place's folder to `to` there in one step,
// replacing what was there, and syncs the folder: a file too large to copy
// is kept aside this way.
bool MoveAside(const FilePlace& place, const std::string& from, const std::string& to,
               std::string& error);
