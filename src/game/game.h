// The record of the whole run: settings, screen state, score, the press
// memory of the keys, the pad and the touch controls, the game being
// recorded or played back, text surfaces and every playfield object. One
// instance, owned by the main function.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>
#include <cstdint>
#include <string>

#include "objects/object.h"

enum GameState : int32_t {
    Title = 0,
    Playing = 1,
    Paused = 2,
    GameOver = 3,
};

struct Tape;

constexpr int kEnemies = 10;
constexpr int kMissiles = 100;

// Missiles out of play wait below the screen: a new game and a hit park
// them at the first line, and one is free to fire once below the second.
// An enemy missile is free once below its parking line: it falls on from
// there, so a parked one is free from the next frame.
constexpr int32_t kPlayerMissileParked = 500;
constexpr int32_t kPlayerMissileFreeBelow = 495;
constexpr int32_t kEnemyMissileParked = 580;

struct Game {
    // The settings file's values, its lines as kSettingsFields
    // (game/settings.cpp) orders them; each initializer is the value a file
    // without that line leaves.
    bool fullscreen = false;  // used at the next start
    bool spareFlag = true;    // kept, otherwise unused
    int32_t highScore = 0;
    GameState state = Title;
    bool quitRequested = false;  // Escape or a quit from the system
    int32_t fade = 0;            // 0..255, alpha of title, sprites and score line
    int32_t score = 0;
    int32_t pointsPerKill = 1;
    int32_t fireCooldown = 0;  // frames until the next shot; runs below 0
    Uint32 frameStart = 0;     // SDL_GetTicks() at the top of the frame
    // The press memory of the once-per-press actions (full screen, pause,
    // start), read and written by controls.cpp alone: the keys of each
    // action, and each pad and touch control (PadBit, TouchBit).
    bool fullScreenWasHeld = false;
    bool pauseWasHeld = false;
    bool startWasHeld = false;  // Start's keys, as the title or game-over screen last saw them
    uint32_t padWasHeld = 0;
    uint32_t touchWasHeld = 0;
    // The game being recorded or played back (game/replay.h); none in a
    // record that is neither.
    Tape* tape = nullptr;
    SDL_Surface* screen = nullptr;
    TTF_Font* font = nullptr;
    SDL_Color textColour = {255, 255, 255, 0};
    SDL_Surface* scoreText = nullptr;     // score line of the last frame that drew one
    SDL_Surface* gameOverText = nullptr;  // "GAME OVER" of the last game-over frame
    std::string scoreLine;
    Object player;
    Object* enemies = nullptr;         // kEnemies, created at start-up
    Object* playerMissiles = nullptr;  // kMissiles
    Object* enemyMissiles = nullptr;   // kMissiles
};

// The object arrays: created zeroed once per run, released at shutdown.
void createObjects(Game& game);
void releaseObjects(Game& game);
