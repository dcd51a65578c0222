#include "engine/block_ops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
constexpr int N = synth_block::N;

// One smoother's 48 values the plain way: a non-finite state reads as 0.
std::vector<float> stepped(float y, float target, float c)
{
    if (!std::isfinite(y))
        y = 0.0f;
    std::vector<float> out(N);
    for (int i = 0; i < N; ++i)
    {
        y = (y - target) * c + target;
        out[(size_t) i] = y;
    }
    return out;
}

bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Every count of smoothers, up to sixteen, with moving ones in either lane
// group and still ones between, gives each one the plain recursion's values
// bit for bit, its last value as the new state, and the right flags.
TEST(BlockOps, SmoothAllStepsEachSmootherAsAlone)
{
    for (const int n : { 1, 3, 8, 9, 13, 16 })
    {
        std::vector<float> states((size_t) n), first((size_t) n);
        std::vector<std::vector<float>> outs((size_t) n, std::vector<float>(N, -7.0f));
        std::vector<synth_block::smoother_t> s((size_t) n);
        for (int j = 0; j < n; ++j)
        {
            // Every third one rests at its target (one of them at 0); one
            // starts from a NaN; the others move from assorted values.
            const bool rests = j % 3 == 2;
            const float target = rests ? (j == 2 ? 0.0f : 0.25f * (float) j) : 0.1f + 0.07f * (float) j;
            states[(size_t) j] = rests ? target : j == 4 ? std::numeric_limits<float>::quiet_NaN() : 1.0f - 0.05f * (float) j;
            first[(size_t) j] = states[(size_t) j];
            s[(size_t) j] = { &states[(size_t) j], target, j % 2 == 0 ? SYNTH_SMOOTH_SLOW : SYNTH_SMOOTH_FAST,
                              outs[(size_t) j].data(), false, false, 0.0f };
        }
        synth_block::smooth_all(s.data(), n);
        for (int j = 0; j < n; ++j)
        {
            SCOPED_TRACE(testing::Message() << n << " smoothers, #" << j);
            const std::vector<float> want = stepped(first[(size_t) j], s[(size_t) j].target, s[(size_t) j].c);
            EXPECT_EQ(s[(size_t) j].still, j % 3 == 2);
            const float* got = synth_block::values(s[(size_t) j]);
            for (int i = 0; i < N; ++i)
                ASSERT_TRUE(same_bits(got[i], want[(size_t) i])) << "sample " << i;
            EXPECT_TRUE(same_bits(states[(size_t) j], want[N - 1]));
            const bool rests = j % 3 == 2;
            EXPECT_EQ(s[(size_t) j].silent, rests && j == 2);
        }
    }
}
} // namespace

// The peak followers against the plain per-sample recursion, for every
// count up to 32 (a partial last vector included), from states and inputs
// of both signs, a NaN input and a denormal.
TEST(BlockOps, FollowLanesStepsEachFollowerAsAlone)
{
    std::vector<std::vector<float>> inputs(32, std::vector<float>(N));
    for (int k = 0; k < 32; ++k)
        for (int i = 0; i < N; ++i)
            inputs[(size_t) k][(size_t) i] = (float) std::sin(0.37 * (i + 1) * (k + 1)) * (k % 3 == 0 ? -1.5f : 0.8f);
    inputs[5][7] = std::numeric_limits<float>::quiet_NaN();
    inputs[9][0] = 1e-40f;
    for (int n = 1; n <= 32; ++n)
    {
        std::vector<const float*> x;
        std::vector<float> e((size_t) n), expected((size_t) n);
        for (int k = 0; k < n; ++k)
        {
            x.push_back(inputs[(size_t) k].data());
            e[(size_t) k] = expected[(size_t) k] = 0.05f * (float) k;
            for (int i = 0; i < N; ++i)
            {
                const float a = std::fabs(inputs[(size_t) k][(size_t) i]);
                expected[(size_t) k] = (expected[(size_t) k] - a) * SYNTH_SMOOTH_SLOW + a;
            }
        }
        synth_block::follow_lanes(e.data(), x.data(), n);
        for (int k = 0; k < n; ++k)
            EXPECT_TRUE(same_bits(e[(size_t) k], expected[(size_t) k]))
                << n << " followers, follower " << k << ": " << e[(size_t) k] << " vs " << expected[(size_t) k];
    }
}
