// The reverb block in steps (begin, the low-pass of several reverbs side by
// side, end) against the block in one call: the same samples, states and
// rings, bit for bit, over blocks that cross the ring's end (where a block
// runs whole) and with every setting moving.
#include "engine/reverb_core.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr int N = 48;

struct Reverb
{
    std::vector<float> ring = std::vector<float>(synth_dsp_reverb_ring_size);
    synth_dsp_reverb_state_t st{};
    float out[N] = {};
    Reverb() { synth_dsp_reverb_init(&st, ring.data()); }
};

// Input of reverb k at block b: tones of its own pitch, bursts, and silence
// (every fifth stretch of 20 blocks) so that the tails ring on their own.
void input(int k, int b, float* x)
{
    const bool silent = (b / 20) % 5 == 4;
    for (int i = 0; i < N; ++i)
    {
        const double t = (double) (b * N + i);
        x[i] = silent ? 0.0f : (float) (0.6 * std::sin(t * (0.013 + 0.007 * k)) + ((b + k) % 7 == 0 ? 0.3 : 0.0));
    }
}

// Settings of reverb k at block b, sweeping and jumping through 0..1 and a
// little beyond.
void settings(int k, int b, float* time, float* diffusion, float* damping)
{
    *time = (float) (0.5 + 0.55 * std::sin(0.011 * b + k));
    *diffusion = (b / 37 + k) % 3 == 0 ? 1.0f : (float) (0.5 + 0.5 * std::cos(0.017 * b));
    *damping = (float) ((b + 3 * k) % 101) / 100.0f;
}

void expectSame(const Reverb& a, const Reverb& b, const char* what, int k, int block)
{
    ASSERT_EQ(0, std::memcmp(a.out, b.out, sizeof a.out)) << what << " reverb " << k << " block " << block;
    ASSERT_EQ(a.st.write_index, b.st.write_index);
    ASSERT_EQ(0, std::memcmp(&a.st.lowpass, &b.st.lowpass, sizeof(float)));
    ASSERT_EQ(0, std::memcmp(&a.st.lfo1, &b.st.lfo1, sizeof a.st.lfo1));
    ASSERT_EQ(0, std::memcmp(&a.st.lfo2, &b.st.lfo2, sizeof a.st.lfo2));
}
} // namespace

TEST(ReverbSplit, StepsGiveTheOneCallBits)
{
    for (const int count : { 1, 3, 8, 11, 16 })
    {
        std::vector<std::unique_ptr<Reverb>> whole, split;
        for (int k = 0; k < count; ++k)
        {
            whole.push_back(std::make_unique<Reverb>());
            split.push_back(std::make_unique<Reverb>());
        }
        std::vector<synth_dsp_reverb_split_t> parts((size_t) count);
        int waited = 0, ran_whole = 0;
        // 800 blocks: the ring's end passes every 341 blocks.
        for (int b = 0; b < 800; ++b)
        {
            std::vector<synth_dsp_reverb_split_t*> waiting;
            std::vector<int> who;
            for (int k = 0; k < count; ++k)
            {
                float time, diffusion, damping;
                settings(k, b, &time, &diffusion, &damping);
                float x[N];
                input(k, b, x);
                synth_dsp_reverb_core(&whole[(size_t) k]->st, x, whole[(size_t) k]->out, time, diffusion, damping);
                // In place, as the voice runs it; the input is spoilt after
                // begin to show that the later steps do not read it.
                Reverb& r = *split[(size_t) k];
                std::memcpy(r.out, x, sizeof x);
                if (synth_dsp_reverb_begin(&r.st, r.out, r.out, time, diffusion, damping, &parts[(size_t) k]))
                {
                    std::fill(r.out, r.out + N, 1e30f);
                    waiting.push_back(&parts[(size_t) k]);
                    who.push_back(k);
                }
            }
            synth_dsp_reverb_lowpass(waiting.data(), (int) waiting.size());
            for (size_t w = 0; w < who.size(); ++w)
                synth_dsp_reverb_end(&split[(size_t) who[w]]->st, waiting[w], split[(size_t) who[w]]->out);
            waited += (int) who.size();
            ran_whole += count - (int) who.size();
            for (int k = 0; k < count; ++k)
            {
                expectSame(*whole[(size_t) k], *split[(size_t) k], "steps", k, b);
                if (HasFatalFailure())
                    return;
            }
        }
        EXPECT_GT(waited, 700 * count) << "most blocks wait for the low-pass";
        EXPECT_GT(ran_whole, 0) << "blocks at the ring's end run whole";
        for (int k = 0; k < count; ++k)
            EXPECT_EQ(whole[(size_t) k]->ring, split[(size_t) k]->ring) << "ring of reverb " << k;
    }
}
