// Whether two axis-aligned boxes touch; every hit in the game asks this.
#pragma once

#include <cstdint>

// Arguments interleaved: both left edges, both top edges, both widths, both
// heights. Closed spans, so boxes whose edges merely touch overlap.
bool Collision(int32_t x1, int32_t x2, int32_t y1, int32_t y2, int32_t w1, int32_t w2,
               int32_t h1, int32_t h2);
