// What one run of the game does to its settings file and nothing else: it
// reads the file at start and saves at the end, so that the browser tests
// can set the page's store beside the desktop on the same bytes
// (web/tests/storage.test.mjs).
//   settings_run FILE
#include <cstdio>
#include <string>

#include "game/game.h"
#include "game/settings.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: settings_run FILE\n");
        return 2;
    }
    Game game;
    loadSettingsFile(game, argv[1]);
    std::string error;
    if (!saveSettingsFile(game, argv[1], error)) {
        std::fprintf(stderr, "settings_run: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
