#pragma once
// One voice rendered directly from a patch image and a control record, with
// small test modules put in its slots through the voice's factory table.
#include "engine/engine_records.h"
#include "engine/voice_render.h"
#include "patch/catalogue.h"
#include "patch/default_patch.h"
#include "voice_key_lists.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>

namespace voicetest
{
constexpr int N = SYNTH_BLOCK_SIZE;

// Counts of test modules built and destroyed, by kind (osc, fx, mod).
struct ModuleLog
{
    int built[3] = {};
    int destroyed[3] = {};
    int serial = 0;
};
inline ModuleLog g_log;

// Oscillator types of the test factory:
//   1 constant 1.0; 2 constant 1.0 applying its own amplitude; 3 constant 1.0
//   rewriting its level to 0.25; 4 NaN and infinity; others a bounded saw
//   whose rate follows record byte 1 (by the byte rule) and pitch source 1.
struct TestOsc final : synth_dsp_osc
{
    uint8_t type;
    int serial;
    int renders = 0;
    float phase = 0.0f;
    float* scratch = nullptr;
    synth_dsp_osc_context_t last{};

    explicit TestOsc(uint8_t t) : type(t), serial(++g_log.serial) { ++g_log.built[0]; }
    ~TestOsc() override { ++g_log.destroyed[0]; }
    void init(void* s) override
    {
        scratch = static_cast<float*>(s);
        std::memset(scratch, 0, 256 * sizeof(float));
    }
    bool handles_amplitude() override { return type == 2; }
    void render(synth_dsp_osc_context_t* c) override
    {
        ++renders;
        last = *c;
        switch (type)
        {
        case 1:
        case 2:
            for (int i = 0; i < N; ++i)
                c->out[i] = 1.0f;
            break;
        case 3:
            for (int i = 0; i < N; ++i)
                c->out[i] = 1.0f;
            c->level = 0.25f;
            break;
        case 4:
            for (int i = 0; i < N; ++i)
                c->out[i] = (i & 1) ? NAN : INFINITY;
            break;
        default:
        {
            const float rate = 0.001f + synth_dsp_param(c->record, 1, c->slots) * 0.0005f +
                               std::fabs(c->pitches[1]) * 1e-5f;
            for (int i = 0; i < N; ++i)
            {
                phase += rate;
                if (phase >= 1.0f)
                    phase -= 1.0f;
                scratch[(renders * N + i) & 255] = phase;
                c->scratch[i & 3][i] = phase; // work buffers are the oscillator's to write
                c->out[i] = 2.0f * phase - 1.0f + 0.1f * c->input_left[i];
            }
            break;
        }
        }
    }
};

// Effect of the test factory: a leaky integrator on each bus (state kept in
// the object), or with `mark` set, main = 2 and aux = 3. Each remembers the
// mono input it was given; with g_fx_write_mono nonzero it then overwrites
// the mono input with g_fx_write_mono + i.
inline bool g_fx_mark = false;
inline float g_fx_write_mono = 0.0f;
struct TestFx final : synth_dsp_fx
{
    uint8_t type;
    int serial;
    int processes = 0;
    float state[2] = {};
    float* scratch = nullptr;
    synth_dsp_fx_context_t last{};
    float mono_seen[N] = {};

    explicit TestFx(uint8_t t) : type(t), serial(++g_log.serial) { ++g_log.built[1]; }
    ~TestFx() override { ++g_log.destroyed[1]; }
    void init(void* s) override
    {
        scratch = static_cast<float*>(s);
        std::memset(scratch, 0, 1024 * sizeof(float));
    }
    void process(synth_dsp_fx_context_t* c) override
    {
        ++processes;
        last = *c;
        for (int i = 0; i < N; ++i)
            mono_seen[i] = c->input_mono[i];
        if (g_fx_write_mono != 0.0f)
            for (int i = 0; i < N; ++i)
                c->input_mono[i] = g_fx_write_mono + (float) i;
        if (g_fx_mark)
        {
            for (int i = 0; i < N; ++i)
            {
                c->main[i] = 2.0f;
                c->aux[i] = 3.0f;
            }
            return;
        }
        const float k = synth_dsp_unipolar(synth_dsp_param(c->record, 2, c->slots)) * 0.5f;
        for (int i = 0; i < N; ++i)
        {
            c->scratch[i] = c->main[i];
            state[0] = state[0] * k + c->main[i] * (1.0f - k);
            state[1] = state[1] * k + c->aux[i] * (1.0f - k);
            scratch[(processes * N + i) & 1023] = state[0];
            c->main[i] = state[0];
            c->scratch2[1][i] = state[1];
            c->aux[i] = state[1] + c->input_mono[i] * 0.1f;
        }
        synth_dsp_fire_trigger_output(c->triggers, (uint8_t) (c->record[3] % 8));
    }
};

// Modulator of the test factory: out = unipolar(byte 1 by the byte rule),
// or NaN for type 46; fires trigger output byte 2 every fourth call, writes
// gate output byte 3 (open on even calls) and remembers the value source that
// byte 5 names as it saw it.
struct TestMod final : synth_dsp_mod
{
    uint8_t type;
    int serial;
    int processes = 0;
    float seen = 0.0f;
    synth_dsp_mod_context_t last{};

    explicit TestMod(uint8_t t) : type(t), serial(++g_log.serial) { ++g_log.built[2]; }
    ~TestMod() override { ++g_log.destroyed[2]; }
    void process(synth_dsp_mod_context_t* c) override
    {
        ++processes;
        last = *c;
        seen = synth_dsp_read_source(c->sources, c->record[5]);
        const float* audio = synth_dsp_read_audio(c->audio, c->record[4] % 8);
        c->out = type == 46 ? NAN : synth_dsp_unipolar(synth_dsp_param(c->record, 1, c->slots)) + audio[7] * 0.0f;
        if (processes % 4 == 1)
            synth_dsp_fire_trigger_output(c->triggers, c->record[2]);
        synth_dsp_write_gate_output(c->gates, c->record[3], processes % 2 == 0);
    }
};

static_assert(sizeof(TestOsc) <= SYNTH_OSC_OBJECT_BYTES);
static_assert(sizeof(TestFx) <= SYNTH_FX_OBJECT_BYTES);
static_assert(sizeof(TestMod) <= SYNTH_MOD_OBJECT_BYTES);

inline synth_dsp_osc* create_osc(uint8_t type, void* slot, void* scratch)
{
    if (type == 0 || type >= METAPATCH_OSC_REPLICANT)
        return nullptr; // the replicant has no class of its own
    synth_dsp_osc* o = new (slot) TestOsc(type);
    o->init(scratch);
    return o;
}
inline synth_dsp_fx* create_fx(uint8_t type, void* slot, void* scratch)
{
    if (type == 0 || type >= METAPATCH_FX_TYPE_COUNT)
        return nullptr;
    synth_dsp_fx* f = new (slot) TestFx(type);
    f->init(scratch);
    return f;
}
inline synth_dsp_mod* create_mod(uint8_t type, void* slot, void* scratch)
{
    if (type == 0 || type >= METAPATCH_MOD_TYPE_COUNT)
        return nullptr;
    synth_dsp_mod* m = new (slot) TestMod(type);
    m->init(scratch);
    return m;
}
inline const synth_voice_factories_t test_factories = { create_osc, create_fx, create_mod };

// Patch offsets.
constexpr int kGeneral = 16;
inline int general(int slot, int param) { return slot * kGeneral + param; }
inline int osc(int k, int param) { return 128 + k * 20 + param; }
inline int fx(int j, int param) { return 188 + j * 20 + param; }
inline int mod(int i, int param) { return 288 + i * 20 + param; }
inline int mapping(int m, int byte) { return 608 + m * 11 + byte; }

// Index in a type's destination list of entry `entry` (-1 when absent).
inline int destination_index(const metapatch_module_type_t* t, uint8_t entry)
{
    for (uint64_t p = 0; p < t->destination_count; ++p)
        if (t->destinations[p] == entry)
            return (int) p;
    return -1;
}

struct VoiceRig
{
    std::unique_ptr<synth_voice_t> voice = std::make_unique<synth_voice_t>();
    std::unique_ptr<synth_voice_scratch_t> pool = std::make_unique<synth_voice_scratch_t>();
    metapatch_patch_t patch{};
    uint8_t keys[6 * SYNTH_KEY_LIST_SIZE] = {};
    synth_voice_input_t input{};
    alignas(16) float in_l[N] = {}, in_r[N] = {};
    alignas(16) float out_l[N] = {}, out_r[N] = {};
    float meter_state[SYNTH_SIGNAL_LEVELS] = {};
    float signal_levels[SYNTH_SIGNAL_LEVELS] = {};
    float mapping_levels[SYNTH_MOD_SLOT_COUNT] = {};
    uint32_t block = 0;
    float gain = 1.0f;
    uint8_t monitor = SYNTH_MONITOR_NONE;
    bool fading = false;
    bool metering = false;
    const uint8_t* tuning_note = nullptr;
    const uint16_t* tuning_fraction = nullptr;

    // A patch of catalogue defaults, no modules, no mappings, reverb bypassed.
    explicit VoiceRig(bool test_modules = true)
    {
        synth_voice_init(voice.get(), pool.get());
        if (test_modules)
            voice->factories = &test_factories;
        metapatch_init_defaults(&patch);
        patch.bytes[general(METAPATCH_GENERAL_REVERB, 0)] = 1;
        norva::test::pointKeyLists(input, keys);
        input.key = 60;
    }
    ~VoiceRig() { synth_voice_destroy_modules(voice.get()); }

    uint8_t& at(int offset) { return patch.bytes[offset]; }

    void setMapping(int m, uint8_t source, uint8_t dest_code, uint8_t dest_index, uint8_t amount = 127,
                    uint8_t min = 0, uint8_t max = 127, uint8_t curve = 64, uint8_t smoothing = 0,
                    uint8_t scale = 127, uint8_t sidechain = 0, uint8_t sidechain_amount = 64)
    {
        const uint8_t bytes[11] = { source, dest_code, dest_index, amount, min, max, curve, smoothing, scale, sidechain,
                                    sidechain_amount };
        std::memcpy(&patch.bytes[mapping(m, 0)], bytes, sizeof bytes);
    }

    // Keys held, in arrival order, all at velocity `velocity`.
    void hold(std::initializer_list<int> notes, uint8_t velocity = 100)
    {
        int n = 0;
        for (int note : notes)
        {
            input.held_notes[n] = (uint8_t) note;
            input.held_velocities[n] = velocity;
            input.key = (uint8_t) note;
            ++n;
        }
        input.held_count = (uint8_t) n;
        input.velocity = n ? velocity / 127.0f : input.velocity;
    }

    bool render()
    {
        voice->signal_levels = metering ? signal_levels : nullptr;
        voice->mapping_levels = metering ? mapping_levels : nullptr;
        const bool r = synth_voice_render(voice.get(), &input, in_l, in_r, out_l, out_r, gain, patch.bytes, fading,
                                          block, tuning_note, tuning_fraction, metering ? meter_state : nullptr,
                                          monitor);
        voice->signal_levels = nullptr;
        voice->mapping_levels = nullptr;
        ++block;
        input.new_note = 0;
        input.transport_restart = 0;
        return r;
    }
    void run(int blocks)
    {
        for (int b = 0; b < blocks; ++b)
            render();
    }

    TestOsc* oscObject(int k) { return static_cast<TestOsc*>(voice->osc[k]); }
    TestFx* fxObject(int j) { return static_cast<TestFx*>(voice->fx[j]); }
    TestMod* modObject(int i) { return static_cast<TestMod*>(voice->mod[i]); }
};
} // namespace voicetest
