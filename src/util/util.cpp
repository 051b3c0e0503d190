// Keyboard, random numbers, images, blits and number text.
#include "util/util.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/blend.h"
#include "platform/files.h"
#include "platform/opaque_copy.h"
#include "platform/picture.h"
#include "util/png.h"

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

// The one generator of the run, and how far it has gone since its seed.
static RandomPlace randomPlace;

int32_t RandomNumber(int32_t low, int32_t high)
{
    int32_t r;
    do {
        r = std::rand() % high + 1;
        ++randomPlace.draws;
    } while (r > high || r < low);
    return r;
}

void SeedRandom(uint32_t seed)
{
    std::srand(seed);
    randomPlace = {seed, 0};
}

RandomPlace RandomAt()
{
    return randomPlace;
}

void RandomGoTo(const RandomPlace& place)
{
    SeedRandom(place.seed);
    for (uint64_t i = 0; i < place.draws; ++i) {
        std::rand();
    }
    randomPlace.draws = place.draws;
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

// Why the file may not be decoded, said in SDL's error; false if it may.
static bool Refused(const FileRead& file, int largest)
{
    switch (file.status) {
    case FileRead::Missing:
    case FileRead::Unreadable:
        SDL_SetError("%s", std::strerror(file.error));
        return true;
    case FileRead::NotRegular:
        SDL_SetError("%s, not a regular file", file.kind);
        return true;
    case FileRead::TooLarge:
        SDL_SetError("%lld bytes, more than %zu", file.size, kLargestImageFile);
        return true;
    case FileRead::Read:
        break;
    }
    uint32_t width = 0;
    uint32_t height = 0;
    if (!ReadPngSize(file.bytes, width, height)) {
        SDL_SetError("not a PNG picture");
        return true;
    }
    if (width > uint32_t(largest) || height > uint32_t(largest)) {
        SDL_SetError("%u x %u pixels, larger than %d x %d",
                     unsigned(width),
                     unsigned(height),
                     largest,
                     largest);
        return true;
    }
    if (!PngIsWhole(file.bytes)) {
        SDL_SetError("a PNG picture cut short or damaged");
        return true;
    }
    return false;
}

// Read whole and checked first: a small file may declare a huge picture,
// and decoding it would take gigabytes and seconds behind a black window.
SDL_Surface* LoadPng(const char* path, int largest)
{
    const FileRead file = ReadSmallFile(path, kLargestImageFile);
    if (Refused(file, largest)) {
        return nullptr;
    }
    return DecodePng(path, file.bytes);
}

SDL_Surface* LoadImage(const char* path)
{
    SDL_Surface* loaded = LoadPng(path, kLargestImage);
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
    // would clip them to nothing, but only after its blit's set-up.
    const SDL_Rect& clip = destination->clip_rect;
    if (x >= clip.x + int(clip.w) || y >= clip.y + int(clip.h) || x + source->w <= clip.x
        || y + source->h <= clip.y) {
        return;
    }
    if (a == SDL_ALPHA_OPAQUE
        && CopyOpaque(source, destination, static_cast<Sint16>(x), static_cast<Sint16>(y))) {
        return;
    }
    if (BlendOver(source, destination, static_cast<Sint16>(x), static_cast<Sint16>(y), a)) {
        return;
    }
    SDL_Rect where;
    where.x = static_cast<Sint16>(x);
    where.y = static_cast<Sint16>(y);
    where.w = 0;
    where.h = 0;
    SDL_UpperBlit(source, nullptr, destination, &where);
}
