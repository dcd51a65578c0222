#pragma once
// Block-wise pieces of the heavy oscillators' renders. Each keeps the exact
// per-sample arithmetic of the loop it replaces (same operations, same
// order), so the samples stay bit-identical; they only regroup the work so
// that serial recursions run side by side and the rest vectorises.
#include "engine/block_ops.h"
#include "engine/dsp_contract.h"

namespace synth_osc_block
{
constexpr int N = SYNTH_BLOCK_SIZE;

// Eight floats as one value. Block loops whose branches the compiler will
// not turn into selects (comparisons may trap, so it keeps the branches)
// are written with these, the selects spelt out: same operations per lane.
typedef float v8f __attribute__((vector_size(32)));

// The helpers are forced inline (also unoptimised), so no v8f ever crosses
// a call between an AVX2 copy and a baseline one, whose ways of passing it
// differ: the compiler's note about that ABI does not apply.
#define SYNTH_V8_INLINE inline __attribute__((always_inline))
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

SYNTH_V8_INLINE v8f load8(const float* p)
{
    v8f v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

SYNTH_V8_INLINE void store8(float* p, v8f v)
{
    __builtin_memcpy(p, &v, sizeof v);
}

SYNTH_V8_INLINE v8f splat8(float x)
{
    return v8f{x, x, x, x, x, x, x, x};
}

// synth_dsp_soft_clip of eight values.
SYNTH_V8_INLINE v8f soft_clip8(v8f x)
{
    const v8f x2 = x * x;
    const v8f inside = x * (x2 + 27.0f) / (9.0f * x2 + 27.0f);
    const v8f low = x < -3.0f ? splat8(-1.0f) : inside;
    return x > 3.0f ? splat8(1.0f) : low;
}
#pragma GCC diagnostic pop

// True when the smoother y = (y - target) * c + target would stay where it
// is: then every step of the block leaves it there.
inline bool smoother_holds(float y, float target, float c)
{
    return (y - target) * c + target == y;
}

// One smoother over `count` steps (a block by default): out[n] gets the
// value after step n, *state the last. A smoother that holds writes its
// value `count` times. Returns true when it held.
inline bool smooth(float* state, float target, float c, float* __restrict out, int count = N)
{
    float y = *state;
    if (smoother_holds(y, target, c))
    {
        for (int n = 0; n < count; ++n)
            out[n] = y;
        return true;
    }
    for (int n = 0; n < count; ++n)
    {
        y = (y - target) * c + target;
        out[n] = y;
    }
    *state = y;
    return false;
}

// Test seam: false makes the table reads take the plain loops that a machine
// without AVX2 runs (the same samples); true (the default) lets them gather.
void allow_gathers(bool allowed);

// x[m] = sine(x[m]) * a[m] for m < count, x a phase 0..1 read from the
// shared sine table exactly as synth_dsp_sine_at reads it. x and a do not
// overlap.
void sine_products(float* __restrict x, const float* __restrict a, int count);

// Sixteen sines side by side. Each step n of a block, per lane:
//   s = phase + increment; phase = s > 1 ? s - 1 : s;
//   amplitude = (amplitude - target) * c + target;
//   out[lane][n] = sine(phase) * amplitude.
// Unused lanes: increment, amplitude and target 0.
constexpr int kBankLanes = 16;
struct sine_bank_t
{
    float phase[kBankLanes], increment[kBankLanes], amplitude[kBankLanes], target[kBankLanes];
};
void sine_bank(sine_bank_t* __restrict bank, float c, float (*__restrict out)[N]);
} // namespace synth_osc_block
