// The page's on-screen controls on a touch screen (web/page/touch.js): the
// browser build's only; the desktop has none.
#pragma once

#include <cstdint>

// TouchControl: one for each control of dist/keys.tsv's touch column, in its
// order (made by cmake/generate.py).
#include "platform/touch_controls.h"

constexpr uint32_t TouchBit(TouchControl control)
{
    return uint32_t{1} << control;
}

// TouchBit of each control a finger holds now.
uint32_t ReadTouch();
