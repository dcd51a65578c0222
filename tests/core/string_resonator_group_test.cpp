// The string resonator effect's group function finishes the blocks of
// several voices' instances at once (their strings' loops and their
// limiters' followers side by side); each instance must give, bit for bit,
// what process() gives it alone. Every instance here has a twin with the same
// inputs: per block the group's instances all run begin_block, then the group
// function; the twins then run process() one by one from the same random
// table, so both draw the same values in the same order.
#include "base/random_table.h"
#include "dsp/fx/resonators_reverb.h"
#include "engine/resonator_cores.h"
#include "support/module_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

using norva::test::FxDirectRig;
using norva::test::FxHarness;
using string_t = synth_dsp_fx_string_resonator;
constexpr uint8_t kString = 2;
constexpr int N = SYNTH_BLOCK_SIZE;

// Deterministic noise in -1..1.
float noise(uint32_t* seed)
{
    *seed = *seed * 1664525u + 1013904223u;
    return (float) (*seed >> 8) / 8388608.0f - 1.0f;
}

// One instance with the inputs a voice hands it.
struct Instance
{
    FxHarness h{kString};
    FxDirectRig rig{h};
    synth_dsp_fx_context_t* context() { return &rig.context; }
};

// What instance i gets at block b: its record, pitch and triggers
// (prepare), and its buses (feed, the same for an instance and its twin).
struct Setting
{
    const char* name;
    std::function<void(Instance&, int i)> setup;
    std::function<void(Instance&, int i, int b)> prepare;
    // The buses: a tone unless set.
    std::function<void(float* main, float* aux, int i, int b)> feed;
    // Blocks to run, and whether strings reach the lanes (settled
    // smoothers, undispersed, delays of 49 samples or more) within them.
    int blocks = 400;
    bool lanes = true;
};

void tone(float* main, float* aux, int i, int b)
{
    for (int n = 0; n < N; ++n)
    {
        const float t = (float) (b * N + n);
        main[n] = 0.5f * std::sin(0.0288f * (1.0f + 0.1f * (float) i) * t);
        aux[n] = 0.25f * std::sin(0.043f * t);
    }
}

void set_params(Instance& in, uint8_t value)
{
    for (int k = 2; k < 20; ++k)
        in.h.record[k] = value;
}

// Every pitch source at one note.
void set_pitch(Instance& in, float note)
{
    for (float& p : in.h.pitches)
        p = note;
}

// The settings: catalogue defaults (long enough for the pickup's slow
// smoother to settle); every byte at 0 (send and dry/wet at 127) and at 127
// (dispersion and jitter: the loops that run alone); all three voices taking
// new notes on a sweep from below the string's longest delay (a reduced step
// rate) to above the reads-first form's shortest; controls moving through
// modulation slots; a vibrato; silence, a noise burst, then a tone; a stiff
// string (dispersed) beside plain ones. Position byte 0 is where the
// pickup's smoother starts, so those pickups settle within a few blocks.
std::vector<Setting> settings()
{
    std::vector<Setting> s;
    s.push_back({"defaults", [](Instance& in, int i) { set_pitch(in, 40.0f + 5.0f * (float) i); }, nullptr, nullptr,
                 900});
    s.push_back({"zeros",
                 [](Instance& in, int i) {
                     set_params(in, 0);
                     in.h.record[2] = in.h.record[3] = 127;
                     set_pitch(in, 50.0f + (float) i);
                 },
                 nullptr, nullptr, 400, false}); // semitone byte 0: below the longest delay
    s.push_back({"highest",
                 [](Instance& in, int i) {
                     set_params(in, 127);
                     set_pitch(in, 30.0f + 4.0f * (float) i);
                 },
                 nullptr, nullptr, 400, false});
    s.push_back({"notes_sweep",
                 [](Instance& in, int) {
                     in.h.record[string_t::VOICES_BYTE] = 3;
                     in.h.record[string_t::POSITION_BYTE] = 0;
                 },
                 [](Instance& in, int i, int b) {
                     in.h.triggers[SYNTH_TRIGGER_MONO] = (b + i) % 13 == 0;
                     // 12 to 107: below 47 Hz the string steps at a reduced rate,
                     // above about 940 Hz its reads overlap its writes.
                     set_pitch(in, 12.0f + (float) (((b + 3 * i) / 13) * 17 % 96) + 0.05f * (float) (b % 13));
                 },
                 nullptr});
    s.push_back({"moving",
                 [](Instance& in, int i) {
                     in.h.record[string_t::VOICES_BYTE] = (uint8_t) (i % 4);
                     for (int k = 2; k <= 7; ++k)
                         in.h.modulate(k, k, 0.0f);
                 },
                 [](Instance& in, int i, int b) {
                     for (int k = 2; k <= 7; ++k)
                         in.h.slots.value[k] =
                             63.5f + 70.0f * std::sin(0.05f * (float) b * (1.0f + 0.3f * (float) k) + (float) i);
                     set_pitch(in, 55.0f + 12.0f * std::sin(0.02f * (float) b + (float) i));
                     in.h.triggers[SYNTH_TRIGGER_MONO] = b % 29 == 0;
                 },
                 nullptr, 400, false});
    // A vibrato: the delay never settles, nor the pickup (position at its
    // default), and still the reads come first.
    s.push_back({"vibrato", nullptr,
                 [](Instance& in, int i, int b) {
                     set_pitch(in, 50.0f + 2.0f * (float) i + 0.3f * std::sin(0.3f * (float) b + (float) i));
                 },
                 nullptr});
    s.push_back({"silence_first",
                 [](Instance& in, int i) {
                     in.h.record[string_t::POSITION_BYTE] = 0;
                     set_pitch(in, 45.0f + 2.0f * (float) i);
                 },
                 nullptr,
                 [](float* main, float* aux, int i, int b) {
                     uint32_t seed = 777u + (uint32_t) (b * 31 + i);
                     for (int n = 0; n < N; ++n)
                     {
                         const bool burst = b >= 60 && b < 63;
                         main[n] = burst ? noise(&seed) : 0.0f;
                         aux[n] = 0.0f;
                     }
                     if (b >= 150)
                         tone(main, aux, i, b);
                 }});
    s.push_back({"stiff_and_plain",
                 [](Instance& in, int i) {
                     in.h.record[string_t::STRUCTURE_BYTE] = i % 3 == 0 ? 0 : i % 3 == 1 ? 120 : 20;
                     in.h.record[string_t::VOICES_BYTE] = 2;
                     in.h.record[string_t::POSITION_BYTE] = 0;
                     set_pitch(in, 36.0f + 3.0f * (float) i);
                 },
                 [](Instance& in, int i, int b) { in.h.triggers[SYNTH_TRIGGER_MONO] = (b + i) % 40 == 0; },
                 nullptr});
    return s;
}

// The same random table for the group and the twins at block b.
void random_start(int b)
{
    synth_random_generator_set_state(0x5eed1234abcdull + (uint64_t) b * 7919u);
    synth_random_table_init();
}

::testing::AssertionResult same_bits(const float* a, const float* b, const char* what, int i, int block)
{
    for (int n = 0; n < N; ++n)
        if (std::memcmp(&a[n], &b[n], sizeof(float)) != 0)
            return ::testing::AssertionFailure() << what << " of instance " << i << " block " << block << " sample "
                                                 << n << ": " << a[n] << " against " << b[n];
    return ::testing::AssertionSuccess();
}

// Renders `count` instances over the setting's blocks through the group
// function and their twins through process(). Returns the energy of the
// twins' main bus; counts in *in_lanes the strings that ran in lanes.
double compare(const Setting& s, int count, int* in_lanes)
{
    std::vector<std::unique_ptr<Instance>> group, alone;
    for (int i = 0; i < count; ++i)
    {
        group.push_back(std::make_unique<Instance>());
        alone.push_back(std::make_unique<Instance>());
        if (s.setup)
        {
            s.setup(*group.back(), i);
            s.setup(*alone.back(), i);
        }
    }
    const synth_dsp_fx::group_fn_t fn = group[0]->h.object()->group_process();
    EXPECT_NE(fn, nullptr);
    if (fn == nullptr)
        return 0.0;
    std::vector<synth_dsp_fx*> fxs(count);
    std::vector<synth_dsp_fx_context_t*> contexts(count);
    double energy = 0.0;
    for (int b = 0; b < s.blocks && !::testing::Test::HasFailure(); ++b)
    {
        for (int i = 0; i < count; ++i)
            for (Instance* in : {group[i].get(), alone[i].get()})
            {
                std::memset(in->h.triggers, 0, sizeof in->h.triggers);
                if (s.prepare)
                    s.prepare(*in, i, b);
                (s.feed ? s.feed : tone)(in->rig.main, in->rig.aux, i, b);
            }
        random_start(b);
        for (int i = 0; i < count; ++i)
        {
            fxs[i] = group[i]->h.object();
            contexts[i] = group[i]->context();
        }
        // Every seventh block the group's instances run alone as well: both
        // ways leave the same state for the next block.
        if (b % 7 == 3)
            for (int i = 0; i < count; ++i)
                fxs[i]->process(contexts[i]);
        else
        {
            for (int i = 0; i < count; ++i)
            {
                fxs[i]->begin_block(contexts[i]);
                const auto* r = static_cast<const string_t*>(fxs[i]);
                for (int v = 0; v < r->running; ++v)
                    *in_lanes += r->run[v].in_lanes ? 1 : 0;
            }
            fn(fxs.data(), contexts.data(), count);
        }
        const uint32_t group_next = synth_random_next();
        random_start(b);
        for (int i = 0; i < count; ++i)
            alone[i]->h.object()->process(alone[i]->context());
        EXPECT_EQ(group_next, synth_random_next()) << "random draws differ at block " << b;
        for (int i = 0; i < count; ++i)
        {
            const FxDirectRig& g = group[i]->rig;
            const FxDirectRig& a = alone[i]->rig;
            EXPECT_TRUE(same_bits(g.main, a.main, "main", i, b)) << s.name << ", " << count << " instances";
            EXPECT_TRUE(same_bits(g.aux, a.aux, "aux", i, b)) << s.name << ", " << count << " instances";
            // Later effects may read what this one leaves in the mono buffer.
            EXPECT_TRUE(same_bits(g.mono, a.mono, "mono buffer", i, b)) << s.name << ", " << count << " instances";
            for (float y : a.main)
                energy += (double) y * y;
        }
    }
    return energy;
}

// Every setting with 1, 3, 8, 16 and 19 instances (past one group of
// sixteen, and past the lanes' sixteen strings with several voices each)
// over hundreds of blocks, which pass the rings' wrap-around many times.
TEST(StringResonatorGroup, EveryCountMatchesTheInstancesProcessedAlone)
{
    for (const Setting& s : settings())
        for (int count : {1, 3, 8, 16, 19})
        {
            int in_lanes = 0;
            const double energy = compare(s, count, &in_lanes);
            ASSERT_FALSE(HasFailure()) << s.name << ", " << count << " instances";
            EXPECT_GT(energy, 1.0) << s.name << ", " << count << " instances";
            if (s.lanes)
            {
                EXPECT_GT(in_lanes, 50) << s.name << ", " << count << " instances";
            }
        }
}

// The group path is the one the common case takes: at the defaults, once the
// string's delay and pickup have settled (the pickup's smoother takes some
// 600 blocks from a new instance), every instance's string runs in the lanes.
TEST(StringResonatorGroup, DefaultsRunTheStringsInLanes)
{
    FxHarness h(kString);
    FxDirectRig rig(h);
    auto* r = h.as<string_t>();
    for (int b = 0; b < 1000; ++b)
    {
        tone(rig.main, rig.aux, 0, b);
        r->begin_block(&rig.context);
        synth_dsp_fx* self = r;
        synth_dsp_fx_context_t* c = &rig.context;
        r->group_process()(&self, &c, 1);
    }
    ASSERT_EQ(r->running, 1);
    EXPECT_TRUE(r->run[0].in_lanes);
}

} // namespace
