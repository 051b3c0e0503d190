// Keyboard, random numbers, images, blits and number text.
#include "util/util.h"

#include <SDL_image.h>
#include <cstdlib>
#include <limits>

#include "platform/opaque_copy.h"

bool CheckKey(SDLKey key)
{
    SDL_PumpEvents();
    const Uint8* keys = SDL_GetKeyState(nullptr);
    return keys[key] != 0;
}

bool CheckKeyPress(SDLKey key, bool& wasHeld)
{
    const bool held = CheckKey(key);
    const bool pressed = held && !wasHeld;
    wasHeld = held;
    return pressed;
}

int32_t RandomNumber(int32_t low, int32_t high)
{
    int32_t r;
    do {
        r = std::rand() % high + 1;
    } while (r > high || r < low);
    return r;
}

int32_t Power(int32_t base, int32_t count)
{
    // Unsigned so that large powers wrap instead of overflowing.
    uint32_t result = count != 0 ? static_cast<uint32_t>(base) : 1u;
    while (count > 1) {
        result *= static_cast<uint32_t>(base);
        --count;
    }
    return static_cast<int32_t>(result);
}

int32_t CharToInt(const char* text)
{
    const int32_t length = static_cast<int32_t>(std::char_traits<char>::length(text));
    uint32_t sum = 0;
    for (int32_t i = 0; i < length; ++i) {
        const int32_t digit = static_cast<int8_t>(text[i]) - 48;
        sum += static_cast<uint32_t>(digit) * static_cast<uint32_t>(Power(10, length - 1 - i));
    }
    return static_cast<int32_t>(sum);
}

std::string IntToChar(int32_t value)
{
    std::string text(7, '0');
    int32_t divisor = 1000000;
    for (char& c : text) {
        // The conversion to unsigned char takes the code modulo 256.
        c = static_cast<char>(static_cast<unsigned char>(48 + value / divisor));
        value %= divisor;
        divisor /= 10;
    }
    return text;
}

int32_t ClampToInt32(int64_t value)
{
    if (value > std::numeric_limits<int32_t>::max()) {
        return std::numeric_limits<int32_t>::max();
    }
    if (value < std::numeric_limits<int32_t>::min()) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(value);
}

SDL_Surface* LoadImage(const char* path)
{
    SDL_Surface* loaded = IMG_Load(path);
    if (loaded == nullptr) {
        return nullptr;
    }
    SDL_Surface* converted = SDL_DisplayFormat(loaded);
    SDL_FreeSurface(loaded);
    return converted;
}

static bool FitsInRect(int32_t v)
{
    return v >= std::numeric_limits<Sint16>::min() && v <= std::numeric_limits<Sint16>::max();
}

void DrawSurface(int32_t x, int32_t y, SDL_Surface* source, SDL_Surface* destination, int32_t alpha)
{
    if (source == nullptr || !FitsInRect(x) || !FitsInRect(y)) {
        return;
    }
    const Uint8 a = static_cast<Uint8>(alpha & 0xFF);
    // With the alpha flag set, sdl12-compat blends even at 255, and refuses to
    // blit colour-keyed text at all; clearing the flag gives the plain copy.
    if (a == SDL_ALPHA_OPAQUE) {
        SDL_SetAlpha(source, 0, SDL_ALPHA_OPAQUE);
        if (CopyOpaque(source, destination, static_cast<Sint16>(x), static_cast<Sint16>(y))) {
            return;
        }
    } else {
        SDL_SetAlpha(source, SDL_SRCALPHA, a);
    }
    SDL_Rect where;
    where.x = static_cast<Sint16>(x);
    where.y = static_cast<Sint16>(y);
    where.w = 0;
    where.h = 0;
    SDL_UpperBlit(source, nullptr, destination, &where);
}
