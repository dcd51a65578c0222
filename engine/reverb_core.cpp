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

    for (int i = 0; i < 48; ++i)
    {
        e = (e - 1) & kMask;
        if ((e & 31) == 0)
        {
            const float n1 = st->lfo1.k * st->lfo1.s1 - st->lfo1.s0;
            st->lfo1.s0 = st->lfo1.s1;
            st->lfo1.s1 = n1;
            const float n2 = st->lfo2.k * st->lfo2.s1 - st->lfo2.s0;
            st->lfo2.s0 = st->lfo2.s1;
            st->lfo2.s1 = n2;
        }
        const float h = st->lfo1.s0, g = st->lfo2.s0;

        // Smear: moves the content 100 samples into the first allpass by a
        // read 10 to 90 samples into the line.
        {
            const float y = h * 80.0f + 50.0f;
            const uint32_t j = (uint32_t) (int32_t) y;
            const float q = y - (float) (int32_t) j;
            at(100) = at(j) + (at(j + 1) - at(j)) * q;
        }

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
        const float z = 6261.0f + 100.0f * g;
        const uint32_t j = (uint32_t) (int32_t) z;
        const float q = z - (float) (int32_t) j;
        const float tap = at(j + 6088) + (at(j + 6089) - at(j + 6088)) * q;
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
    st->write_index = (int32_t) e;
    st->lowpass = f;
}
