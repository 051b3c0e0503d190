// The settings file's meaning for the page's store (web/page/store.js, by
// way of web/pre.js): the store keeps the records' bytes and runs the
// transactions; what the bytes say, what the game is handed at start and
// what a save leaves are this game's own reading and merge.
#include <emscripten.h>

#include "game/game.h"
#include "game/settings.h"
#include "platform/web_bits.h"

namespace {

// The store copies at most kLargestSettingsFile bytes of a record here: a
// larger one is never read, only kept aside.
char storedBytes[kLargestSettingsFile];
char savingBytes[kLargestSettingsFile];
std::string folded;
bool foldedAny = false;  // false: no settings record stays

// A record's bytes as ReadSmallFile would find them in a file of that size.
FileRead storedRecord(int size)
{
    FileRead stored;
    if (size < 0) {
        stored.status = FileRead::Missing;
    } else if (static_cast<size_t>(size) > kLargestSettingsFile) {
        stored.status = FileRead::TooLarge;
        stored.size = size;
    } else {
        stored.status = FileRead::Read;
        stored.bytes.assign(storedBytes, static_cast<size_t>(size));
    }
    return stored;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE size_t tolvane_settings_largest()
{
    return kLargestSettingsFile;
}

EMSCRIPTEN_KEEPALIVE char* tolvane_settings_stored()
{
    return storedBytes;
}

EMSCRIPTEN_KEEPALIVE char* tolvane_settings_saving()
{
    return savingBytes;
}

// Folds a save into the stored settings record, as the desktop's save
// replaces the file on disk. `storedSize` is the record's whole size (its
// first bytes, up to the largest, copied to tolvane_settings_stored), or -1
// when there is none; `savingSize` the size of the text a run saved
// (copied to tolvane_settings_saving), or -1 when only the stored record
// is looked at, as at start. A saving text that is not a whole settings
// file (a copy damaged in the store) is left out. Afterwards
// tolvane_folded_settings holds what stays, which is what the game reads:
// the new record, or the stored one as it is while no larger than a
// settings file.
EMSCRIPTEN_KEEPALIVE int tolvane_fold_settings(int storedSize, int savingSize)
{
    const FileRead stored = storedRecord(storedSize);
    Game run;
    const bool saved = savingSize >= 0 && static_cast<size_t>(savingSize) <= kLargestSettingsFile
        && readSettingsText(std::string(savingBytes, static_cast<size_t>(savingSize)), run);
    const SettingsMerge merged = mergeSettings(stored, run);
    folded = saved ? merged.text : stored.bytes;
    foldedAny = saved || stored.status == FileRead::Read;
    // Saved: folded is the new record.
    return (merged.keepAside ? kSettingsKeepAside : 0) | (saved ? kSettingsSaved : 0);
}

EMSCRIPTEN_KEEPALIVE const char* tolvane_folded_settings()
{
    return folded.data();
}

// -1 when no settings record stays.
EMSCRIPTEN_KEEPALIVE int tolvane_folded_size()
{
    return foldedAny ? static_cast<int>(folded.size()) : -1;
}
}
