// Playfield objects: placement, enemy wandering and re-entry, sprite sizes.
#include "objects/object.h"

#include "util/util.h"

void Object::SetPos(int32_t newX, int32_t newY)
{
    x = newX;
    y = newY;
}

void Object::SetVel(int32_t newVelX, int32_t newVelY)
{
    velX = newVelX;
    velY = newVelY;
}

// Bounds are the screen's edges, not the edges less the sprite: an enemy may
// stand wholly outside the visible area at x = 640 or y = 480.
static void Bounce(int32_t& position, int32_t& velocity, int32_t limit)
{
    if (position < 0) {
        position = 0;
        velocity = -velocity;
    } else if (position > limit) {
        position = limit;
        velocity = -velocity;
    }
}

void Object::Move()
{
    x += velX;
    y += velY;
    Bounce(y, velY, kScreenHeight);
    Bounce(x, velX, kScreenWidth);
    if (RandomNumber(1, 60) == 3) {
        velX = RandomNumber(1, 5);
        velY = RandomNumber(1, 5);
        if (RandomNumber(1, 2) == 1) {
            velY = -velY;
        }
    }
    if (y > 300 && velY > 0 && RandomNumber(1, 10) == 1) {
        velY = -velY;
    }
}

void Object::Spawn()
{
    x = RandomNumber(1, kScreenWidth);
    y = 0;
    velX = RandomNumber(1, 4);
    velY = RandomNumber(1, 3);
    if (RandomNumber(1, 2) == 1) {
        velY = -velY;
    }
    if (RandomNumber(1, 2) == 1) {
        velX = -velX;
    }
}
