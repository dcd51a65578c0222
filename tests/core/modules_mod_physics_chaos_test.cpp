// Physics and chaos modulators: fall time and rest of a ball, the throw
// order of eight balls, the spring's step, the maps' fixed points and the
// cellular automaton's seeding and sequential sweep.
#include "dsp/mod/chaos.h"
#include "dsp/mod/physics.h"
#include "support/module_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using norva::test::ModHarness;

constexpr uint8_t kBall = 20, kBalls = 21, kSpring = 22, kLogistic = 23, kTent = 24, kCircle = 25, kChaotic = 26,
                  kAutomaton = 27;
constexpr uint8_t kStep = SYNTH_TRIGGER_SYNC_1 + 10, kReset = SYNTH_TRIGGER_LEGATO; // the maps' defaults

TEST(Physics, BallFallsForItsStepCountAndComesToRest)
{
    // Speed 64 (step 0.01) from height 1.0: after n steps the height is
    // 1 - 0.0001 n (n + 1) / 2, below 0.001 first at n = 141.
    ModHarness h(kBall);
    h.record[2] = 0; // bounciness 0
    h.record[6] = 1;
    std::vector<int> impacts;
    h.before_block = [&](int b) { h.triggers[SYNTH_TRIGGER_MONO] = b == 10; };
    std::vector<float> y;
    for (int b = 0; b < 400; ++b)
    {
        ASSERT_TRUE(h.render_block());
        y.push_back(h.out());
        if (h.triggers[SYNTH_TRIGGER_CHANNEL_1])
            impacts.push_back(b);
    }
    for (int b = 0; b <= 10; ++b)
        EXPECT_EQ(y[(size_t) b], b == 10 ? 1.0f : 0.0f) << b; // the output lags the simulation by a block
    ASSERT_EQ(impacts.size(), 2u);
    EXPECT_EQ(impacts[0], 10 + 140);
    EXPECT_EQ(impacts[1], impacts[0] + 1); // bounciness 0: at rest in the block after
    EXPECT_TRUE(h.as<synth_dsp_mod_bouncing_ball>()->ball.at_rest);
    EXPECT_EQ(y.back(), 0.0f);

    // Height byte 0 throws from where the ball is, with the force.
    h.record[4] = 0;
    h.record[5] = 127;
    h.before_block = [&](int b) { h.triggers[SYNTH_TRIGGER_MONO] = b == 400; };
    ASSERT_TRUE(h.render(3));
    EXPECT_GT(h.out(), 0.0f);
    EXPECT_NEAR(h.as<synth_dsp_mod_bouncing_ball>()->ball.velocity, 1.41f - 3 * 0.01f, 1e-5);
}

TEST(Physics, BallsAreThrownInTurn)
{
    ModHarness h(kBalls);
    h.record[7] = 1;
    int throws = 0;
    h.before_block = [&](int b) {
        const bool t = b % 5 == 0 && b < 45;
        h.triggers[SYNTH_TRIGGER_MONO] = t;
        throws += t;
    };
    for (int b = 0; b < 45; ++b)
    {
        ASSERT_TRUE(h.render_block());
        const auto* m = h.as<synth_dsp_mod_bouncing_balls>();
        EXPECT_EQ(m->next_ball, (uint64_t) (throws % 8)) << b;
        int flying = 0;
        for (const auto& ball : m->balls)
            flying += !ball.at_rest;
        EXPECT_EQ(flying, std::min(throws, 8)) << b;
    }
    // The impacts show one block late as a jump, then fall.
    int fired = 0;
    float peak = 0.0f;
    for (int b = 0; b < 3000; ++b)
    {
        ASSERT_TRUE(h.render_block());
        fired += h.triggers[SYNTH_TRIGGER_CHANNEL_1];
        peak = std::fmax(peak, h.out());
    }
    EXPECT_GT(fired, 8);
    EXPECT_GT(peak, 0.1f);
    EXPECT_LE(peak, 1.0f);
}

TEST(Physics, SpringStep)
{
    struct Case
    {
        uint8_t damping, stiffness;
    };
    // From rest at 0.5, the input steps to 1.0: y follows
    // y + (1 - d) (0.99548 (y - y1) + k (x1 - y)) with the previous input x1.
    const Case cases[] = {{64, 64}, {127, 127}, {0, 0}, {0, 127}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << (int) c.damping << " " << (int) c.stiffness);
        ModHarness h(kSpring);
        h.record[1] = SYNTH_SOURCE_CONTROL_A;
        h.record[2] = c.damping;
        h.record[3] = c.stiffness;
        h.sources[SYNTH_SOURCE_CONTROL_A] = 0.5f;
        ASSERT_TRUE(h.render(3));
        EXPECT_FLOAT_EQ(h.out(), 0.5f);
        const float d = c.damping == 127 ? 0.1f : c.damping == 64 ? 0.005f : 0.0f;
        const float k = c.stiffness == 127 ? 0.02f : c.stiffness == 64 ? 0.00175f : 0.00001f; // 64: halfway 0.001..0.0025
        h.sources[SYNTH_SOURCE_CONTROL_A] = 1.0f;
        float y = 0.5f, y1 = 0.5f, x1 = 0.5f;
        for (int b = 0; b < 20; ++b)
        {
            ASSERT_TRUE(h.render_block());
            const float next = y + (1.0f - d) * (0.99548f * (y - y1) + k * (x1 - y));
            y1 = y;
            y = next;
            x1 = 1.0f;
            EXPECT_NEAR(h.out(), std::fmin(std::fmax(y, 0.0f), 1.0f), 1e-6) << b;
        }
    }
    // Light damping overshoots (rings below the new value on the way down).
    ModHarness h(kSpring);
    h.record[1] = SYNTH_SOURCE_CONTROL_A;
    h.record[2] = 10;
    h.record[3] = 127;
    h.sources[SYNTH_SOURCE_CONTROL_A] = 0.8f;
    ASSERT_TRUE(h.render(2));
    h.sources[SYNTH_SOURCE_CONTROL_A] = 0.4f;
    float low = 1.0f;
    for (int b = 0; b < 200; ++b)
    {
        ASSERT_TRUE(h.render_block());
        low = std::fmin(low, h.out());
    }
    EXPECT_LT(low, 0.3f);
}

// Renders `blocks` blocks, firing the step trigger in each and the reset in the first.
std::vector<float> steps(ModHarness& h, int blocks)
{
    std::vector<float> y;
    const int start = h.blocks_rendered();
    h.before_block = [&, start](int b) {
        h.triggers[kStep] = 1;
        h.triggers[kReset] = b == start;
    };
    EXPECT_TRUE(h.render(blocks, &y));
    return y;
}

TEST(ChaoticMaps, FixedPointsAndFirstSteps)
{
    {
        ModHarness h(kLogistic); // r = 2.0: converges to 0.5, centred on it
        h.record[2] = 0;
        h.record[4] = 0;
        EXPECT_NEAR(steps(h, 50).back(), 0.5f, 1e-6);
        h.record[4] = 1;
        EXPECT_NEAR(steps(h, 50).back(), 0.0f, 1e-6);
        h.record[2] = 127; // r = 3.9999: chaotic but within 0..1
        for (float v : steps(h, 500))
            EXPECT_TRUE(v >= -1.0f && v <= 1.0f);
    }
    {
        ModHarness h(kTent); // mu = 1.0: 0.5 stays
        h.record[2] = 0;
        h.record[4] = 0;
        for (float v : steps(h, 10))
            EXPECT_EQ(v, 0.5f);
        h.record[4] = 1;
        EXPECT_EQ(steps(h, 1)[0], 0.0f);
    }
    {
        ModHarness h(kCircle); // K = 0: advances by omega, wrapping
        h.record[2] = 0;
        h.record[4] = 32;
        const std::vector<float> y = steps(h, 4);
        const float expected[] = {0.75f, 0.0f, 0.25f, 0.5f};
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(y[(size_t) i], expected[i], 1e-6) << i;
    }
    {
        ModHarness h(kChaotic); // equation 0, x = 0.5: fold(1.375 - 0.125) = 0.75
        h.record[2] = 0;
        h.record[4] = 64;
        EXPECT_FLOAT_EQ(steps(h, 1)[0], 0.75f);
    }
    struct Fold
    {
        float u, expected;
    };
    for (const Fold& f : {Fold{1.25f, 0.75f}, Fold{0.25f, 0.25f}, Fold{-0.25f, 0.25f}, Fold{2.5f, 0.5f},
                          Fold{-1.25f, 0.75f}, Fold{INFINITY, 0.0f}})
        EXPECT_FLOAT_EQ(synth_dsp_mod_fold_unit(f.u), f.expected) << f.u;
}

TEST(CellularAutomaton, SeedsAndSequentialSweep)
{
    // Initial state 16: one cell; rule byte 0 (rule 0) clears it on the step.
    ModHarness h(kAutomaton);
    h.record[2] = 0;
    h.record[4] = 16;
    ASSERT_TRUE(h.render_block());
    EXPECT_EQ(h.out(), 65536.0f / 4294967296.0f);
    EXPECT_EQ(steps(h, 1)[0], 0.0f);

    // Rule 90 from cell 16, swept in place from cell 0: each cell after 15
    // sees its new left neighbour, so cells 15 to 31 end up set.
    uint8_t cells[32];
    synth_dsp_mod_ca_seed(cells, 16);
    synth_dsp_mod_ca_sweep(cells, 90);
    uint32_t bits = 0;
    for (int i = 0; i < 32; ++i)
        bits |= (uint32_t) cells[i] << i;
    EXPECT_EQ(bits, 0xFFFF8000u);

    // Initial state 40: the generator's pattern (bit 2 of each state clear
    // sets the cell), the same after every reset.
    synth_dsp_mod_ca_seed(cells, 40);
    bits = 0;
    for (int i = 0; i < 32; ++i)
        bits |= (uint32_t) cells[i] << i;
    EXPECT_EQ(bits, 0x96969696u);
    ModHarness g(kAutomaton);
    g.record[2] = 62;
    g.record[4] = 40;
    const std::vector<float> first = steps(g, 5);
    const std::vector<float> again = steps(g, 5);
    EXPECT_EQ(first, again);
    EXPECT_EQ(synth_dsp_ca_rules[(int) (62 * 93 / 128)], synth_dsp_ca_rules[45]);
    EXPECT_EQ(synth_dsp_ca_rules[93], 232);

    // Watched cells fire their outputs when they change.
    ModHarness w(kAutomaton);
    w.record[2] = 0;  // rule 0
    w.record[4] = 16;
    w.record[5] = 66; // cell 16
    w.record[6] = 1;
    w.record[7] = 0;  // cell 0, unchanged
    w.record[8] = 2;
    steps(w, 1);
    EXPECT_EQ(w.triggers[SYNTH_TRIGGER_CHANNEL_1], 1);
    EXPECT_EQ(w.triggers[SYNTH_TRIGGER_CHANNEL_1 + 1], 0);
}

} // namespace
