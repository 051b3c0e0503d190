// The table of controls: for each action, the keys, pad controls and touch
// controls that give it, and on which screens the pad and touch controls do.
#include "game/controls.h"

#include "game/game.h"
#include "game/replay.h"
#include "platform/touch.h"
#include "util/util.h"

namespace {

// The left stick pushed past the dead zone, beside the pad's own controls.
constexpr uint32_t kStickLeft = uint32_t{1} << PadControls;
constexpr uint32_t kStickRight = uint32_t{1} << (PadControls + 1);

constexpr uint32_t screenBit(GameState state)
{
    return uint32_t{1} << state;
}
constexpr uint32_t kEveryScreen
    = screenBit(Title) | screenBit(Playing) | screenBit(Paused) | screenBit(GameOver);
constexpr uint32_t kStillScreens = screenBit(Title) | screenBit(GameOver);
constexpr uint32_t kPlayScreens = screenBit(Playing) | screenBit(Paused);

struct ControlRow {
    Action action;
    SDLKey keys[4];         // SDLK_UNKNOWN past the last
    uint32_t pad;           // PadBit's, kStickLeft, kStickRight
    uint32_t touch;         // TouchBit's
    uint32_t screens;       // where the pad and touch controls give the action
    bool Game::*keyMemory;  // once-per-press actions: the keys' memory
};

// The keys are the same on every screen: the game asks for each action
// only where it acts. A pad's Start and the page's Start / pause button
// serve both Start and Pause, each on the screens where it acts, so that a
// press that starts a game does not pause it in the same frame.
const ControlRow kControls[] = {
    {Action::Left,
     {SDLK_LEFT, SDLK_4, SDLK_KP4},
     PadBit(PadLeft) | kStickLeft,
     TouchBit(TouchLeft),
     kEveryScreen,
     nullptr},
    {Action::Right,
     {SDLK_RIGHT, SDLK_6, SDLK_KP6},
     PadBit(PadRight) | kStickRight,
     TouchBit(TouchRight),
     kEveryScreen,
     nullptr},
    {Action::Fire,
     {SDLK_SPACE, SDLK_5, SDLK_KP5},
     PadBit(PadSouth),
     TouchBit(TouchFire),
     kEveryScreen,
     nullptr},
    {Action::Start,
     {SDLK_RETURN, SDLK_1, SDLK_KP_ENTER, SDLK_KP1},
     PadBit(PadStart),
     TouchBit(TouchStartPause),
     kStillScreens,
     &Game::startWasHeld},
    {Action::Pause,
     {SDLK_p},
     PadBit(PadStart),
     TouchBit(TouchStartPause),
     kPlayScreens,
     &Game::pauseWasHeld},
    {Action::Practice,
     {SDLK_c},
     PadBit(PadLeftShoulder) | PadBit(PadRightShoulder),
     0,
     kEveryScreen,
     nullptr},
    {Action::FullScreen, {SDLK_f}, PadBit(PadNorth), 0, kEveryScreen, &Game::fullScreenWasHeld},
    {Action::Quit, {SDLK_ESCAPE}, PadBit(PadBack), 0, kEveryScreen, nullptr},
};

const ControlRow& rowOf(Action action)
{
    for (const ControlRow& row : kControls) {
        if (row.action == action) {
            return row;
        }
    }
    return kControls[0];  // every action has its row
}

// Each key through CheckKey, in the row's order, stopping at the first held.
bool anyKeyHeld(const ControlRow& row)
{
    for (SDLKey key : row.keys) {
        if (key == SDLK_UNKNOWN) {
            break;
        }
        if (CheckKey(key)) {
            return true;
        }
    }
    return false;
}

uint32_t padHeld(const PadReading& pad)
{
    uint32_t held = pad.held;
    if (pad.stickX < -kStickDeadZone) {
        held |= kStickLeft;
    } else if (pad.stickX > kStickDeadZone) {
        held |= kStickRight;
    }
    return held;
}

bool onItsScreens(const Game& game, const ControlRow& row)
{
    return (row.screens & screenBit(game.state)) != 0;
}

// The controls of `wanted` that are held and were not at the last ask that
// concerned them; the memory learns what is held now.
uint32_t newPresses(uint32_t wanted, uint32_t held, uint32_t& wasHeld)
{
    const uint32_t now = held & wanted;
    const uint32_t pressed = now & ~wasHeld;
    wasHeld = (wasHeld & ~wanted) | now;
    return pressed;
}

}  // namespace

bool ActionHeldWith(const Game& game, Action action, const ControlReadings& readings)
{
    const ControlRow& row = rowOf(action);
    if (anyKeyHeld(row)) {
        return true;
    }
    return onItsScreens(game, row)
        && ((padHeld(readings.pad) & row.pad) != 0 || (readings.touch & row.touch) != 0);
}

bool ActionPressedWith(Game& game, Action action, const ControlReadings& readings)
{
    const ControlRow& row = rowOf(action);
    bool pressed = false;
    if (row.keyMemory != nullptr) {
        pressed = IsNewPress(anyKeyHeld(row), game.*row.keyMemory);
    }
    // Away from its screens a control is not asked, so its memory waits.
    if (onItsScreens(game, row)) {
        pressed = newPresses(row.pad, padHeld(readings.pad), game.padWasHeld) != 0 || pressed;
        pressed = newPresses(row.touch, readings.touch, game.touchWasHeld) != 0 || pressed;
    }
    return pressed;
}

static ControlReadings readControls()
{
    return {ReadPads(), ReadTouch()};
}

// A game played back gets its recorded answers, and the controls are not
// even read; one recorded gets the live answers, and keeps them.
template<typename Live> static bool tapedAnswer(const Game& game, Action action, Live live)
{
    Tape* tape = game.tape;
    const int taped = tape != nullptr ? TapedIndex(action) : -1;
    if (taped >= 0 && tape->mode == Tape::PlayingBack) {
        return TapePlayedAnswer(*tape, taped);
    }
    const bool answer = live();
    if (taped >= 0 && tape->mode == Tape::Recording) {
        TapeRecordAnswer(*tape, taped, answer);
    }
    return answer;
}

bool ActionHeld(const Game& game, Action action)
{
    return tapedAnswer(game, action, [&] { return ActionHeldWith(game, action, readControls()); });
}

bool ActionPressed(Game& game, Action action)
{
    return tapedAnswer(
        game, action, [&] { return ActionPressedWith(game, action, readControls()); });
}
