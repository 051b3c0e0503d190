// Whether two axis-aligned boxes touch; every hit in the game asks this.
#pragma once

#include <cstdint>

// Edges are summed in 64 bits: an object parked far below the screen sits
// near the int32 limit, where position + size would overflow.
inline bool SpansMeet(int64_t a, int64_t b, int64_t sizeA, int64_t sizeB)
{
    const int64_t endA = a + sizeA;
    const int64_t endB = b + sizeB;
    return (a >= b && a <= endB)        // a's start inside b
        || (endA <= endB && endA >= b)  // a's end inside b
        || (b > a && endA > endB)       // a spans past both sides of b
        || (b < a && endA < endB);      // b spans past both sides of a
}

// Arguments interleaved: both left edges, both top edges, both widths, both
// heights. Closed spans, so boxes whose edges merely touch overlap. Inline:
// every frame asks it 11,000 times (each player missile against every enemy
// and enemy missile).
inline bool Collision(int32_t x1, int32_t x2, int32_t y1, int32_t y2, int32_t w1, int32_t w2,
                      int32_t h1, int32_t h2)
{
    return SpansMeet(x1, x2, w1, w2) && SpansMeet(y1, y2, h1, h2);
}
