// Reading and replacing small files so that no ending of the process, and no
// file planted by someone else, can damage them.
#pragma once

#include <string>

struct FileRead {
    enum Status { Missing, Unreadable, Read } status = Missing;
    std::string bytes;  // the whole file when Read
    int error = 0;      // errno when Unreadable
};

FileRead ReadWholeFile(const std::string& path);

// Makes the file's folder if needed, then holds an exclusive lock on the
// folder until UnlockFolder, so that two processes replacing files there
// take turns. Returns -1, with the reason in `error`, if the folder cannot
// be made; a folder that cannot be locked is used unlocked (returns -2).
int LockFolderOf(const std::string& path, std::string& error);
void UnlockFolder(int lock);

// Replaces the file with `bytes` in one step: a new temporary file of a
// unique name in the same folder (created exclusively, so a planted link is
// never followed), written and synced, then renamed over the file and the
// folder synced. The file keeps its permission bits. On failure the old file
// is untouched, the temporary file is removed, and `error` says why.
bool ReplaceFile(const std::string& path, const std::string& bytes, std::string& error);
