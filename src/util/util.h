// Keyboard, random numbers, images, blits and number text. The rules and
// screens call these for images and blits instead of SDL's own functions;
// they never test a key: they ask controls.cpp for an action, and its table
// tests each key through CheckKey.
#pragma once

#include <SDL.h>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/web_bits.h"

// True while the key is held: level-triggered, so true in every frame the
// key stays down. Every call pumps SDL's events, and a frame asks a dozen
// keys or more, each pumping again: every answer is as fresh as its call,
// and no key table is snapshotted at the top of the frame.
bool CheckKey(SDLKey key);

// The one rule for keys that act once per press: true when `held` is true
// and the previous answer, which `wasHeld` carries between frames, was not.
bool IsNewPress(bool held, bool& wasHeld);

// rand() % high + 1, drawn again until it lies in low..high.
// Callers pass 1 <= low <= high.
int32_t RandomNumber(int32_t low, int32_t high);

// Where the generator stands: the seed it was last given and the numbers
// drawn since. A recorded game starts from it, and a replay brings the
// generator back there by seeding it and drawing as many again.
struct RandomPlace {
    uint32_t seed = 1;  // rand()'s own seed until one is given
    uint64_t draws = 0;
};
void SeedRandom(uint32_t seed);
RandomPlace RandomAt();
// Seeds the generator and draws until it stands at `place`.
void RandomGoTo(const RandomPlace& place);

int32_t Power(int32_t base, int32_t count);

// Decimal digits to a number, without sign or validation: each character
// counts its code minus '0' at its place value. Wraps instead of overflowing.
int32_t CharToInt(const char* text);

// Exactly seven characters: zero-padded decimal for 0..9,999,999, and for
// other values the digit arithmetic carried on past '0'..'9'.
std::string IntToChar(int32_t value);

// Sticks at the int32 limits instead of wrapping: quantities that grow for as
// long as a game runs (falling free missiles, the fire cooldown) are worked
// out in 64 bits and brought back through here.
int32_t ClampToInt32(int64_t value);

// Every picture the game loads is a PNG file. Anything else is refused
// before any decoder sees it: whatever is not a regular file (a FIFO would
// block, a device never end), a file of more than kLargestImageFile bytes,
// content that is not PNG (other formats' decoders are where small files
// declaring huge pictures have crashed the game or taken gigabytes), and a
// PNG whose header declares more than `largest` pixels either way.
inline constexpr size_t kLargestImageFile = size_t(16) << 20;
// The playfield's images; the window icon, which the window system must
// take, has a bound of its own.
inline constexpr int kLargestImage = kLargestImageSide;
inline constexpr int kLargestIcon = 512;

// The file decoded as it is (alpha kept), or nullptr with the reason in
// SDL's error.
SDL_Surface* LoadPng(const char* path, int largest);

// LoadPng within kLargestImage, converted to the display's format (alpha
// channel dropped); nullptr, with the reason in SDL's error, if it cannot
// be loaded or converted.
SDL_Surface* LoadImage(const char* path);

// Blits the whole source at (x, y) with one alpha for the whole surface
// (low 8 bits: 0 invisible, 255 a plain opaque copy). The alpha stays set on
// the source. A missing source, or a position beyond the 16 bits that SDL's
// rectangles hold, draws nothing.
void DrawSurface(int32_t x, int32_t y, SDL_Surface* source, SDL_Surface* destination,
                 int32_t alpha);
