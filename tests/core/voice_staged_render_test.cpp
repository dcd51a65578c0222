// The staged voice render (voices stop at a grouped oscillator or effect and
// at the reverb's low-pass, each group runs once for all of them, the voices
// go on) against the one-by-one render:
// the same samples, meters, reports and fade results, bit for bit. Staging
// moves a voice's later random draws after the earlier stages of the voices
// after it, so where voices stop the random table is filled with one value
// before each block, which every order reads alike.
#include "full_load_patches.h"
#include "support/random_state.h"
#include "support/voice_scenarios.h"
#include "voice_fixture.h"

#include "base/random_table.h"
#include "engine/voice_modules.h"
#include "engine/voice_render.h"
#include "patch/default_patch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int N = SYNTH_BLOCK_SIZE;

// The seam on for the scope of a test.
struct GroupAll
{
    explicit GroupAll(bool on) { synth_voice_render_group_all_for_tests(on); }
    ~GroupAll() { synth_voice_render_group_all_for_tests(false); }
};

using norva::test::RandomState;

constexpr uint32_t kConstantDraw = 0x9E3779B9u;

// Every cell one value, read from the start: any draw order reads the same
// values as long as a block takes fewer than a table's worth.
void preloadConstant()
{
    static uint32_t values[synth_random_table_size];
    for (auto& v : values)
        v = kConstantDraw;
    synth_random_table_preload(values, 0);
}

// Draws since preloadConstant; a refill (a table's worth or more) reads as
// the whole table.
uint64_t drawsSincePreload()
{
    for (const auto& v : synth_random_table.values)
        if (v.load(std::memory_order_relaxed) != kConstantDraw)
            return synth_random_table_size;
    return synth_random_table.read_index.load(std::memory_order_relaxed);
}

// One voice with its own key, controls, audio input and meters (the rig's
// own patch is not used: the voices of a side share one image).
struct Voice : voicetest::VoiceRig
{
    bool metered = false;
    bool faded = false;
    int index;

    Voice(int v, const synth_voice_factories_t* factories = nullptr) : VoiceRig(false), index(v)
    {
        voice->factories = factories;
        hold({ 40 + 5 * v }, (uint8_t) (60 + 4 * v));
        input.new_note = 1;
        input.controls[0] = 0.1f + 0.05f * (float) v;
        input.controls[1] = 0.9f - 0.04f * (float) v;
        input.controls[2] = 0.5f;
        input.bend = v % 3 == 0 ? 0.25f : 0.0f;
    }

    // This block's input: a slow saw of the voice's own rate, and the key let
    // go at `release`.
    void prepare(uint32_t block, uint32_t release)
    {
        for (int i = 0; i < N; ++i)
        {
            const float t = (float) ((block * N + (uint32_t) i) % (uint32_t) (97 + 13 * index));
            in_l[i] = 0.01f * t - 0.3f;
            in_r[i] = 0.2f - 0.004f * t;
        }
        input.clock_ticks = block / 4;
        if (block == release)
            input.held_count = 0;
        voice->mapping_levels = metered ? mapping_levels : nullptr;
        voice->signal_levels = metered ? signal_levels : nullptr;
    }
    void finish()
    {
        voice->mapping_levels = nullptr;
        voice->signal_levels = nullptr;
        input.new_note = 0;
    }
    synth_voice_job_t job()
    {
        return { voice.get(), &input, in_l, in_r, out_l, out_r, metered ? meter_state : nullptr, false };
    }
};

// N voices on one patch image, rendered one by one or staged.
struct Side
{
    metapatch_patch_t patch{};
    std::vector<std::unique_ptr<Voice>> voices;
    std::unique_ptr<synth_voice_frame_t[]> frames = std::make_unique<synth_voice_frame_t[]>(SYNTH_VOICE_COUNT);

    Side(const metapatch_patch_t& p, int count, int metered, const synth_voice_factories_t* factories = nullptr)
        : patch(p)
    {
        for (int v = 0; v < count; ++v)
        {
            voices.push_back(std::make_unique<Voice>(v, factories));
            voices.back()->metered = v == metered;
        }
    }

    // `active` lists the voices rendered in this block, in order.
    void render(const std::vector<int>& active, bool staged, uint32_t block, bool fading, uint8_t monitor,
                uint32_t release)
    {
        for (int v : active)
            voices[v]->prepare(block, release + (uint32_t) v);
        if (staged)
        {
            std::vector<synth_voice_job_t> jobs;
            for (int v : active)
                jobs.push_back(voices[v]->job());
            synth_voices_render(jobs.data(), (int) jobs.size(), frames.get(), 0.8f, patch.bytes, fading, block,
                                nullptr, nullptr, monitor);
            for (size_t k = 0; k < active.size(); ++k)
                voices[active[k]]->faded = jobs[k].faded;
        }
        else
            for (int v : active)
            {
                Voice& x = *voices[v];
                x.faded = synth_voice_render(x.voice.get(), &x.input, x.in_l, x.in_r, x.out_l, x.out_r, 0.8f,
                                             patch.bytes, fading, block, nullptr, nullptr,
                                             x.metered ? x.meter_state : nullptr, monitor);
            }
        for (int v : active)
            voices[v]->finish();
    }
};

template <typename T> bool sameBits(const T& a, const T& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Everything a voice's block hands out, compared bit for bit.
void expectSameVoice(const Voice& a, const Voice& b, const std::string& where)
{
    EXPECT_TRUE(sameBits(a.out_l, b.out_l)) << where << " left";
    EXPECT_TRUE(sameBits(a.out_r, b.out_r)) << where << " right";
    EXPECT_EQ(a.faded, b.faded) << where;
    for (int i = 0; i < SYNTH_SOURCE_COUNT; ++i)
        EXPECT_TRUE(sameBits(a.voice->sources[i], b.voice->sources[i])) << where << " source " << i << " " << a.voice->sources[i] << " " << b.voice->sources[i];
    EXPECT_TRUE(sameBits(a.voice->report_offsets, b.voice->report_offsets)) << where << " report offsets";
    EXPECT_TRUE(sameBits(a.voice->report_values, b.voice->report_values)) << where << " report values";
    EXPECT_TRUE(sameBits(a.voice->cc_outs, b.voice->cc_outs)) << where << " CC outs";
    EXPECT_TRUE(sameBits(a.meter_state, b.meter_state)) << where << " meters";
    EXPECT_TRUE(sameBits(a.signal_levels, b.signal_levels)) << where << " levels";
    EXPECT_TRUE(sameBits(a.mapping_levels, b.mapping_levels)) << where << " mapping levels";
}

// The type index of a catalogue id.
uint8_t typeIndex(const metapatch_module_type_t* types, int count, const char* id)
{
    for (int t = 0; t < count; ++t)
        if (std::strcmp(types[t].id, id) == 0)
            return (uint8_t) t;
    ADD_FAILURE() << id;
    return 0;
}
uint8_t oscType(const char* id) { return typeIndex(metapatch_osc_types, METAPATCH_OSC_TYPE_COUNT, id); }
uint8_t fxType(const char* id) { return typeIndex(metapatch_fx_types, METAPATCH_FX_TYPE_COUNT, id); }

void defaultPatch(metapatch_patch_t* p) { metapatch_make_empty_patch(p); }
template <int Mix> void fullLoad(metapatch_patch_t* p) { norva_full_load_patch(Mix, p); }
void allMappings(metapatch_patch_t* p) { voice_scenario_all_mappings(p); }

// Three different oscillators that draw random values, effects that draw
// them too, and mappings that rewrite oscillator and effect bytes.
void threeOscillators(metapatch_patch_t* p)
{
    metapatch_make_empty_patch(p);
    p->bytes[voicetest::osc(0, 0)] = oscType("strike");
    p->bytes[voicetest::osc(1, 0)] = oscType("zarni_prtc");
    p->bytes[voicetest::osc(2, 0)] = oscType("sawtooth");
    p->bytes[voicetest::fx(0, 0)] = fxType("chorus");
    p->bytes[voicetest::fx(1, 0)] = fxType("snare_drum");
    for (int k = 0; k < 3; ++k)
        p->bytes[voicetest::general(METAPATCH_GENERAL_MIX_MAIN, k)] = 100;
    const uint8_t mapped[][3] = { { 2, 8, 0 }, { 3, 9, 1 }, { 4, 11, 0 }, { 2, 12, 1 }, { 3, 1, 0 } };
    for (int m = 0; m < 5; ++m)
    {
        const uint8_t bytes[11] = { mapped[m][0], mapped[m][1], mapped[m][2], 90, 0, 127, 64, 20, 127, 0, 64 };
        std::memcpy(&p->bytes[voicetest::mapping(m, 0)], bytes, sizeof bytes);
    }
}

struct Case
{
    const char* name;
    void (*make)(metapatch_patch_t*);
    int voices;        // fewer where a block's draws would pass a table's worth
    int metered;       // the monitored voice, -1 none
    uint8_t monitor;
};

// Sequential and staged renders of the same voices, with the random table
// made order-independent: late starters, releases and a fade-out on the way.
void expectStagedAsOneByOne(const Case* cases, size_t count)
{
    constexpr uint32_t kBlocks = 28, kLate = 6, kRelease = 12, kFade = 22;
    for (const Case& c : std::vector<Case>(cases, cases + count))
    {
        SCOPED_TRACE(c.name);
        metapatch_patch_t patch{};
        c.make(&patch);
        Side one(patch, c.voices, c.metered), staged(patch, c.voices, c.metered);
        for (uint32_t b = 0; b < kBlocks; ++b)
        {
            // The last voice joins late, in the middle of the list.
            std::vector<int> active;
            for (int v = 0; v < c.voices; ++v)
                if (v != c.voices - 1 || b >= kLate)
                    active.push_back(v);
            if (b >= kLate && c.voices > 2)
                std::swap(active[1], active.back());
            const bool fading = b >= kFade;
            preloadConstant();
            one.render(active, false, b, fading, c.monitor, kRelease);
            const uint64_t draws = drawsSincePreload();
            ASSERT_LT(draws, (uint64_t) synth_random_table_size) << "block " << b << ": fewer voices";
            preloadConstant();
            staged.render(active, true, b, fading, c.monitor, kRelease);
            EXPECT_EQ(drawsSincePreload(), draws) << "block " << b;
            EXPECT_TRUE(sameBits(staged.patch, one.patch)) << "block " << b << ": the caller's image changed";
            for (int v : active)
                expectSameVoice(*one.voices[v], *staged.voices[v],
                                "block " + std::to_string(b) + " voice " + std::to_string(v));
            if (::testing::Test::HasFailure())
                return;
        }
    }
}

// With the seam on, every oscillator and effect stops its voice (but the
// metered one's effects).
TEST(VoiceStagedRender, EveryModuleStoppedGivesTheOneByOneBits)
{
    GroupAll seam(true);
    const Case cases[] = {
        { "default, 15 voices, meters", defaultPatch, 15, 3, SYNTH_MONITOR_NONE },
        { "default, 2 voices, monitor main", defaultPatch, 2, 1, SYNTH_MONITOR_MAIN },
        { "full load 0", fullLoad<0>, 7, 0, SYNTH_MONITOR_NONE },
        { "full load 1", fullLoad<1>, 2, 2, SYNTH_MONITOR_FX_1 + 1 },
        { "full load 2", fullLoad<2>, 7, 5, SYNTH_MONITOR_NONE },
        { "full load 3", fullLoad<3>, 7, 1, SYNTH_MONITOR_OSC_1 },
        { "all mappings", allMappings, 15, 0, SYNTH_MONITOR_REVERB },
        { "three oscillators", threeOscillators, 3, 2, SYNTH_MONITOR_NONE },
    };
    expectStagedAsOneByOne(cases, std::size(cases));
}

// Without the seam the reed model and the snare drum and granular effects of
// these patches run their own group functions, several voices' instances
// side by side.
TEST(VoiceStagedRender, ModuleGroupsGiveTheOneByOneBits)
{
    const Case cases[] = {
        { "full load 0", fullLoad<0>, 7, 0, SYNTH_MONITOR_NONE },
        { "full load 1", fullLoad<1>, 2, 1, SYNTH_MONITOR_FX_1 + 2 },
        { "full load 2", fullLoad<2>, 7, 5, SYNTH_MONITOR_OSC_1 },
        { "full load 3", fullLoad<3>, 7, 1, SYNTH_MONITOR_NONE },
        { "three oscillators", threeOscillators, 2, -1, SYNTH_MONITOR_NONE },
    };
    for (const Case& c : cases)
    {
        metapatch_patch_t patch{};
        c.make(&patch);
        Side probe(patch, 1, -1);
        probe.render({ 0 }, false, 0, false, SYNTH_MONITOR_NONE, 10); // builds the modules
        int grouped = 0;
        for (auto* o : probe.voices[0]->voice->osc)
            grouped += o != nullptr && o->group_render() != nullptr;
        for (auto* f : probe.voices[0]->voice->fx)
            grouped += f != nullptr && f->group_process() != nullptr;
        ASSERT_GT(grouped, 0) << c.name << ": no grouped module";
    }
    expectStagedAsOneByOne(cases, std::size(cases));
}

// Sixteen voices stopped at the same modules, their groups run together or
// each voice's alone (resume runs it): the draws land alike (begin_block
// draws at the stop), so the bits must match with the table as it comes.
TEST(VoiceStagedRender, SixteenVoicesGroupedAsEachAlone)
{
    void (*const patches[])(metapatch_patch_t*) = { fullLoad<0>, fullLoad<1>, fullLoad<2>, fullLoad<3>,
                                                     threeOscillators };
    for (auto make : patches)
    {
        metapatch_patch_t patch{};
        make(&patch);
        Side together(patch, SYNTH_VOICE_COUNT, 5), alone(patch, SYNTH_VOICE_COUNT, 5);
        RandomState random;
        for (uint32_t block = 0; block < 24; ++block)
        {
            const bool fading = block >= 20;
            uint64_t index = 0;
            for (Side* side : { &together, &alone })
            {
                const bool grouped = side == &together;
                if (grouped)
                    random.save();
                else
                    random.restore();
                std::vector<synth_voice_frame_t*> waiting;
                for (int v = 0; v < SYNTH_VOICE_COUNT; ++v)
                {
                    Voice& x = *side->voices[v];
                    x.prepare(block, 12 + (uint32_t) v);
                    synth_voice_frame_t* frame = &side->frames[v];
                    if (synth_voice_render_start(frame, x.voice.get(), &x.input, x.in_l, x.in_r, x.out_l, x.out_r,
                                                 0.8f, side->patch.bytes, fading, block, nullptr, nullptr,
                                                 x.metered ? x.meter_state : nullptr, SYNTH_MONITOR_NONE, true))
                        waiting.push_back(frame);
                    else
                        x.faded = synth_voice_frame_faded(frame);
                }
                while (!waiting.empty())
                {
                    if (grouped)
                        synth_voice_render_groups(waiting.data(), (int) waiting.size());
                    std::vector<synth_voice_frame_t*> still;
                    for (synth_voice_frame_t* frame : waiting)
                        if (synth_voice_render_resume(frame))
                            still.push_back(frame);
                    waiting = still;
                }
                for (int v = 0; v < SYNTH_VOICE_COUNT; ++v)
                {
                    side->voices[v]->faded = synth_voice_frame_faded(&side->frames[v]);
                    side->voices[v]->finish();
                }
                if (grouped)
                    index = synth_random_table.read_index.load();
                else
                    EXPECT_EQ(synth_random_table.read_index.load(), index) << "block " << block;
            }
            for (int v = 0; v < SYNTH_VOICE_COUNT; ++v)
                expectSameVoice(*together.voices[v], *alone.voices[v],
                                "block " + std::to_string(block) + " voice " + std::to_string(v));
            if (HasFailure())
                return;
        }
    }
}

// One voice through start, groups and resume draws in the order of the
// one-by-one render: same bits with the table as it comes. Every other block
// skips the groups call, and resume runs the group alone. Metered, the voice
// stops at its oscillators only; else at its effects and the reverb too.
TEST(VoiceStagedRender, OneVoiceStagedGivesTheOneByOneBitsWithRealDraws)
{
    GroupAll seam(true);
    void (*const patches[])(metapatch_patch_t*) = { threeOscillators, fullLoad<0>, fullLoad<1>, fullLoad<3> };
    for (auto make : patches)
        for (const int metered : { 0, -1 })
        {
            metapatch_patch_t patch{};
            make(&patch);
            Side one(patch, 1, metered), staged(patch, 1, metered);
            Voice& a = *one.voices[0];
            Voice& b = *staged.voices[0];
            RandomState random;
            int reverb_stops = 0;
            for (uint32_t block = 0; block < 30; ++block)
            {
                const bool fading = block >= 24;
                random.save();
                one.render({ 0 }, false, block, fading, SYNTH_MONITOR_NONE, 14);
                const uint64_t index = synth_random_table.read_index.load();
                random.restore();
                b.prepare(block, 14);
                synth_voice_frame_t* frame = staged.frames.get();
                int stops = 0;
                bool pending = synth_voice_render_start(frame, b.voice.get(), &b.input, b.in_l, b.in_r, b.out_l,
                                                        b.out_r, 0.8f, staged.patch.bytes, fading, block, nullptr,
                                                        nullptr, metered == 0 ? b.meter_state : nullptr,
                                                        SYNTH_MONITOR_NONE, true);
                while (pending)
                {
                    ++stops;
                    if (block % 2 == 0)
                        synth_voice_render_groups(&frame, 1);
                    pending = synth_voice_render_resume(frame);
                }
                b.faded = synth_voice_frame_faded(frame);
                b.finish();
                int built = 0;
                for (auto* o : b.voice->osc)
                    built += o != nullptr;
                if (metered != 0)
                    for (auto* f : b.voice->fx)
                        built += f != nullptr;
                if (metered == 0)
                    EXPECT_EQ(stops, built) << "block " << block;
                else
                {
                    // The reverb waits unless its block crosses the ring's end.
                    EXPECT_GE(stops, built) << "block " << block;
                    EXPECT_LE(stops, built + 1) << "block " << block;
                    reverb_stops += stops - built;
                }
                EXPECT_EQ(synth_random_table.read_index.load(), index) << "block " << block;
                expectSameVoice(a, b, "block " + std::to_string(block) + (metered == 0 ? " metered" : ""));
                if (HasFailure())
                    return;
            }
            if (metered != 0)
            {
                EXPECT_GT(reverb_stops, 20);
            }
        }
}

// Without the seam no oscillator or effect of these patches stops its voice,
// only the reverb's low-pass: the staged render of sixteen voices draws
// exactly where the one-by-one render draws.
TEST(VoiceStagedRender, NoGroupedOscillatorKeepsTheOneByOneDrawOrder)
{
    void (*const patches[])(metapatch_patch_t*) = { defaultPatch, allMappings };
    for (auto make : patches)
    {
        metapatch_patch_t patch{};
        make(&patch);
        Side one(patch, SYNTH_VOICE_COUNT, 4), staged(patch, SYNTH_VOICE_COUNT, 4);
        std::vector<int> active;
        for (int v = 0; v < SYNTH_VOICE_COUNT; ++v)
            active.push_back(v);
        RandomState random;
        for (uint32_t b = 0; b < 20; ++b)
        {
            random.save();
            one.render(active, false, b, b >= 16, SYNTH_MONITOR_NONE, 10);
            random.restore();
            staged.render(active, true, b, b >= 16, SYNTH_MONITOR_NONE, 10);
            for (auto* o : staged.voices[0]->voice->osc)
                ASSERT_TRUE(o == nullptr || o->group_render() == nullptr) << "a grouped oscillator: pick another patch";
            for (auto* f : staged.voices[0]->voice->fx)
                ASSERT_TRUE(f == nullptr || f->group_process() == nullptr) << "a grouped effect: pick another patch";
            for (int v : active)
                expectSameVoice(*one.voices[v], *staged.voices[v],
                                "block " + std::to_string(b) + " voice " + std::to_string(v));
            if (HasFailure())
                return;
        }
    }
}

// ---------------------------------------------------------------------------
// Group functions: who is called, how often, with which voices
// ---------------------------------------------------------------------------
struct GroupLog
{
    std::vector<std::string> calls;
    const uint8_t* image = nullptr; // the caller's image
    int image_byte = 0;             // the mapped byte's offset
    bool image_clean = true;        // the caller's image held its own byte at every group call
    bool record_mapped = true;      // every context's record held the slot reference
};
GroupLog g_groups;

// An oscillator whose group is set by the test: 0 none, 1 or 2 two group
// functions. Its output follows the voice tag, the level and record byte 3.
struct GroupOsc final : synth_dsp_osc
{
    int group = 0;
    int tag = -1;
    int begins = 0, renders = 0;
    float step = 0.0f;

    void loop(synth_dsp_osc_context_t* c)
    {
        for (int i = 0; i < N; ++i)
            c->out[i] = step * (float) i * 0.001f + (float) tag * 0.01f;
    }
    void render(synth_dsp_osc_context_t* c) override
    {
        ++renders;
        begin_block(c);
        --begins;
        loop(c);
    }
    void begin_block(synth_dsp_osc_context_t* c) override
    {
        ++begins;
        step = c->level + synth_dsp_param(c->record, 3, c->slots);
    }
    static void run(const char* name, synth_dsp_osc* const* oscs, synth_dsp_osc_context_t* const* contexts, int count)
    {
        std::string call = name;
        for (int i = 0; i < count; ++i)
        {
            auto* o = static_cast<GroupOsc*>(oscs[i]);
            call += (i ? "," : ":") + std::to_string(o->tag);
            o->loop(contexts[i]);
            if (contexts[i]->module_code == 8) // the mapped oscillator
                g_groups.record_mapped = g_groups.record_mapped && (contexts[i]->record[3] & 0x80) != 0;
        }
        g_groups.image_clean = g_groups.image_clean && (g_groups.image[g_groups.image_byte] & 0x80) == 0;
        g_groups.calls.push_back(call);
    }
    static void groupA(synth_dsp_osc* const* o, synth_dsp_osc_context_t* const* c, int n) { run("A", o, c, n); }
    static void groupB(synth_dsp_osc* const* o, synth_dsp_osc_context_t* const* c, int n) { run("B", o, c, n); }
    group_fn_t group_render() const override { return group == 1 ? groupA : group == 2 ? groupB : nullptr; }
};

synth_dsp_osc* createGroupOsc(uint8_t type, void* slot, void*)
{
    return type == 0 || type >= METAPATCH_OSC_REPLICANT ? nullptr : new (slot) GroupOsc();
}
synth_dsp_fx* createNoFx(uint8_t, void*, void*) { return nullptr; }
synth_dsp_mod* createNoMod(uint8_t, void*, void*) { return nullptr; }
const synth_voice_factories_t kGroupFactories = { createGroupOsc, createNoFx, createNoMod };

// Five voices: 0 and 2 in group A, 1 and 3 in group B, 4 in none, on
// oscillators 1 and 3; oscillator 2 is never grouped. A mapping rewrites
// record byte 3 of oscillator 1 while the caller's image keeps its own byte.
TEST(VoiceStagedRender, EachGroupRunsOnceWithItsVoicesInOrder)
{
    metapatch_patch_t patch{};
    metapatch_make_empty_patch(&patch);
    const uint8_t sine = oscType("sine");
    for (int k = 0; k < 3; ++k)
        patch.bytes[voicetest::osc(k, 0)] = sine;
    const int fine = voicetest::destination_index(&metapatch_osc_types[sine], 3);
    ASSERT_GE(fine, 0);
    const uint8_t mapping[11] = { 2, 8, (uint8_t) fine, 127, 0, 127, 64, 0, 127, 0, 64 };
    std::memcpy(&patch.bytes[voicetest::mapping(0, 0)], mapping, sizeof mapping);

    Side staged(patch, 5, -1, &kGroupFactories);
    g_groups = {};
    g_groups.image = staged.patch.bytes;
    g_groups.image_byte = voicetest::osc(0, 3);
    const std::vector<int> active = { 0, 1, 2, 3, 4 };
    const int groups[5] = { 1, 2, 1, 2, 0 };
    for (uint32_t b = 0; b < 3; ++b)
    {
        g_groups.calls.clear();
        staged.render(active, true, b, false, SYNTH_MONITOR_NONE, 100);
        if (b == 0)
        {
            // The objects exist after the first block: tag them and set their groups.
            for (int v = 0; v < 5; ++v)
                for (int k = 0; k < 3; ++k)
                {
                    auto* o = static_cast<GroupOsc*>(staged.voices[v]->voice->osc[k]);
                    ASSERT_NE(o, nullptr);
                    o->tag = v;
                    o->group = k == 1 ? 0 : groups[v];
                }
            continue;
        }
        const std::vector<std::string> expected = { "A:0,2", "B:1,3", "A:0,2", "B:1,3" };
        EXPECT_EQ(g_groups.calls, expected) << "block " << b;
        EXPECT_TRUE(sameBits(staged.patch, patch)) << "the caller's image changed";
    }
    EXPECT_TRUE(g_groups.image_clean) << "a stopped voice left its matrix byte in the caller's image";
    EXPECT_TRUE(g_groups.record_mapped) << "the grouped oscillator did not read its voice's mapped byte";
    for (int v = 0; v < 5; ++v)
        for (int k = 0; k < 3; ++k)
        {
            const auto* o = static_cast<const GroupOsc*>(staged.voices[v]->voice->osc[k]);
            const bool grouped = k != 1 && groups[v] != 0;
            // Blocks 1 and 2 ran grouped oscillators through begin_block and the group only.
            EXPECT_EQ(o->renders, grouped ? 1 : 3) << "voice " << v << " osc " << k;
            EXPECT_EQ(o->begins, grouped ? 2 : 0) << "voice " << v << " osc " << k;
        }
}
// ---------------------------------------------------------------------------
// Effects stop their voices too
// ---------------------------------------------------------------------------
// An effect whose group is set by the test, as GroupOsc above: it adds a
// ramp that follows the voice tag and record byte 3 to the main bus.
struct GroupFx final : synth_dsp_fx
{
    int group = 0;
    int tag = -1;
    int begins = 0, processes = 0;
    float step = 0.0f;

    void loop(synth_dsp_fx_context_t* c)
    {
        for (int i = 0; i < N; ++i)
            c->main[i] += step * (float) i * 0.0001f + (float) tag * 0.001f;
    }
    void process(synth_dsp_fx_context_t* c) override
    {
        ++processes;
        begin_block(c);
        --begins;
        loop(c);
    }
    void begin_block(synth_dsp_fx_context_t* c) override
    {
        ++begins;
        step = synth_dsp_param(c->record, 3, c->slots);
    }
    static void run(const char* name, synth_dsp_fx* const* fxs, synth_dsp_fx_context_t* const* contexts, int count)
    {
        std::string call = name;
        for (int i = 0; i < count; ++i)
        {
            auto* f = static_cast<GroupFx*>(fxs[i]);
            call += (i ? "," : ":") + std::to_string(f->tag);
            f->loop(contexts[i]);
            if (contexts[i]->module_code == 11) // the mapped effect
                g_groups.record_mapped = g_groups.record_mapped && (contexts[i]->record[3] & 0x80) != 0;
        }
        g_groups.image_clean = g_groups.image_clean && (g_groups.image[g_groups.image_byte] & 0x80) == 0;
        g_groups.calls.push_back(call);
    }
    static void groupA(synth_dsp_fx* const* f, synth_dsp_fx_context_t* const* c, int n) { run("A", f, c, n); }
    static void groupB(synth_dsp_fx* const* f, synth_dsp_fx_context_t* const* c, int n) { run("B", f, c, n); }
    group_fn_t group_process() const override { return group == 1 ? groupA : group == 2 ? groupB : nullptr; }
};

synth_dsp_fx* createGroupFx(uint8_t type, void* slot, void*)
{
    return type == 0 ? nullptr : new (slot) GroupFx();
}
const synth_voice_factories_t kGroupFxFactories = { createGroupOsc, createGroupFx, createNoMod };

// Five voices on effects 1 and 3 (effect 2 never grouped): 0 and 2 in group
// A, 1 and 3 in group B, 4 in none; voice 2 is metered and so never stops
// after its oscillators. A mapping rewrites record byte 3 of effect 1 while
// the caller's image keeps its own byte; the staged render gives the
// one-by-one render's bits.
TEST(VoiceStagedRender, EffectGroupsRunOnceWithTheirVoicesInOrder)
{
    metapatch_patch_t patch{};
    metapatch_make_empty_patch(&patch);
    const uint8_t chorus = fxType("chorus");
    for (int j = 0; j < 3; ++j)
        patch.bytes[voicetest::fx(j, 0)] = chorus;
    const int depth = voicetest::destination_index(&metapatch_fx_types[chorus], 3);
    ASSERT_GE(depth, 0);
    const uint8_t mapping[11] = { 2, 11, (uint8_t) depth, 127, 0, 127, 64, 0, 127, 0, 64 };
    std::memcpy(&patch.bytes[voicetest::mapping(0, 0)], mapping, sizeof mapping);

    constexpr int kMetered = 2;
    Side staged(patch, 5, kMetered, &kGroupFxFactories), one(patch, 5, kMetered, &kGroupFxFactories);
    g_groups = {};
    g_groups.image = staged.patch.bytes;
    g_groups.image_byte = voicetest::fx(0, 3);
    const std::vector<int> active = { 0, 1, 2, 3, 4 };
    const int groups[5] = { 1, 2, 1, 2, 0 };
    for (uint32_t b = 0; b < 4; ++b)
    {
        g_groups.calls.clear();
        preloadConstant();
        one.render(active, false, b, false, SYNTH_MONITOR_NONE, 100);
        preloadConstant();
        staged.render(active, true, b, false, SYNTH_MONITOR_NONE, 100);
        for (int v : active)
            expectSameVoice(*one.voices[v], *staged.voices[v], "block " + std::to_string(b) + " voice " + std::to_string(v));
        if (b == 0)
        {
            // The objects exist after the first block: tag them and set their groups.
            for (Side* side : { &staged, &one })
                for (int v = 0; v < 5; ++v)
                    for (int j = 0; j < 3; ++j)
                    {
                        auto* f = static_cast<GroupFx*>(side->voices[v]->voice->fx[j]);
                        ASSERT_NE(f, nullptr);
                        f->tag = v;
                        f->group = j == 1 ? 0 : groups[v];
                    }
            continue;
        }
        const std::vector<std::string> expected = { "A:0", "B:1,3", "A:0", "B:1,3" };
        EXPECT_EQ(g_groups.calls, expected) << "block " << b;
        EXPECT_TRUE(sameBits(staged.patch, patch)) << "the caller's image changed";
    }
    EXPECT_TRUE(g_groups.image_clean) << "a stopped voice left its matrix byte in the caller's image";
    EXPECT_TRUE(g_groups.record_mapped) << "the grouped effect did not read its voice's mapped byte";
    for (int v = 0; v < 5; ++v)
        for (int j = 0; j < 3; ++j)
        {
            const auto* f = static_cast<const GroupFx*>(staged.voices[v]->voice->fx[j]);
            const bool grouped = j != 1 && groups[v] != 0 && v != kMetered;
            // Blocks 1 to 3 ran grouped effects through begin_block and the group only.
            EXPECT_EQ(f->processes, grouped ? 1 : 4) << "voice " << v << " effect " << j;
            EXPECT_EQ(f->begins, grouped ? 3 : 0) << "voice " << v << " effect " << j;
        }
}
} // namespace

// ---------------------------------------------------------------------------
// The state-variable filter groups only behind an earlier effect stop, where
// stopping moves no random draw.
// ---------------------------------------------------------------------------

// Noise into a state-variable high-pass, first in the chain.
void noiseIntoFilter(metapatch_patch_t* p)
{
    metapatch_make_empty_patch(p);
    p->bytes[voicetest::osc(0, 0)] = oscType("noise");
    p->bytes[voicetest::general(METAPATCH_GENERAL_MIX_MAIN, 0)] = 110;
    p->bytes[voicetest::fx(0, 0)] = fxType("filter_svf");
    p->bytes[voicetest::fx(0, 3)] = 1; // hp2
    p->bytes[voicetest::fx(0, 4)] = 20;
}

// Noise into a state-variable filter, a chorus after it that draws, the
// arpeggiator on at sixteenths: every block's start and its tail draw.
void noiseThroughFilter(metapatch_patch_t* p)
{
    noiseIntoFilter(p);
    p->bytes[voicetest::fx(1, 0)] = fxType("chorus");
    p->bytes[voicetest::general(METAPATCH_GENERAL_ARP, 1)] = 10;
    p->bytes[voicetest::general(METAPATCH_GENERAL_ARP, 7)] = 1;
}

// The strike into the snare drum (grouped), two state-variable filters behind
// it and a chorus after them.
void snareThroughFilters(metapatch_patch_t* p)
{
    metapatch_make_empty_patch(p);
    p->bytes[voicetest::osc(0, 0)] = oscType("strike");
    p->bytes[voicetest::general(METAPATCH_GENERAL_MIX_MAIN, 0)] = 110;
    p->bytes[voicetest::fx(0, 0)] = fxType("snare_drum");
    for (int j : { 1, 2 })
    {
        p->bytes[voicetest::fx(j, 0)] = fxType("filter_svf");
        p->bytes[voicetest::fx(j, 3)] = 1;
        p->bytes[voicetest::fx(j, 4)] = 29;
    }
    p->bytes[voicetest::fx(3, 0)] = fxType("chorus");
}

// Noise into a state-variable filter with nothing after it that draws, the
// arpeggiator (on or off: a disabled one steps and draws too) at a rate that
// steps every few blocks, and an LFO in the first modulator slot or none.
void noiseThroughLoneFilter(metapatch_patch_t* p, bool arp_on, bool lfo)
{
    noiseIntoFilter(p);
    p->bytes[voicetest::general(METAPATCH_GENERAL_ARP, 1)] = 13; // every 2 ticks: 8 blocks here
    p->bytes[voicetest::general(METAPATCH_GENERAL_ARP, 7)] = arp_on ? 1 : 0;
    p->bytes[voicetest::mod(0, 0)] = lfo ? 1 : 0; // lfo_simple, or none (the empty patch has one)
}

// How often the voices of a staged block stop, and whether it gave the
// one-by-one render's bits with the random table as it comes.
int stagedStops(Side& side, uint32_t block, int voices)
{
    std::vector<synth_voice_frame_t*> waiting;
    int stops = 0;
    for (int v = 0; v < voices; ++v)
    {
        Voice& x = *side.voices[v];
        x.prepare(block, 40 + (uint32_t) v);
        synth_voice_frame_t* frame = &side.frames[v];
        if (synth_voice_render_start(frame, x.voice.get(), &x.input, x.in_l, x.in_r, x.out_l, x.out_r, 0.8f,
                                     side.patch.bytes, false, block, nullptr, nullptr, nullptr, SYNTH_MONITOR_NONE,
                                     true))
            waiting.push_back(frame);
    }
    while (!waiting.empty())
    {
        stops += (int) waiting.size();
        synth_voice_render_groups(waiting.data(), (int) waiting.size());
        std::vector<synth_voice_frame_t*> still;
        for (synth_voice_frame_t* frame : waiting)
            if (synth_voice_render_resume(frame))
                still.push_back(frame);
        waiting = still;
    }
    for (int v = 0; v < voices; ++v)
    {
        side.voices[v]->faded = synth_voice_frame_faded(&side.frames[v]);
        side.voices[v]->finish();
    }
    return stops;
}

// A first filter stops its voices in the blocks where the rest of each
// voice's block draws nothing: not where an arpeggiator step comes in the
// control layer, never with an LFO in the patch. Either way the staged render
// gives the one-by-one bits with the table as it comes.
// Block b of `one` rendered one by one and of `staged` staged, from the same
// random table: the same bits and draws expected; the staged block's stops.
int stagedBlockAsOneByOne(Side& one, Side& staged, const std::vector<int>& active, uint32_t b, int voices)
{
    RandomState random;
    random.save();
    one.render(active, false, b, false, SYNTH_MONITOR_NONE, 40); // lets go as stagedStops does
    const uint64_t index = synth_random_table.read_index.load();
    random.restore();
    const int stops = stagedStops(staged, b, voices);
    EXPECT_EQ(synth_random_table.read_index.load(), index) << "block " << b;
    for (int v : active)
        expectSameVoice(*one.voices[v], *staged.voices[v], "block " + std::to_string(b) + " voice " + std::to_string(v));
    return stops;
}

TEST(VoiceStagedRender, FirstStateVariableFilterStopsWhereTheRestDrawsNothing)
{
    constexpr int kVoices = 6;
    struct Variant
    {
        const char* name;
        bool arp_on, lfo;
    };
    for (const Variant& variant : { Variant{ "arpeggiator off", false, false }, Variant{ "arpeggiator on", true, false },
                                    Variant{ "an LFO", false, true } })
    {
        SCOPED_TRACE(variant.name);
        metapatch_patch_t patch{};
        noiseThroughLoneFilter(&patch, variant.arp_on, variant.lfo);
        Side one(patch, kVoices, -1), staged(patch, kVoices, -1);
        std::vector<int> active;
        for (int v = 0; v < kVoices; ++v)
            active.push_back(v);
        int filter_blocks = 0;
        for (uint32_t b = 0; b < 80; ++b)
        {
            const int stops = stagedBlockAsOneByOne(one, staged, active, b, kVoices);
            if (HasFailure())
                return;
            // A voice stops at most once at the reverb, at the filter too
            // where it may.
            filter_blocks += stops > kVoices ? 1 : 0;
        }
        // Where the voices' arpeggiators step (every eighth block while the
        // keys are held), none stops at the filter.
        if (variant.lfo)
            EXPECT_EQ(filter_blocks, 0);
        else
        {
            EXPECT_GT(filter_blocks, 40);
            EXPECT_LT(filter_blocks, 80);
        }
    }
}

TEST(VoiceStagedRender, StateVariableFilterStopsOnlyWhereNoDrawMoves)
{
    constexpr int kVoices = 6;
    // First in the chain: the voices do not stop there (only at the reverb),
    // so the draws of the noise, the chorus and the arpeggiator stay in the
    // one-by-one order: the same bits with the table as it comes.
    {
        metapatch_patch_t patch{};
        noiseThroughFilter(&patch);
        Side one(patch, kVoices, -1), staged(patch, kVoices, -1);
        std::vector<int> active;
        for (int v = 0; v < kVoices; ++v)
            active.push_back(v);
        for (uint32_t b = 0; b < 60; ++b)
        {
            const int stops = stagedBlockAsOneByOne(one, staged, active, b, kVoices);
            EXPECT_LE(stops, kVoices) << "block " << b << ": a stop besides the reverb's";
            if (HasFailure())
                return;
        }
    }
    // Behind the snare drum's stop both filters stop too (three effect stops
    // a voice, and the reverb's), and each voice gives what it gives alone.
    {
        metapatch_patch_t patch{};
        snareThroughFilters(&patch);
        Side staged(patch, kVoices, -1);
        int most = 0;
        for (uint32_t b = 0; b < 20; ++b)
            most = std::max(most, stagedStops(staged, b, kVoices));
        EXPECT_GE(most, 3 * kVoices);
        const Case cases[] = { { "snare through filters", snareThroughFilters, 2, -1, SYNTH_MONITOR_NONE } };
        expectStagedAsOneByOne(cases, std::size(cases));
    }
}
