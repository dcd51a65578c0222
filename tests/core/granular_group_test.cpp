// The granular processor's group function finishes several voices' blocks
// side by side; each instance must give, bit for bit, the samples it gives
// through process(). Every instance has a twin with the same inputs; each
// block, the group side runs begin_block for instances 0..N-1 then the group
// function, and the twins then run process() in the same order from the same
// random table, so both sides draw the same grain timings.
#include "base/random_table.h"
#include "dsp/fx/granular.h"
#include "support/module_harness.h"
#include "support/random_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using granular_t = synth_dsp_fx_granular_processor;
using norva::test::FxDirectRig;
using norva::test::FxHarness;
constexpr uint8_t kGranular = 35;
constexpr int N = SYNTH_BLOCK_SIZE;

// Past the recording buffer's wrap-around (1000 blocks) with grains reading
// across it, and the diffuser's line many times around.
constexpr int kBlocks = 1100;

enum class Setting
{
    Defaults,
    Lowest,       // every parameter byte 0, send and dry/wet 127
    Highest,      // every parameter byte 127: reversed, random, pitch up
    Moving,       // every parameter byte reads a moving slot
    SilenceFirst, // silence, a noise burst, silence, then a tone
    PitchSweep,   // pitch swept through a slot, reversed small grains
    Heaviest,     // dense large grains, feedback and diffusion at full
    BeyondSlots,  // bytes reading slots (128..) and beyond them (255)
    Count
};

float noise(uint32_t* seed)
{
    *seed = *seed * 1664525u + 1013904223u;
    return (float) (*seed >> 8) / 8388608.0f - 1.0f;
}

// One instance on its own buses with the harness's inputs.
struct Instance
{
    explicit Instance(int index) : index(index), setting((Setting) (index % (int) Setting::Count)) { configure(); }

    FxHarness h{kGranular};
    FxDirectRig rig{h};
    int index;
    Setting setting;
    uint32_t seed = 99u;

    granular_t* fx() { return h.as<granular_t>(); }

    void configure()
    {
        uint8_t* r = h.record;
        switch (setting)
        {
        case Setting::Defaults:
            break;
        case Setting::Lowest:
            for (int k = 4; k < 20; ++k)
                r[k] = 0;
            r[2] = r[3] = 127;
            break;
        case Setting::Highest:
            for (int k = 2; k < 20; ++k)
                r[k] = 127;
            break;
        case Setting::Moving:
            for (int k = 2; k < 20; ++k)
                h.modulate(k, k % 8, 0.0f);
            break;
        case Setting::SilenceFirst:
            r[3] = 127;
            break;
        case Setting::PitchSweep:
            h.modulate(granular_t::PITCH_BYTE, 3, 0.0f);
            r[granular_t::REVERSE_BYTE] = 1;
            r[granular_t::SIZE_BYTE] = 10;
            r[granular_t::DENSITY_BYTE] = 110;
            break;
        case Setting::Heaviest:
            r[granular_t::DENSITY_BYTE] = r[granular_t::SIZE_BYTE] = 127;
            r[granular_t::DIFFUSION_BYTE] = r[granular_t::FEEDBACK_BYTE] = 127;
            r[granular_t::RANDOM_BYTE] = 1;
            break;
        case Setting::BeyondSlots:
            for (int k = 4; k < 20; ++k)
                r[k] = k % 3 == 0 ? 255 : (uint8_t) (128 + k % 8);
            break;
        case Setting::Count:
            break;
        }
    }

    // The buses and slots of block b.
    void prepare(int b)
    {
        for (int s = 0; s < 8; ++s)
            h.slots.value[s] = 63.5f + 70.0f * std::sin(0.043f * (float) b * (1.0f + 0.37f * (float) s) + (float) s);
        h.triggers[SYNTH_TRIGGER_MONO] = b % 97 == 0;
        const float w = 0.02f + 0.007f * (float) index;
        for (int n = 0; n < N; ++n)
        {
            const float t = (float) (b * N + n);
            float x = 0.5f * std::sin(w * t);
            if (setting == Setting::SilenceFirst)
                x = b >= 100 && b < 104 ? noise(&seed) : b >= 300 ? x : 0.0f;
            rig.main[n] = x;
            rig.aux[n] = 0.25f * std::sin(1.7f * w * t);
        }
    }
};

struct Side
{
    std::vector<std::unique_ptr<Instance>> instances;
    explicit Side(int count)
    {
        for (int i = 0; i < count; ++i)
            instances.push_back(std::make_unique<Instance>(i));
    }
};

bool same_bits(const float* a, const float* b)
{
    return std::memcmp(a, b, sizeof(float) * N) == 0;
}

TEST(GranularGroup, EachInstanceAsThroughProcessBitForBit)
{
    // 11 fills three vectors of lanes; 17 leaves one instance alone after
    // a full batch.
    for (int count : {1, 3, 8, 11, 16, 17})
    {
        SCOPED_TRACE(count);
        synth_random_generator_set_state(0x6a7e5eedull + (uint64_t) count);
        synth_random_table_init();
        Side group(count), twins(count);
        granular_t* first = group.instances[0]->fx();
        const synth_dsp_fx::group_fn_t run = first->group_process();
        ASSERT_NE(run, nullptr);
        std::vector<synth_dsp_fx*> fxs;
        std::vector<synth_dsp_fx_context_t*> contexts;
        for (auto& x : group.instances)
        {
            fxs.push_back(x->fx());
            contexts.push_back(&x->rig.context);
        }
        norva::test::RandomState before, after;
        int mismatches = 0;
        bool diverged = false;
        for (int b = 0; b < kBlocks && mismatches < 5; ++b)
        {
            before.save();
            for (int i = 0; i < count; ++i)
            {
                group.instances[i]->prepare(b);
                group.instances[i]->fx()->begin_block(contexts[i]);
            }
            run(fxs.data(), contexts.data(), count);
            after.save();
            before.restore();
            for (int i = 0; i < count; ++i)
            {
                twins.instances[i]->prepare(b);
                twins.instances[i]->rig.process();
            }
            EXPECT_EQ(synth_random_generator_state(), after.generator) << "block " << b;
            for (int i = 0; i < count; ++i)
            {
                const FxDirectRig& g = group.instances[i]->rig;
                const FxDirectRig& t = twins.instances[i]->rig;
                if (!same_bits(g.main, t.main) || !same_bits(g.aux, t.aux))
                {
                    ADD_FAILURE() << "instance " << i << " differs at block " << b;
                    ++mismatches;
                }
                for (int n = 0; n < N; ++n)
                    diverged |= !std::isfinite(g.main[n]);
            }
        }
        EXPECT_FALSE(diverged);
        // The grains did play: some instance ran many at the end.
        int most = 0;
        for (auto& x : group.instances)
        {
            int active = 0;
            for (const synth_dsp_grain_t& g : x->fx()->grains)
                active += g.active;
            most = std::max(most, active);
        }
        EXPECT_GT(most, 1);
    }
}

} // namespace
