#include "dsp/fx/lofi.h"
#include "base/dsp_math.h"
#include "dsp/fx/fx_common.h"
#include "engine/block_ops.h"
#include "engine/formant_step.h"

#include <cmath>

namespace {

// Top `bits` bits of a 32-bit code; one bit is a symmetric sign.
uint32_t keep_bits(uint32_t c, int bits)
{
    if (bits <= 1)
        return c < 0x7fffffffu ? 0u : c >= 0x80000001u ? 0xffffffffu : 0x7fffffffu;
    return bits >= 32 ? c : c & ~(0xffffffffu >> bits);
}

float decode(uint32_t c)
{
    return (float) ((double) c * (1.0 / 2147483648.0) - 1.0);
}

// -1..1, NaN kept: a maximum and a minimum, which need no branch.
float clamp_unit(float x)
{
    const float lo = -1.0f > x ? -1.0f : x;
    return 1.0f < lo ? 1.0f : lo;
}

} // namespace

namespace {

inline float crush(float y, int t, int u, float q)
{
    // y * 2^31 + 2^31 reaches 2^32 at +1.0, one past the 32-bit range: the
    // top of the range decodes as +1.0 exactly at every resolution.
    const double v = (double) clamp_unit(y) * 2147483648.0 + 2147483648.0;
    if (!(v < 4294967296.0))
        return 1.0f;
    const uint32_t c = v > 0.0 ? (uint32_t) v : 0u;
    const float a = decode(keep_bits(c, t)), b = decode(keep_bits(c, u));
    return clamp_unit(a + (b - a) * q);
}

// crush() over a block, for resolutions of 2 to 16 bits (the 1-bit sign
// takes crush itself), in float arithmetic the compiler vectorises. The top
// t bits of the code c = floor(v) are k = floor(x 2^(t-1)) + 2^(t-1), and
// the decoded k 2^(1-t) - 1 is exact in float, so every step below is exact
// and gives crush's value: the scaling by a power of two, the floor (taken
// through a truncation, which is exact for |x 2^(t-1)| <= 2^15), the sums of
// whole numbers up to 2^16. One difference needs care: crush rounds v to
// double first, which carries x in -2^-54 .. 0 up to v = 2^31 (the code of
// 0). An out-of-range x gives 1, as in crush.
SYNTH_VECTOR_CLONES void crush_block(float* __restrict x, int t, int u, float q)
{
    // Inputs are held to -1..1 by the holds; a NaN or a resolution the masks
    // do not cover takes crush itself.
    int wild = (int) (t < 2) | (int) (u < 2) | (int) (t > 16) | (int) (u > 16);
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
        wild |= (int) !(x[n] >= -1.0f) | (int) !(x[n] <= 1.0f);
    if (wild != 0)
    {
        for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
            x[n] = crush(x[n], t, u, q);
        return;
    }
    // 2^(t-1) and 2^(1-t), likewise for u: exact powers of two.
    const float st = (float) (1 << (t - 1)), rt = 1.0f / st;
    const float su = (float) (1 << (u - 1)), ru = 1.0f / su;
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        // +1 decodes as +1 at every resolution (v reaches 2^32 there). The
        // selects are bit masks, which keep the loop free of branches.
        const uint32_t xb = __builtin_bit_cast(uint32_t, x[n]);
        const uint32_t top = 0u - (uint32_t) (xb == 0x3f800000u);
        const uint32_t tiny = 0u - ((uint32_t) (x[n] < 0.0f) & (uint32_t) (x[n] >= -0x1p-54f));
        const float y = __builtin_bit_cast(float, xb & ~tiny);
        const float yt = y * st, yu = y * su;
        int32_t kt = (int32_t) yt, ku = (int32_t) yu;
        kt -= (int32_t) ((float) kt > yt);
        ku -= (int32_t) ((float) ku > yu);
        const float a = ((float) kt + st) * rt - 1.0f;
        const float b = ((float) ku + su) * ru - 1.0f;
        const float r = clamp_unit(a + (b - a) * q);
        x[n] = __builtin_bit_cast(float, (__builtin_bit_cast(uint32_t, r) & ~top) | (0x3f800000u & top));
    }
}

} // namespace

float synth_dsp_bitcrush(float y, int t, int u, float q)
{
    return crush(y, t, u, q);
}

void synth_dsp_bitcrush_block(float* x, int t, int u, float q)
{
    crush_block(x, t, u, q);
}

void synth_dsp_fx_bitcrusher::process(synth_dsp_fx_context_t* c)
{
    const uint8_t* r = c->record;
    float* bus = synth_dsp_fx_bus(c, r[SYNTH_FX_BUS_BYTE]);
    synth_dsp_fx_guard_block(bus);
    const float depth_target = synth_dsp_param_unipolar(r, DEPTH_BYTE, c->slots);
    depth = synth_dsp_fx_settle(c, depth, depth_target, SYNTH_DSP_SMOOTH_BLOCK);
    const float reduction_target = synth_dsp_param_unipolar(r, REDUCTION_BYTE, c->slots);
    reduction = synth_dsp_fx_settle(c, reduction, reduction_target,
                                    SYNTH_DSP_SMOOTH_BLOCK);
    synth_dsp_fx_fade_in(c, &fade, bus, c->scratch);

    const float o = 16.0f - 15.0f * depth;
    const int t = synth_dsp_index(o, 16) < 1 ? 1 : synth_dsp_index(o, 16);
    const int u = t < 15 ? t + 1 : 16;
    const float q = o - (float) t;
    const float w = 47.0f * reduction + 1.0f;
    const int n_hold = synth_dsp_index(w, 48) < 1 ? 1 : synth_dsp_index(w, 48);
    const float e = w - (float) n_hold;
    const uint64_t reload[2] = {(uint64_t) (n_hold - 1), (uint64_t) (n_hold < 46 ? n_hold : 46)};

    // The two holds first, then the quantiser over the block.
    float* x = c->scratch;
    float h0 = held[0], h1 = held[1];
    uint64_t k0 = counter[0], k1 = counter[1];
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        const float in = clamp_unit(x[n]);
        if (k0 != 0)
            --k0;
        else
        {
            h0 = in;
            k0 = reload[0];
        }
        if (k1 != 0)
            --k1;
        else
        {
            h1 = in;
            k1 = reload[1];
        }
        x[n] = h0 + (h1 - h0) * e;
    }
    held[0] = h0;
    held[1] = h1;
    counter[0] = k0;
    counter[1] = k1;
    synth_dsp_bitcrush_block(x, t, u, q);
    synth_dsp_fx_dry_wet(c, &mix, synth_dsp_param_unipolar(r, DRY_WET_BYTE, c->slots), bus, c->scratch);
}

namespace {

inline int32_t limit_q15(int32_t v)
{
    return v > 32767 ? 32767 : v < -32767 ? -32767 : v;
}

// Low 16 bits, as a signed number, of the integer part of x * 32767; x is
// range-checked before the conversion (a guarded bus sample times the send
// stays far inside it), so only the intended wrap-around remains.
inline int32_t wrap_q15(float x)
{
    float v = x * 32767.0f;
    if (!(v > -1.0e9f))
        v = v != v ? 0.0f : -1.0e9f;
    if (v > 1.0e9f)
        v = 1.0e9f;
    return (int32_t) (int16_t) (uint16_t) ((uint32_t) (int32_t) v & 0xffffu);
}

} // namespace

void synth_dsp_fx_formant_filter::process(synth_dsp_fx_context_t* c)
{
    const uint8_t* r = c->record;
    float* bus = synth_dsp_fx_bus(c, r[SYNTH_FX_BUS_BYTE]);
    synth_dsp_fx_guard_block(bus);
    const float vowel_target = synth_dsp_param_unipolar(r, VOWEL_BYTE, c->slots);
    vowel = synth_dsp_fx_settle(c, vowel, vowel_target, SYNTH_DSP_SMOOTH_BLOCK);
    const float age_target = synth_dsp_param_unipolar(r, AGE_BYTE, c->slots);
    age = synth_dsp_fx_settle(c, age, age_target, SYNTH_DSP_SMOOTH_BLOCK);
    synth_dsp_formant_step(formants, vowel, age);
    synth_dsp_fx_send(c, &send, synth_dsp_param_unipolar(r, SEND_BYTE, c->slots), bus, c->scratch);

    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        const int32_t x = wrap_q15(c->scratch[n]);
        int32_t sum = 0;
        for (int k = 0; k < 5; ++k)
        {
            const int32_t f = formants[5 + k];
            int32_t lp = lowpass[k], bp = bandpass[k];
            lp = limit_q15(lp + ((f * bp) >> 15));
            bp = limit_q15(bp + ((f * (x - lp - (bp >> 6))) >> 15));
            lowpass[k] = (int16_t) lp;
            bandpass[k] = (int16_t) bp;
            sum += ((int32_t) formants[k] * bp) >> 15;
        }
        const float y = (float) (int16_t) (uint16_t) ((uint32_t) sum & 0xffffu) * (1.0f / 32767.0f);
        c->scratch[n] = synth_dsp_soft_clip(y);
    }
    synth_dsp_fx_dry_wet(c, &mix, synth_dsp_param_unipolar(r, DRY_WET_BYTE, c->slots), bus, c->scratch);
}
