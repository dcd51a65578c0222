#pragma once
// Input guard of the effects that keep state: a bus sample that is not a
// finite number enters the effect as silence, so one bad sample from an
// upstream module cannot poison a delay line or a filter for good.
#include "engine/dsp_contract.h"

#include <cmath>

inline void synth_dsp_fx_sanitize(float* bus)
{
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
        if (!std::isfinite(bus[n]))
            bus[n] = 0.0f;
}
