// What the page around the game asks of it, and what the game tells the
// page. In the browser build these reach web/library.js; on the desktop
// there is no page and every one of them does nothing.
#pragma once

// Copies the files written under data/config/ to the browser's storage
// (IndexedDB), so that they survive a reload and a closed tab. Call it after
// every save. Nothing on the desktop, where the file is already on disk.
void PersistFiles();

// True once after the page was hidden (another tab shown, the tab or the
// window closed); the next call is false again until it is hidden anew.
// Always false on the desktop.
bool TakePageHidden();
