#include "engine/reverb_core.h"

#include <cstring>

namespace {

constexpr uint32_t kMask = synth_dsp_reverb_ring_size - 1;
constexpr float kSmooth = 0.9727385f;

float clamp01(float x)
{
    if (!(x > 0.0f))
        return 0.0f;
    return x < 1.0f ? x : 1.0f;
}

} // namespace

void synth_dsp_reverb_init(synth_dsp_reverb_state_t* st, float* ring)
{
    std::memset(ring, 0, sizeof(float) * synth_dsp_reverb_ring_size);
    st->write_index = 0;
    st->ring = ring;
    // About 0.45 Hz and 0.27 Hz, amplitude 0.5, advancing every 32 samples.
    st->lfo1 = {0.49999911f, 0.5f, 1.9999964f, 0.0f};
    st->lfo2 = {0.49999967f, 0.5f, 1.9999987f, 0.0f};
    st->diffusion = 0.0f;
    st->damping = 0.0f;
    st->feedback = 0.0f;
    st->lowpass = 0.0f;
}

void synth_dsp_reverb_core(synth_dsp_reverb_state_t* st, const float* input, float* output, float time,
    float diffusion, float damping)
{
    st->diffusion = (st->diffusion - clamp01(diffusion) * 0.625f) * kSmooth + clamp01(diffusion) * 0.625f;
    st->damping = (st->damping - (1.0f - clamp01(damping))) * kSmooth + (1.0f - clamp01(damping));
    st->feedback = (st->feedback - clamp01(time) * 0.95f) * kSmooth + clamp01(time) * 0.95f;
    const float u = st->diffusion, v = st->damping, a = st->feedback;

    float* ring = st->ring;
    uint32_t e = (uint32_t) st->write_index & kMask;
    float f = st->lowpass;
    auto at = [ring, &e](uint32_t offset) -> float& { return ring[(e + offset) & kMask]; };

    // The LFOs advance every 32 samples, so the smear read and the loop tap
    // (position and fraction) are worked out only when they do.
    synth_dsp_reverb_lfo_t lfo1 = st->lfo1, lfo2 = st->lfo2;
    uint32_t smear_j = 0, tap_j = 0;
    float smear_q = 0.0f, tap_q = 0.0f;
    auto taps = [&]() {
        const float y = lfo1.s0 * 80.0f + 50.0f;
        smear_j = (uint32_t) (int32_t) y;
        smear_q = y - (float) (int32_t) smear_j;
        const float z = 6261.0f + 100.0f * lfo2.s0;
        tap_j = (uint32_t) (int32_t) z;
        tap_q = z - (float) (int32_t) tap_j;
    };
    taps();

    for (int i = 0; i < 48; ++i)
    {
        e = (e - 1) & kMask;
        if ((e & 31) == 0)
        {
            const float n1 = lfo1.k * lfo1.s1 - lfo1.s0;
            lfo1.s0 = lfo1.s1;
            lfo1.s1 = n1;
            const float n2 = lfo2.k * lfo2.s1 - lfo2.s0;
            lfo2.s0 = lfo2.s1;
            lfo2.s1 = n2;
            taps();
        }

        // Smear: moves the content 100 samples into the first allpass by a
        // read 10 to 90 samples into the line.
        at(100) = at(smear_j) + (at(smear_j + 1) - at(smear_j)) * smear_q;

        // Input diffuser: four allpass filters (delays 149, 213, 318, 526).
        float x = input[i];
        static constexpr uint32_t kDiffuser[4][2] = {{0, 149}, {151, 364}, {366, 684}, {686, 1212}};
        for (const auto& stage : kDiffuser)
        {
            const float t = at(stage[1]);
            const float w = t * u + x;
            at(stage[0]) = w;
            x = t - w * u;
        }

        // Loop: modulated delay tap (6261 +- 50), damping low-pass.
        const float tap = at(tap_j + 6088) + (at(tap_j + 6089) - at(tap_j + 6088)) * tap_q;
        f = f + (x + a * tap - f) * v;

        // Loop allpass filters (2181 and 2689 samples).
        float t = at(3395);
        float w = f - t * u;
        at(1214) = w;
        float y = t + w * u;

        t = at(6086);
        w = y + t * u;
        at(3397) = w;
        y = t - w * u;

        at(6088) = y;
        output[i] = 2.0f * y;
    }
    st->lfo1 = lfo1;
    st->lfo2 = lfo2;
    st->write_index = (int32_t) e;
    st->lowpass = f;
}
