#pragma once
// The knobs' drag acceleration: |step| pixels in one event move the value by
// |step| times this factor: 1 up to 2 pixels, rising linearly to 5 at 17.
#include <cstdlib>

inline float noeDragSpeedFactor(int step)
{
    const int s = std::abs(step);
    if (s <= 2)
        return 1.0f;
    if (s >= 17)
        return 5.0f;
    return 0.26666668f * (float) s + 0.46666664f;
}
