// The reverb core against its plain form, every ring access wrapped through
// the mask: same samples, bit for bit, and the same state, from every kind of
// write position (blocks crossing the ring's end at each tap included).
#include "engine/reverb_core.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
constexpr uint32_t kMask = synth_dsp_reverb_ring_size - 1;
constexpr float kSmooth = 0.9727385f;

float clamp01(float x)
{
    if (!(x > 0.0f))
        return 0.0f;
    return x < 1.0f ? x : 1.0f;
}

void plainReverb(synth_dsp_reverb_state_t* st, const float* input, float* output, float time, float diffusion,
                 float damping)
{
    st->diffusion = (st->diffusion - clamp01(diffusion) * 0.625f) * kSmooth + clamp01(diffusion) * 0.625f;
    const float target = std::max(1.0f - clamp01(damping), 1.0f / 128.0f);
    st->damping = (st->damping - target) * kSmooth + target;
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
        {
            const float y = h * 80.0f + 50.0f;
            const uint32_t j = (uint32_t) (int32_t) y;
            const float q = y - (float) (int32_t) j;
            at(100) = at(j) + (at(j + 1) - at(j)) * q;
        }
        float x = input[i];
        static constexpr uint32_t kDiffuser[4][2] = { { 0, 149 }, { 151, 364 }, { 366, 684 }, { 686, 1212 } };
        for (const auto& stage : kDiffuser)
        {
            const float t = at(stage[1]);
            const float w = t * u + x;
            at(stage[0]) = w;
            x = t - w * u;
        }
        const float z = 6261.0f + 100.0f * g;
        const uint32_t j = (uint32_t) (int32_t) z;
        const float q = z - (float) (int32_t) j;
        const float tap = at(j + 6088) + (at(j + 6089) - at(j + 6088)) * q;
        f = f + (x + a * tap - f) * v;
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
} // namespace

TEST(ReverbCoreReference, BitIdenticalToThePlainLoopFromAnyWritePosition)
{
    // Starting positions: 0, just past a block, near each region where a tap
    // crosses the ring's end, and odd ones.
    // The second LFO amplitude swings the smear and the loop tap past the
    // ranges the unmasked blocks read directly.
    for (float swing : { 1.0f, 1.5f })
    for (int start : { 0, 47, 48, 49, 1000, 10295, 10320, 13000, 16000, 16335, 16383, 12345 })
    {
        std::vector<float> ring_a(synth_dsp_reverb_ring_size), ring_b(synth_dsp_reverb_ring_size);
        synth_dsp_reverb_state_t a{}, b{};
        synth_dsp_reverb_init(&a, ring_a.data());
        synth_dsp_reverb_init(&b, ring_b.data());
        a.write_index = b.write_index = start;
        for (synth_dsp_reverb_lfo_t* l : { &a.lfo1, &a.lfo2, &b.lfo1, &b.lfo2 })
        {
            l->s0 *= swing;
            l->s1 *= swing;
        }
        float in[48], out_a[48], out_b[48];
        uint32_t noise = 12345u + (uint32_t) start;
        // 400 blocks cover a whole ring revolution from the start.
        for (int block = 0; block < 400; ++block)
        {
            for (float& x : in)
            {
                noise = noise * 1664525u + 1013904223u;
                x = block < 300 ? (float) (int32_t) noise * 4.6e-10f : 0.0f;
            }
            const float time = 0.3f + 0.6f * (float) (block % 50) / 50.0f;
            const float diffusion = block < 200 ? 0.5f : 0.9f;
            const float damping = 0.2f + 0.5f * (float) (block % 7) / 7.0f;
            plainReverb(&a, in, out_a, time, diffusion, damping);
            synth_dsp_reverb_core(&b, in, out_b, time, diffusion, damping);
            ASSERT_EQ(std::memcmp(out_a, out_b, sizeof out_a), 0) << "start " << start << ", block " << block;
            ASSERT_EQ(a.write_index, b.write_index);
            ASSERT_EQ(a.lowpass, b.lowpass);
            ASSERT_EQ(std::memcmp(&a.lfo1, &b.lfo1, sizeof a.lfo1), 0);
            ASSERT_EQ(std::memcmp(&a.lfo2, &b.lfo2, sizeof a.lfo2), 0);
        }
        EXPECT_EQ(std::memcmp(ring_a.data(), ring_b.data(), ring_a.size() * sizeof(float)), 0) << "start " << start;
    }
}
