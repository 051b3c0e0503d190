// The game's own table of controls (src/game/controls.cpp) against the
// players' list of them (dist/keys.tsv), which the manual page, the
// metainfo, --help and the README's table follow: every key, pad control
// and touch control the list names for an action gives that action in the
// game, on some screen, and no other control gives any action. The list
// names the controls in the players' words; the words are tied to the
// game's codes here, once.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "control_input.h"
#include "game/controls.h"
#include "headless.h"
#include "key_rows.h"
#include "key_table.h"
#include "platform/touch.h"

namespace {

// A control's name in one column of dist/keys.tsv, and what the game reads
// for it. The keypad's digits and Enter are the main row's keys to players.
struct Named {
    std::string column;
    std::string name;
    std::vector<Input> inputs;
};

const std::vector<Named>& vocabulary()
{
    static const std::vector<Named> named{
        {"keyboard", "Enter", {key(SDLK_RETURN), key(SDLK_KP_ENTER)}},
        {"keyboard", "1", {key(SDLK_1), key(SDLK_KP1)}},
        {"keyboard", "Left arrow", {key(SDLK_LEFT)}},
        {"keyboard", "4", {key(SDLK_4), key(SDLK_KP4)}},
        {"keyboard", "Right arrow", {key(SDLK_RIGHT)}},
        {"keyboard", "6", {key(SDLK_6), key(SDLK_KP6)}},
        {"keyboard", "Space", {key(SDLK_SPACE)}},
        {"keyboard", "5", {key(SDLK_5), key(SDLK_KP5)}},
        {"keyboard", "C", {key(SDLK_c)}},
        {"keyboard", "P", {key(SDLK_p)}},
        {"keyboard", "F", {key(SDLK_f)}},
        {"keyboard", "Esc", {key(SDLK_ESCAPE)}},
        {"gamepad", "Start", {pad(PadStart)}},
        {"gamepad", "Back", {pad(PadBack)}},
        {"gamepad", "A", {pad(PadSouth)}},
        {"gamepad", "B", {pad(PadEast)}},
        {"gamepad", "X", {pad(PadWest)}},
        {"gamepad", "Y", {pad(PadNorth)}},
        {"gamepad", "either shoulder button", {pad(PadLeftShoulder), pad(PadRightShoulder)}},
        {"gamepad", "d-pad up", {pad(PadUp)}},
        {"gamepad", "d-pad down", {pad(PadDown)}},
        {"gamepad", "d-pad left", {pad(PadLeft)}},
        {"gamepad", "d-pad right", {pad(PadRight)}},
        {"gamepad", "the left stick", {stick(-32768), stick(32767)}},
    };
    // The touch controls' codes are made from their names
    // (cmake/generate.py), so each is tied to its name already.
    static const std::vector<Named> withTouch = [] {
        std::vector<Named> all = named;
        for (const auto& [name, control] : kTouchNames) {
            all.push_back({"touch", name, {touch(control)}});
        }
        return all;
    }();
    return withTouch;
}

const std::map<std::string, Action> kActions{
    {"start", Action::Start},
    {"left", Action::Left},
    {"right", Action::Right},
    {"fire", Action::Fire},
    {"practice", Action::Practice},
    {"pause", Action::Pause},
    {"fullscreen", Action::FullScreen},
    {"quit", Action::Quit},
};

// The controls a cell names, each without its gloss: "A (the lower face
// button)" is A.
std::vector<std::string> namesIn(const std::string& cell)
{
    std::vector<std::string> names;
    if (cell.empty()) {
        return names;
    }
    for (const std::string& named : splitOn(cell, " or ")) {
        names.push_back(named.substr(0, named.find(" (")));
    }
    return names;
}

class KeysTable : public Headless {
protected:
    // The actions the input gives on some screen, held or as a fresh press.
    std::set<std::string> actionsOf(const Input& input)
    {
        std::set<std::string> given;
        for (const auto& [name, action] : kActions) {
            for (GameState screen : {Title, Playing, Paused, GameOver}) {
                if (gives(input, action, screen)) {
                    given.insert(name);
                }
            }
        }
        return given;
    }

private:
    bool gives(const Input& input, Action action, GameState screen)
    {
        forgetPresses(game);
        game.state = screen;
        releaseAllKeys();
        const bool seen = asksFor(game, action, holdInput(input, true));
        releaseAllKeys();
        return seen;
    }
};

TEST_F(KeysTable, EachControlGivesTheActionsTheListNamesItFor)
{
    const auto table = readKeyTable();
    ASSERT_EQ(table.size(), kActions.size()) << "dist/keys.tsv has one line for each action";
    // column -> control name -> the actions whose cell names it
    std::map<std::string, std::map<std::string, std::set<std::string>>> namedFor;
    for (const auto& row : table) {
        ASSERT_TRUE(kActions.contains(row.at("action"))) << row.at("action");
        for (const std::string column : kControlColumns) {
            for (const std::string& name : namesIn(row.at(column))) {
                namedFor[column][name].insert(row.at("action"));
            }
        }
    }
    std::map<std::string, std::set<std::string>> known;
    for (const Named& named : vocabulary()) {
        known[named.column].insert(named.name);
        std::set<std::string> given;
        for (const Input& input : named.inputs) {
            const std::set<std::string> actions = actionsOf(input);
            given.insert(actions.begin(), actions.end());
        }
        EXPECT_EQ(given, namedFor[named.column][named.name])
            << named.column << " " << named.name << ": what the game gives against dist/keys.tsv";
    }
    for (const auto& [column, names] : namedFor) {
        for (const auto& entry : names) {
            EXPECT_TRUE(known[column].contains(entry.first))
                << "dist/keys.tsv names the " << column << " control \"" << entry.first
                << "\", which this test does not know";
        }
    }
}

// The words above cover every control the game can read, so no control
// gives an action that the list leaves out.
TEST_F(KeysTable, EveryControlThatGivesAnActionIsInTheList)
{
    std::set<int32_t> keys;
    std::set<int32_t> stick;
    ControlReadings named;  // every source's controls that have a name
    for (const Named& each : vocabulary()) {
        for (const Input& input : each.inputs) {
            if (input.key != SDLK_UNKNOWN) {
                keys.insert(input.key);
            }
            if (input.readings.pad.stickX != 0) {
                stick.insert(input.readings.pad.stickX);
            }
            named.pad.held |= input.readings.pad.held;
            named.touch |= input.readings.touch;
        }
    }
    const uint32_t padBits = named.pad.held, touchBits = named.touch;
    EXPECT_EQ(padBits, (uint32_t{1} << PadControls) - 1) << "every pad control has its name";
    EXPECT_EQ(touchBits, (uint32_t{1} << TouchControls) - 1) << "every touch control has its name";
    EXPECT_EQ(stick, (std::set<int32_t>{-32768, 32767})) << "the stick both ways";
    int count = 0;
    SDL_GetKeyState(&count);
    for (int k = 1; k < count; ++k) {
        if (!keys.contains(k)) {
            EXPECT_TRUE(actionsOf(key(SDLKey(k))).empty())
                << SDL_GetKeyName(SDLKey(k)) << " gives an action that dist/keys.tsv does not name";
        }
    }
}

}  // namespace
