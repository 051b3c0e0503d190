// The numbers the game's browser code and the page's JavaScript (web/pre.js,
// web/library.js) pass between them, and SDL's numbers that the JavaScript
// writes into Emscripten's SDL: each `inline constexpr` here reaches the
// JavaScript as @NAME@, filled in by cmake/generate.py, so that both sides
// read this one definition. The SDL numbers are checked against SDL's own
// headers where they are Emscripten's (the desktop's SDL 1.2 numbers its
// events differently).
#pragma once

#include <cstdint>

// tolvane_fold_settings's answer (src/game/settings_web.cpp, pre.js).
inline constexpr int32_t kSettingsKeepAside = 1;  // the stored record is kept aside first
inline constexpr int32_t kSettingsSaved = 2;      // the save was a settings file

// tolvane_read_pads (src/platform/pad_web.cpp, library.js): the held
// controls in the low bits, the left stick's x above them.
inline constexpr int32_t kPadStickShift = 16;
inline constexpr uint32_t kPadHeldMask = 0xFFFF;

// tolvane_take_page_hidden (src/platform/outside_web.cpp, library.js): what
// the page has seen since the last frame.
inline constexpr int32_t kPageHidden = 1;
inline constexpr int32_t kPageBlurred = 2;

// The most pixels either way of an image the game loads: the page refuses a
// title above it from the file's header, before the browser decodes it.
inline constexpr int32_t kLargestImageSide = 4096;

// The SDL events Emscripten's SDL makes of the page's events (library.js),
// and the surface flags the JavaScript reads or sets.
inline constexpr uint32_t kSdlWindowEvent = 0x200;
inline constexpr uint32_t kSdlKeyDown = 0x300;
inline constexpr uint32_t kSdlKeyUp = 0x301;
inline constexpr uint32_t kSdlTextInput = 0x303;
inline constexpr uint32_t kSdlMouseMotion = 0x400;
inline constexpr uint32_t kSdlMouseButtonDown = 0x401;
inline constexpr uint32_t kSdlMouseButtonUp = 0x402;
inline constexpr uint32_t kSdlMouseWheel = 0x403;
inline constexpr uint32_t kSdlJoyAxisMotion = 0x600;
inline constexpr uint32_t kSdlJoyButtonDown = 0x603;
inline constexpr uint32_t kSdlJoyButtonUp = 0x604;
inline constexpr uint32_t kSdlFingerDown = 0x700;
inline constexpr uint32_t kSdlFingerUp = 0x701;
inline constexpr uint32_t kSdlFingerMotion = 0x702;
inline constexpr uint32_t kSdlVideoResize = 0x7001;
inline constexpr uint32_t kSdlSrcColorKey = 0x00020000;
inline constexpr uint32_t kSdlFullScreen = 0x00800000;

#ifdef __EMSCRIPTEN__
#include <SDL.h>

static_assert(kSdlWindowEvent == SDL_WINDOWEVENT && kSdlKeyDown == SDL_KEYDOWN
              && kSdlKeyUp == SDL_KEYUP && kSdlTextInput == SDL_TEXTINPUT
              && kSdlMouseMotion == SDL_MOUSEMOTION && kSdlMouseButtonDown == SDL_MOUSEBUTTONDOWN
              && kSdlMouseButtonUp == SDL_MOUSEBUTTONUP && kSdlMouseWheel == SDL_MOUSEWHEEL
              && kSdlJoyAxisMotion == SDL_JOYAXISMOTION && kSdlJoyButtonDown == SDL_JOYBUTTONDOWN
              && kSdlJoyButtonUp == SDL_JOYBUTTONUP && kSdlFingerDown == SDL_FINGERDOWN
              && kSdlFingerUp == SDL_FINGERUP && kSdlFingerMotion == SDL_FINGERMOTION
              && kSdlVideoResize == SDL_VIDEORESIZE && kSdlSrcColorKey == SDL_SRCCOLORKEY
              && kSdlFullScreen == SDL_FULLSCREEN);
#endif
