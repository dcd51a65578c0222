// The rate converter wrapper: pass-through at 1.0, frame counts at 44.1 kHz,
// re-configuration, empty calls, and silence at the nominal rate when the
// converter does not exist or rejects its ratio.
#include "processor/resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
struct Converter
{
    synth_resampler_t r;
    Converter() { synth_resampler_init(&r); }
    ~Converter() { synth_resampler_free(&r); }
};
} // namespace

TEST(ProcessorResampler, PassThroughAndFrameCounts)
{
    float left[48], right[48];
    for (int i = 0; i < 48; ++i)
    {
        left[i] = (float) i;
        right[i] = -(float) i;
    }
    Converter same;
    EXPECT_EQ(1.0f, synth_resampler_set_ratio(&same.r, 48, 48000.0f, 48000.0f));
    EXPECT_FALSE(same.r.converting);
    EXPECT_EQ(48, synth_resampler_process(&same.r, left, right, 48));
    for (int i = 0; i < 48; ++i)
        ASSERT_TRUE(same.r.outLeft[i] == left[i] && same.r.outRight[i] == right[i]);
    EXPECT_EQ(0, synth_resampler_process(&same.r, left, right, 0));

    Converter down;
    EXPECT_EQ(44100.0f / 48000.0f, synth_resampler_set_ratio(&down.r, 48, 48000.0f, 44100.0f));
    EXPECT_TRUE(down.r.converting);
    EXPECT_EQ(45u, down.r.maxOutputFrames);
    int64_t total = 0;
    for (int b = 0; b < 1000; ++b)
    {
        const int64_t n = synth_resampler_process(&down.r, left, right, 48);
        if (b > 0) // the first call still fills the filter
        {
            EXPECT_TRUE(n == 44 || n == 45) << "block " << b << ": " << n;
        }
        total += n;
    }
    EXPECT_NEAR(44100.0, (double) total, 5.0);

    // Configured again: new buffers, primed again with silence.
    synth_resampler_set_ratio(&down.r, 96, 48000.0f, 96000.0f);
    EXPECT_EQ(192u, down.r.maxOutputFrames);
    EXPECT_FALSE(down.r.failed);
}

TEST(ProcessorResampler, UnusableConverterYieldsSilenceAtTheNominalRate)
{
    float left[48], right[48];
    for (int i = 0; i < 48; ++i)
        left[i] = right[i] = 0.5f;

    // A converter that could not be created.
    Converter missing;
    src_delete(missing.r.state);
    missing.r.state = nullptr;
    synth_resampler_set_ratio(&missing.r, 48, 48000.0f, 44100.0f);
    EXPECT_TRUE(missing.r.failed);
    int64_t total = 0;
    for (int b = 0; b < 1000; ++b)
    {
        const int64_t n = synth_resampler_process(&missing.r, left, right, 48);
        ASSERT_GE(n, 44);
        for (int64_t i = 0; i < n; ++i)
            ASSERT_EQ(0.0f, missing.r.outLeft[i]);
        total += n;
    }
    EXPECT_NEAR(44100.0, (double) total, 1.0);

    // A ratio outside 1/256..256.
    Converter rejected;
    synth_resampler_set_ratio(&rejected.r, 48, 48000.0f, 20000000.0f);
    EXPECT_TRUE(rejected.r.failed);
    EXPECT_EQ(48 * 256, synth_resampler_process(&rejected.r, left, right, 48));
    synth_resampler_set_ratio(&rejected.r, 48, 48000.0f, std::nanf(""));
    EXPECT_TRUE(rejected.r.failed);
    EXPECT_EQ(48, synth_resampler_process(&rejected.r, left, right, 48));
}

TEST(ProcessorResampler, FifoKeepsOneSlotFree)
{
    synth_float_fifo_t f{};
    synth_fifo_allocate(&f, 10);
    EXPECT_EQ(9u, synth_fifo_free_space(&f));
    float in[9] = { 1, 2, 3, 4, 5, 6, 7, 8, 9 }, out[9] = {};
    synth_fifo_push(&f, in, 7);
    synth_fifo_pop(&f, out, 5);
    synth_fifo_push(&f, in, 7); // wraps
    EXPECT_EQ(9u, synth_fifo_used(&f));
    EXPECT_EQ(0u, synth_fifo_free_space(&f));
    synth_fifo_pop(&f, out, 9);
    const float expected[9] = { 6, 7, 1, 2, 3, 4, 5, 6, 7 };
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(expected[i], out[i]);
    delete[] f.storage;
}
