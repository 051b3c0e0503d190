// The page's hooks: web/library.js in the browser build, nothing elsewhere.
#include "platform/web.h"

#ifdef __EMSCRIPTEN__
extern "C" {
void tolvane_persist_files();
int tolvane_take_page_hidden();
}

void PersistFiles()
{
    tolvane_persist_files();
}

bool TakePageHidden()
{
    return tolvane_take_page_hidden() != 0;
}
#else
void PersistFiles()
{
}

bool TakePageHidden()
{
    return false;
}
#endif
