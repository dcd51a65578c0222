// The reed model's group function runs several voices' instances side by
// side; each must give, bit for bit, the samples it gives when rendered alone.
// Every instance here has a twin with the same inputs that plays through
// render(); before each block both start from the same random table, so they
// draw the same breath noise.
#include "base/random_table.h"
#include "dsp/osc/ventalo.h"
#include "engine/dsp_factories.h"
#include "patch/catalogue.h"
#include "support/module_harness.h"
#include "tools/common/osc_note_rig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using ventalo_t = synth_dsp_osc_ventalo;
constexpr uint8_t kVentalo = 14;
constexpr int N = SYNTH_BLOCK_SIZE;

// The catalogue's defaults of the reed model's record.
struct DefaultRecord
{
    uint8_t bytes[20];
    DefaultRecord() { norva::test::module_default_record(METAPATCH_SECTION_OSC, kVentalo, bytes); }
};

// One instance in voice-sized memory with the inputs a voice hands it.
struct Instance
{
    alignas(SYNTH_OBJECT_ALIGN) unsigned char slot[SYNTH_OSC_OBJECT_BYTES];
    alignas(SYNTH_OBJECT_ALIGN) unsigned char share[SYNTH_OSC_SCRATCH_BYTES];
    norva::gen::OscNoteRig rig{DefaultRecord().bytes, 60.0f, 1.0f};
    ventalo_t* osc = static_cast<ventalo_t*>(synth_dsp_create_osc(kVentalo, slot, share));

    ~Instance() { osc->~ventalo_t(); }

    // The context for the next block, its output marked unwritten.
    synth_dsp_osc_context_t* context(float level)
    {
        rig.c.level = level;
        rig.c.gate = level > 0.0f;
        for (float& y : rig.out)
            y = std::nanf("");
        return &rig.c;
    }
};

// Instance i's inputs at block b: its own preset, control bytes, pitch,
// level, note triggers and gate pauses, several of them moving.
struct Script
{
    // Lengthen the bores past the ring (see ring_presets) for odd instances.
    bool long_lines = false;
    // One preset for every instance (so that the group runs them together)
    // when 0..3.
    int preset = -1;

    void apply(Instance& x, int i, int b, float* level) const
    {
        // Presets: one of each in turn; every third instance switches preset
        // (and so its loop variant) every 70 blocks.
        const int own = i % 3 == 2 ? (i + b / 70) % 4 : i % 4;
        x.rig.record[ventalo_t::PRESET_BYTE] = (uint8_t) (preset >= 0 ? preset : own);
        // Control bytes: the defaults, both ends, slot reads (128..159) and
        // beyond the slots (255), and one instance moving through slots.
        static const uint8_t ends[] = {0, 127, 255, 130};
        for (int byte = ventalo_t::LOSS_BYTE; byte <= ventalo_t::AM_BYTE; ++byte)
        {
            const int kind = (i + byte) % 6;
            if (kind < 4)
                x.rig.record[byte] = ends[kind];
            else if (kind == 4)
                x.rig.record[byte] = (uint8_t) (128 + byte);
            // kind 5 keeps the default
        }
        for (int s = 0; s < SYNTH_MOD_SLOT_COUNT; ++s)
            x.rig.slots.value[s] = 63.5f + 63.5f * std::sin(0.05f * (float) (b + 7 * i + 3 * s));
        // Pitches across the keys and past both limits, some gliding.
        const float base = 20.0f + (float) ((i * 23) % 96);
        x.rig.pitches[SYNTH_PITCH_CONTROLLER] = i % 4 == 1 ? base + 6.0f * std::sin(0.04f * (float) b) : base;
        if (long_lines && i % 2 == 1)
            x.rig.pitches[SYNTH_PITCH_CONTROLLER] = 20.0f + 4.0f * std::sin(0.03f * (float) b);
        x.rig.record[3] = (uint8_t) (64 + (i % 5) * 10 - 20); // fine tuning
        // Notes at different blocks per instance, some close together (a
        // deferred move during a cross-fade).
        const int period = 23 + 7 * (i % 5);
        x.rig.triggers[SYNTH_TRIGGER_MONO] = b % period == i % 7 || b % period == i % 7 + 2;
        // Breath moving; gate off for a stretch now and then.
        *level = 0.55f + 0.5f * std::sin(0.07f * (float) b + (float) i);
        if ((b + 11 * i) % 90 >= 75)
            *level = 0.0f;
    }
};

// Presets whose whole bore lies in the second line with the deepest length
// modulation, the bore at its lowest: at low keys the line grows past the
// ring, where a read gives 0.
const synth_dsp_ventalo_preset_t* ring_presets()
{
    static synth_dsp_ventalo_preset_t presets[SYNTH_VENTALO_PRESETS];
    std::memcpy(presets, synth_dsp_ventalo_presets, sizeof presets);
    for (synth_dsp_ventalo_preset_t& p : presets)
    {
        p.param[1] = 1.0f;
        p.param[5] = 1.0f;
        p.param[24] = 0.0f;
    }
    return presets;
}

// The same random table for an instance and its twin at block b.
void random_start(int i, int b)
{
    synth_random_generator_set_state(0x9e3779b9ull * (uint64_t) (i + 1) + (uint64_t) b * 7919u);
    synth_random_table_init();
}

::testing::AssertionResult same_bits(const float* a, const float* b, int i, int block)
{
    for (int n = 0; n < N; ++n)
        if (std::memcmp(&a[n], &b[n], sizeof(float)) != 0)
            return ::testing::AssertionFailure()
                   << "instance " << i << " block " << block << " sample " << n << ": " << a[n] << " against " << b[n];
    return ::testing::AssertionSuccess();
}

// Renders `count` instances for `blocks` blocks through the group function
// (all in one call) and their twins through render(), sample for sample.
// With `plain` the group runs the loops a machine without AVX2 runs.
// Returns the energy of the twins' output, so a caller can see it sounded.
double compare(int count, int blocks, const Script& script, bool plain)
{
    std::vector<std::unique_ptr<Instance>> group, alone;
    for (int i = 0; i < count; ++i)
    {
        group.push_back(std::make_unique<Instance>());
        alone.push_back(std::make_unique<Instance>());
        if (script.long_lines && i % 2 == 1)
            group.back()->osc->presets = alone.back()->osc->presets = ring_presets();
    }
    const synth_dsp_osc::group_fn_t fn = group[0]->osc->group_render();
    EXPECT_NE(fn, nullptr);
    if (fn == nullptr)
        return 0.0;
    double energy = 0.0;
    std::vector<synth_dsp_osc*> oscs(count);
    std::vector<synth_dsp_osc_context_t*> contexts(count);
    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < count; ++i)
        {
            float level = 0.0f;
            script.apply(*group[i], i, b, &level);
            script.apply(*alone[i], i, b, &level);
            oscs[i] = group[i]->osc;
            contexts[i] = group[i]->context(level);
            random_start(i, b);
            group[i]->osc->begin_block(contexts[i]);
            random_start(i, b);
            alone[i]->osc->render(alone[i]->context(level));
        }
        synth_dsp_ventalo_allow_avx2(!plain);
        fn(oscs.data(), contexts.data(), count);
        synth_dsp_ventalo_allow_avx2(true);
        for (int i = 0; i < count; ++i)
        {
            EXPECT_TRUE(same_bits(group[i]->rig.out, alone[i]->rig.out, i, b)) << count << " instances";
            if (::testing::Test::HasFailure())
                return energy;
            for (float y : alone[i]->rig.out)
                energy += (double) y * y;
        }
    }
    return energy;
}

// Every group size from 1 to 16, mixed presets and loop variants in each
// call, the instances' own pitches, bytes, notes and breath; with the loops
// of the machine and the plain ones.
TEST(ReedModelGroup, EveryCountMatchesTheInstancesRenderedAlone)
{
    for (bool plain : {false, true})
        for (int count = 1; count <= 16; ++count)
        {
            const double energy = compare(count, 60, Script{}, plain);
            ASSERT_FALSE(HasFailure()) << count << " instances, plain " << plain;
            // Sounding, not silent (each note starts from a bore at rest, so
            // the lone instance's frequent notes build little).
            EXPECT_GT(energy, 0.1) << count;
        }
}

// Long runs: sixteen instances for several hundred blocks (preset switches,
// notes during cross-fades, gate pauses); bores that outgrow the ring beside
// ordinary ones in the same groups, for every preset; with the loops of the
// machine and the plain ones; more instances of one preset than one batch
// of the group function holds.
TEST(ReedModelGroup, LongRunsMatchTheInstancesRenderedAlone)
{
    struct Run
    {
        int count, blocks;
        bool long_lines, plain;
        int preset;
    };
    for (const Run& r : {Run{16, 300, false, false, -1}, Run{7, 300, false, true, -1}, Run{8, 150, true, false, 0},
                         Run{8, 150, true, true, 1}, Run{7, 150, true, false, 2}, Run{7, 150, true, true, 3},
                         Run{5, 150, true, false, -1}, Run{21, 60, false, false, 0}})
    {
        Script script;
        script.long_lines = r.long_lines;
        script.preset = r.preset;
        const double energy = compare(r.count, r.blocks, script, r.plain);
        ASSERT_FALSE(HasFailure()) << r.count << " instances, long lines " << r.long_lines << ", plain " << r.plain;
        EXPECT_GT(energy, 1.0) << r.count;
    }
}

} // namespace
