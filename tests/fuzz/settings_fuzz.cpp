// Fuzzes the settings reader: any bytes must read without a fault, give
// values in range, and survive being written and read back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "game/game.h"
#include "game/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    Game game;
    loadSettings(in, game);

    std::ostringstream out;
    saveSettings(out, game);
    std::istringstream again(out.str());
    Game reread;
    for (const SettingsField& field : SettingsFields()) {
        field.set(reread, field.get(game) == field.lowest ? field.highest : field.lowest);
    }
    loadSettings(again, reread);
    for (const SettingsField& field : SettingsFields()) {
        if (field.get(game) < field.lowest || field.get(game) > field.highest
            || field.get(reread) != field.get(game)) {
            std::abort();
        }
    }
    return 0;
}
