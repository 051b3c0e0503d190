// Preloaded by bench/startup.sh: the time of each start-up step of SDL,
// fontconfig, SDL_ttf and SDL_image, from the exec (STARTUP_EXEC_TIME, the
// shell's $EPOCHREALTIME just before it) to the return of the first
// SDL_Flip, written as "step start_ms end_ms" lines to STARTUP_TRACE_FILE.
// "loaded" ends when the dynamic loader has run every library's start-up.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

double execTime = -1;  // seconds since the epoch
bool done = false;
int depth = 0;  // steps inside steps (SDL_Init starts a subsystem) count once

// Built on first use: the loader may run the constructor below before this
// library's own static objects.
std::string& trace()
{
    static std::string text;
    return text;
}

double nowMs()
{
    timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    return (double(t.tv_sec) + t.tv_nsec / 1e9 - execTime) * 1000.0;
}

void note(const char* step, double start, double end)
{
    if (done || execTime < 0 || depth > 0) {
        return;
    }
    char line[128];
    std::snprintf(line, sizeof line, "%s %.2f %.2f\n", step, start, end);
    trace() += line;
}

template<typename Function> Function real(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Times one call of the real function under the step's name.
template<typename Result, typename... Args>
Result timed(const char* step, Result (*function)(Args...), Args... args)
{
    const double start = nowMs();
    ++depth;
    Result result = function(args...);
    --depth;
    note(step, start, nowMs());
    return result;
}

__attribute__((constructor)) void loaded()
{
    if (const char* exec = std::getenv("STARTUP_EXEC_TIME")) {
        execTime = std::atof(exec);
        note("loaded", 0, nowMs());
    }
}

}  // namespace

extern "C" {

int SDL_Init(Uint32 flags)
{
    static auto f = real<int (*)(Uint32)>("SDL_Init");
    return timed("SDL_Init", f, flags);
}

int SDL_InitSubSystem(Uint32 flags)
{
    static auto f = real<int (*)(Uint32)>("SDL_InitSubSystem");
    return timed(flags == SDL_INIT_AUDIO ? "audio" : "SDL_InitSubSystem", f, flags);
}

SDL_Surface* SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags)
{
    static auto f = real<SDL_Surface* (*)(int, int, int, Uint32)>("SDL_SetVideoMode");
    return timed("SDL_SetVideoMode", f, width, height, bpp, flags);
}

SDL_Surface* IMG_Load(const char* file)
{
    static auto f = real<SDL_Surface* (*)(const char*)>("IMG_Load");
    return timed("IMG_Load", f, file);
}

SDL_Surface* SDL_DisplayFormat(SDL_Surface* surface)
{
    static auto f = real<SDL_Surface* (*)(SDL_Surface*)>("SDL_DisplayFormat");
    return timed("SDL_DisplayFormat", f, surface);
}

int TTF_Init()
{
    static auto f = real<int (*)()>("TTF_Init");
    return timed("TTF_Init", f);
}

TTF_Font* TTF_OpenFont(const char* file, int size)
{
    static auto f = real<TTF_Font* (*)(const char*, int)>("TTF_OpenFont");
    return timed("TTF_OpenFont", f, file, size);
}

// The game hands SDL_ttf the font file it opened; timed as TTF_OpenFont,
// the same step.
TTF_Font* TTF_OpenFontRW(SDL_RWops* source, int freeSource, int size)
{
    static auto f = real<TTF_Font* (*)(SDL_RWops*, int, int)>("TTF_OpenFontRW");
    return timed("TTF_OpenFont", f, source, freeSource, size);
}

FcBool FcConfigSubstitute(FcConfig* config, FcPattern* pattern, FcMatchKind kind)
{
    static auto f = real<FcBool (*)(FcConfig*, FcPattern*, FcMatchKind)>("FcConfigSubstitute");
    return timed("fontconfig", f, config, pattern, kind);
}

FcPattern* FcFontMatch(FcConfig* config, FcPattern* pattern, FcResult* result)
{
    static auto f = real<FcPattern* (*)(FcConfig*, FcPattern*, FcResult*)>("FcFontMatch");
    return timed("fontconfig", f, config, pattern, result);
}

SDL_Surface* TTF_RenderText_Solid(TTF_Font* font, const char* text, SDL_Color colour)
{
    static auto f
        = real<SDL_Surface* (*)(TTF_Font*, const char*, SDL_Color)>("TTF_RenderText_Solid");
    return timed("TTF_RenderText_Solid", f, font, text, colour);
}

void SDL_Delay(Uint32 ms)
{
    static auto f = real<void (*)(Uint32)>("SDL_Delay");
    const double start = nowMs();
    f(ms);
    note("SDL_Delay", start, nowMs());
}

int SDL_Flip(SDL_Surface* screen)
{
    static auto f = real<int (*)(SDL_Surface*)>("SDL_Flip");
    const int result = timed("SDL_Flip", f, screen);
    if (!done && execTime >= 0) {
        done = true;
        if (const char* path = std::getenv("STARTUP_TRACE_FILE")) {
            if (std::FILE* out = std::fopen(path, "w")) {
                std::fputs(trace().c_str(), out);
                std::fclose(out);
            }
        }
    }
    return result;
}

}  // extern "C"
