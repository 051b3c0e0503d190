// Keyboard, random numbers, images, blits and number text.
#include "util/util.h"

#include <SDL_image.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/opaque_copy.h"

bool CheckKey(SDLKey key)
{
    SDL_PumpEvents();
    const Uint8* keys = SDL_GetKeyState(nullptr);
    return keys[key] != 0;
}

bool IsNewPress(bool held, bool& wasHeld)
{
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

// A PNG's size stands in its header: the signature, then the IHDR chunk
// with the width and height as big-endian 32-bit numbers.
static bool ReadPngSize(const char* path, uint32_t& width, uint32_t& height)
{
    unsigned char header[24];
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return false;
    }
    const bool read = std::fread(header, 1, sizeof header, file) == sizeof header;
    std::fclose(file);
    static const unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (!read || std::memcmp(header, kSignature, 8) != 0
        || std::memcmp(header + 12, "IHDR", 4) != 0) {
        return false;
    }
    const auto bigEndian = [&](int at) {
        return uint32_t(header[at]) << 24 | uint32_t(header[at + 1]) << 16
            | uint32_t(header[at + 2]) << 8 | uint32_t(header[at + 3]);
    };
    width = bigEndian(16);
    height = bigEndian(20);
    return true;
}

// A small file may declare a huge picture, and decoding it would take
// gigabytes and seconds behind a black window; the size is checked first.
static bool Oversized(const char* path)
{
    uint32_t width = 0;
    uint32_t height = 0;
    if (!ReadPngSize(path, width, height) || (width <= kLargestImage && height <= kLargestImage)) {
        return false;
    }
    SDL_SetError("%u x %u pixels, larger than %d x %d",
                 unsigned(width),
                 unsigned(height),
                 kLargestImage,
                 kLargestImage);
    return true;
}

SDL_Surface* LoadImage(const char* path)
{
    if (Oversized(path)) {
        return nullptr;
    }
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
    // The alpha stays on the surface for its later blits, drawn or not.
    if (a == SDL_ALPHA_OPAQUE) {
        SDL_SetAlpha(source, 0, SDL_ALPHA_OPAQUE);
    } else {
        SDL_SetAlpha(source, SDL_SRCALPHA, a);
    }
    // Most sprites of a frame (the free missiles) lie off the screen. SDL
    // would clip them to nothing, but only after its blit's set-up, and the
    // browser's SDL makes each blit a canvas call all the same.
    const SDL_Rect& clip = destination->clip_rect;
    if (x >= clip.x + int(clip.w) || y >= clip.y + int(clip.h) || x + source->w <= clip.x
        || y + source->h <= clip.y) {
        return;
    }
    if (a == SDL_ALPHA_OPAQUE
        && CopyOpaque(source, destination, static_cast<Sint16>(x), static_cast<Sint16>(y))) {
        return;
    }
    SDL_Rect where;
    where.x = static_cast<Sint16>(x);
    where.y = static_cast<Sint16>(y);
    where.w = 0;
    where.h = 0;
    SDL_UpperBlit(source, nullptr, destination, &where);
}
