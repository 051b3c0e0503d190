// Preloaded into the game by the pad tests and bench/process.sh: a gamepad
// for machines without one (and without /dev/uinput to make one). When the
// game starts its joystick subsystem, an SDL2 virtual game controller is
// attached first, so that sdl12-compat finds it as a real pad. If
// VIRTUAL_PAD_FIFO names a FIFO, each line written to it sets the pad:
//   button N 0|1    (SDL2's controller numbering, as the game's table
//                    src/platform/pad_buttons.h lists it)
//   axis N VALUE    (0 the left stick's x, -32768..32767)
#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

// SDL2's own calls, reached beside sdl12-compat, which loads the library.
using AttachFunction = int (*)(int type, int axes, int buttons, int hats);
using OpenFunction = void* (*)(int index);
using SetButtonFunction = int (*)(void* joystick, int button, Uint8 value);
using SetAxisFunction = int (*)(void* joystick, int axis, Sint16 value);

constexpr int kGameControllerType = 1;  // SDL_JOYSTICK_TYPE_GAMECONTROLLER
constexpr int kAxes = 6;
constexpr int kButtons = 15;

void* pad = nullptr;
SetButtonFunction setButton = nullptr;
SetAxisFunction setAxis = nullptr;

void apply(const char* line)
{
    char what[16] = "";
    int number = 0;
    int value = 0;
    if (std::sscanf(line, "%15s %d %d", what, &number, &value) != 3) {
        return;
    }
    if (std::strcmp(what, "button") == 0) {
        setButton(pad, number, static_cast<Uint8>(value != 0));
    } else if (std::strcmp(what, "axis") == 0) {
        setAxis(pad, number, static_cast<Sint16>(value));
    }
}

// Opened for reading and writing, so that the FIFO never reports its end
// between two writers.
void listen(const char* path)
{
    const int fd = open(path, O_RDWR);
    if (fd < 0) {
        return;
    }
    std::thread([fd] {
        char line[128];
        size_t used = 0;
        char c;
        while (read(fd, &c, 1) == 1) {
            if (c != '\n' && used + 1 < sizeof line) {
                line[used++] = c;
                continue;
            }
            line[used] = '\0';
            used = 0;
            apply(line);
        }
    }).detach();
}

void attachPad()
{
    void* sdl2 = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_GLOBAL);
    if (sdl2 == nullptr) {
        std::fprintf(stderr, "virtual_pad: %s\n", dlerror());
        return;
    }
    auto attach = reinterpret_cast<AttachFunction>(dlsym(sdl2, "SDL_JoystickAttachVirtual"));
    auto open = reinterpret_cast<OpenFunction>(dlsym(sdl2, "SDL_JoystickOpen"));
    setButton = reinterpret_cast<SetButtonFunction>(dlsym(sdl2, "SDL_JoystickSetVirtualButton"));
    setAxis = reinterpret_cast<SetAxisFunction>(dlsym(sdl2, "SDL_JoystickSetVirtualAxis"));
    using InitFunction = int (*)(Uint32);
    auto init = reinterpret_cast<InitFunction>(dlsym(sdl2, "SDL_InitSubSystem"));
    if (!attach || !open || !setButton || !setAxis || !init || init(SDL_INIT_JOYSTICK) != 0) {
        std::fprintf(stderr, "virtual_pad: no SDL2 joystick calls\n");
        return;
    }
    const int index = attach(kGameControllerType, kAxes, kButtons, 0);
    pad = index >= 0 ? open(index) : nullptr;
    if (pad == nullptr) {
        std::fprintf(stderr, "virtual_pad: the virtual pad was not attached\n");
        return;
    }
    if (const char* fifo = std::getenv("VIRTUAL_PAD_FIFO")) {
        listen(fifo);
    }
}

}  // namespace

extern "C" int SDL_InitSubSystem(Uint32 flags)
{
    using InitFunction = int (*)(Uint32);
    static InitFunction real
        = reinterpret_cast<InitFunction>(dlsym(RTLD_NEXT, "SDL_InitSubSystem"));
    if ((flags & SDL_INIT_JOYSTICK) != 0 && pad == nullptr) {
        attachPad();
    }
    return real(flags);
}
