// Every playfield thing (player, enemies, both kinds of missile) and the
// sprite images whose sizes they report.
#pragma once

#include <SDL.h>
#include <cstdint>

enum ObjectType : int32_t {
    Player = 0,
    Enemy = 2,
    EnemyMissile = 4,
    PlayerMissile = 6,
};

// The screen the playfield lives on; enemies bounce off its edges.
constexpr int32_t kScreenWidth = 640;
constexpr int32_t kScreenHeight = 480;

// Filled at start-up, freed at shutdown; objects read their sizes here.
inline SDL_Surface* img_background = nullptr;
inline SDL_Surface* img_enemy = nullptr;
inline SDL_Surface* img_player = nullptr;
inline SDL_Surface* img_missile = nullptr;
inline SDL_Surface* img_enemyMissile = nullptr;
inline SDL_Surface* img_title = nullptr;

// Each image slot and the file in kArtFolder, under the working directory,
// that fills it. Everything that loads, frees, generates or fakes the images
// walks this one table: the start-up and shutdown, the art generator
// (tools/art, one drawing for each entry) and the tests' fixture (one fill
// for each), which both refuse an entry they have nothing for.
inline constexpr const char* kArtFolder = TOLVANE_ART_FOLDER;  // dist/app.conf
struct ImageFile {
    const char* name;
    SDL_Surface** slot;
};
inline constexpr ImageFile kImageFiles[] = {
    {"background.png", &img_background},
    {"enemy.png", &img_enemy},
    {"you.png", &img_player},
    {"missile.png", &img_missile},
    {"enemymissile.png", &img_enemyMissile},
    {"title.png", &img_title},
};

class Object {
public:
    int32_t x = 0;     // left edge, pixels
    int32_t y = 0;     // top edge, pixels, growing downwards
    int32_t velX = 0;  // pixels per step
    int32_t velY = 0;  // pixels per step; sign convention depends on the kind
    int32_t type = Player;

    void SetPos(int32_t newX, int32_t newY);
    void SetVel(int32_t newVelX, int32_t newVelY);

    // One wandering step of an enemy: move, bounce off the screen's edges,
    // now and then re-aim, and sometimes turn back up in the lower half.
    void Move();

    // Re-enters an enemy at the top edge with a random position and heading.
    void Spawn();

    // Size of the kind's sprite; -1 for an unknown kind. Enemy missiles
    // report the player missile's image.
    int32_t GetWidth() const;
    int32_t GetHeight() const;

private:
    SDL_Surface* Sprite() const;
};

// Inline: every hit test of a frame starts from these sizes.
inline SDL_Surface* Object::Sprite() const
{
    switch (type) {
    case Player:
        return img_player;
    case Enemy:
        return img_enemy;
    case EnemyMissile:
    case PlayerMissile:
        return img_missile;
    default:
        return nullptr;
    }
}

inline int32_t Object::GetWidth() const
{
    const SDL_Surface* sprite = Sprite();
    return sprite != nullptr ? sprite->w : -1;
}

inline int32_t Object::GetHeight() const
{
    const SDL_Surface* sprite = Sprite();
    return sprite != nullptr ? sprite->h : -1;
}
