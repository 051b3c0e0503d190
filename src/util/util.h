// Keyboard, random numbers, images, blits and number text: what the rules
// and screens call for keys, images and blits instead of SDL's own functions.
#pragma once

#include <SDL.h>
#include <cstdint>
#include <string>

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

// The file converted to the display's format (alpha channel dropped),
// or nullptr, with the reason in SDL's error, if it cannot be loaded or
// converted, or is a PNG wider or taller than kLargestImage (refused before
// it is decoded).
inline constexpr int kLargestImage = 4096;
SDL_Surface* LoadImage(const char* path);

// Blits the whole source at (x, y) with one alpha for the whole surface
// (low 8 bits: 0 invisible, 255 a plain opaque copy). The alpha stays set on
// the source. A missing source, or a position beyond the 16 bits that SDL's
// rectangles hold, draws nothing.
void DrawSurface(int32_t x, int32_t y, SDL_Surface* source, SDL_Surface* destination,
                 int32_t alpha);
