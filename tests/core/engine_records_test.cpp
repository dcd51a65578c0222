// Engine and voice records, their set-up and reset, and the DSP contract's
// parameter byte rule and shared arrays.
#include "engine/engine_records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

namespace
{
synth_engine_t* sharedEngine()
{
    static std::unique_ptr<synth_engine_t> e(new synth_engine_t);
    return e.get();
}

bool allBytes(const void* p, size_t n, uint8_t value)
{
    const uint8_t* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i] != value)
            return false;
    return true;
}

// A built or reset voice: an idle velocity envelope over the voice's own table.
void expectIdleEnvelope(const synth_voice_t& v)
{
    const synth_dsp_envelope_state_t& s = v.velocity_envelope_state;
    EXPECT_EQ(s.table, &v.velocity_envelope_table);
    EXPECT_EQ(s.index, 0u);
    EXPECT_EQ(s.start_level, synth_dsp_envelope_level_none);
    EXPECT_EQ(s.target_level, synth_dsp_envelope_level_none);
    EXPECT_EQ(s.output, 0.0f);
    EXPECT_EQ(s.phase, 0.0f);
    EXPECT_EQ(s.gate, 0);
    EXPECT_EQ(s.done, 0);
}

// The general reverb's start values over the voice's ring.
void expectReverbStart(const synth_voice_t& v)
{
    const synth_dsp_reverb_state_t& r = v.reverb_state;
    EXPECT_EQ(r.write_index, 0);
    EXPECT_EQ(r.ring, v.reverb_ring);
    EXPECT_EQ(r.lfo1.s0, 0.49999911f);
    EXPECT_EQ(r.lfo1.s1, 0.5f);
    EXPECT_EQ(r.lfo1.k, 1.9999964f);
    EXPECT_EQ(r.lfo2.s0, 0.49999967f);
    EXPECT_EQ(r.lfo2.k, 1.9999987f);
    EXPECT_EQ(r.diffusion, 0.0f);
    EXPECT_EQ(r.damping, 0.0f);
    EXPECT_EQ(r.feedback, 0.0f);
    EXPECT_EQ(r.lowpass, 0.0f);
}
} // namespace

TEST(EngineRecords, EngineInitCarvesDisjointSharesInSlotOrder)
{
    synth_engine_t* e = sharedEngine();
    std::memset(static_cast<void*>(e), 0xA5, sizeof *e);
    synth_engine_init(e, nullptr);

    // Every share, in pool order, with its size.
    struct Share
    {
        const uint8_t* p;
        size_t size;
    };
    std::vector<Share> shares;
    for (int v = 0; v < SYNTH_VOICE_COUNT; ++v)
    {
        const synth_voice_t& voice = e->voices[v];
        for (void* p : voice.osc_scratch)
            shares.push_back({ static_cast<uint8_t*>(p), SYNTH_OSC_SCRATCH_BYTES });
        for (void* p : voice.fx_scratch)
            shares.push_back({ static_cast<uint8_t*>(p), SYNTH_FX_SCRATCH_BYTES });
        for (void* p : voice.mod_scratch)
            shares.push_back({ static_cast<uint8_t*>(p), SYNTH_MOD_SCRATCH_BYTES });
        shares.push_back({ reinterpret_cast<uint8_t*>(voice.reverb_ring), SYNTH_REVERB_RING_BYTES });
    }
    const uint8_t* pool = reinterpret_cast<const uint8_t*>(e->scratch_pool);
    const uint8_t* expected = pool;
    for (const Share& s : shares)
    {
        ASSERT_EQ(s.p, expected) << "shares follow each other without gap or overlap";
        EXPECT_EQ(reinterpret_cast<uintptr_t>(s.p) % 64, 0u);
        expected += s.size;
    }
    EXPECT_EQ(expected, pool + sizeof e->scratch_pool);
    EXPECT_TRUE(allBytes(e->scratch_pool, sizeof e->scratch_pool, 0)) << "the pool starts cleared";
}

TEST(EngineRecords, EngineInitDefaults)
{
    synth_engine_t* e = sharedEngine();
    std::memset(static_cast<void*>(e), 0x5A, sizeof *e);
    const synth_midi_mapping_t mapping = synth_midi_mapping_default;
    synth_engine_init(e, &mapping);

    EXPECT_EQ(e->program_change_callback, nullptr);
    EXPECT_EQ(e->poly_mode_callback, nullptr);
    EXPECT_EQ(e->tuning_note, synth_tuning_default_table.note);
    EXPECT_EQ(e->tuning_fraction, synth_tuning_default_table.fraction);
    EXPECT_EQ(e->midi_mode, SYNTH_POLY_MODE_POLY);
    EXPECT_FLOAT_EQ(synth_engine_gain(e), 1.0f);
    EXPECT_EQ(e->sysex_device_id, 127);
    EXPECT_EQ(e->midi_selected_mode, SYNTH_POLY_MODE_NONE);
    EXPECT_EQ(e->tempo_word, 120u);
    EXPECT_EQ(e->polyphony, 16u);
    EXPECT_EQ(e->monitor_point, SYNTH_MONITOR_NONE);
    EXPECT_EQ(e->midi_mapping, &mapping);
    EXPECT_EQ(e->rpn_number[0], 0xFF);
    EXPECT_EQ(e->rpn_number[1], 0xFF);
    EXPECT_EQ(e->rpn_data, 0xFF);
    EXPECT_EQ(e->polyphony_in_use, 0u);
    EXPECT_EQ(e->last_applied_mode, SYNTH_POLY_MODE_NONE);
    EXPECT_EQ(e->previous_clock_time, -1.0);
    EXPECT_EQ(e->tick_period, 208333u);
    EXPECT_EQ(e->voice_active[0], 1);
    EXPECT_TRUE(allBytes(e->live_patch, sizeof e->live_patch, 0));
    EXPECT_TRUE(allBytes(e->sysex_buffer, sizeof e->sysex_buffer, 0));
    for (int v = 0; v < SYNTH_VOICE_COUNT; ++v)
    {
        const synth_voice_input_t& in = e->voice_inputs[v];
        const uint8_t* k = e->key_storage[v];
        EXPECT_EQ(in.held_notes, k);
        EXPECT_EQ(in.held_velocities, k + 32);
        EXPECT_EQ(in.latched_notes, k + 64);
        EXPECT_EQ(in.latched_velocities, k + 96);
        EXPECT_EQ(in.chord_notes, k + 128);
        EXPECT_EQ(in.chord_velocities, k + 160);
        EXPECT_EQ(e->note_states[v].input, &in);
        EXPECT_EQ(e->note_states[v].expression_timeout_mode, 3);
        EXPECT_EQ(e->voice_notes[v], -1);
        EXPECT_EQ(e->voice_channels[v], 0xFF);
        EXPECT_EQ(e->voice_active[v], v == 0 ? 1 : 0);
        EXPECT_EQ(e->voice_sounding[v], 0);
        EXPECT_EQ(e->last_loud_times[v], 0u);
    }
    // Without a mapping the interpreter reads the default one.
    synth_engine_init(e, nullptr);
    EXPECT_EQ(e->midi_mapping->volumeCC, 7);
}

TEST(EngineRecords, VoiceInitBuildsAnEmptyVoice)
{
    synth_engine_t* e = sharedEngine();
    synth_engine_init(e, nullptr);
    const synth_voice_t& v = e->voices[5];
    for (int i = 0; i < SYNTH_OSC_SLOTS; ++i)
        EXPECT_EQ(v.osc[i], nullptr);
    for (int i = 0; i < SYNTH_FX_SLOTS; ++i)
        EXPECT_EQ(v.fx[i], nullptr);
    for (int i = 0; i < SYNTH_MOD_SLOTS; ++i)
        EXPECT_EQ(v.mod[i], nullptr);
    EXPECT_TRUE(allBytes(v.osc_types, 3, 0));
    EXPECT_TRUE(allBytes(v.mod_types, 16, 0));
    for (uint16_t o : v.report_offsets)
        EXPECT_EQ(o, SYNTH_REPORT_NONE);
    EXPECT_EQ(v.mapping_levels, nullptr);
    EXPECT_EQ(v.signal_levels, nullptr);
    EXPECT_EQ(v.note_history[0], 64);
    EXPECT_EQ(v.note_history[2], 64);
    EXPECT_EQ(v.sync_pending, 1);
    EXPECT_TRUE(allBytes(v.osc_gate_memory, 3, 0));
    EXPECT_EQ(v.unrendered, 1) << "no render yet: its next render is its start";
    EXPECT_EQ(v.gate_delay.delay, 16u);
    EXPECT_EQ(v.fade_gain, 0.0f);
    EXPECT_EQ(v.fade_counter, 0u);
    EXPECT_EQ(v.reverb_ring, reinterpret_cast<const float*>(e->scratch_pool[5].reverb_ring));
    EXPECT_EQ(v.factories, nullptr);
    expectIdleEnvelope(v);
    expectReverbStart(v);
    // The velocity envelope's three segments: 0 -> attack level -> sustain, released to 0.
    const synth_dsp_envelope_table_t& t = v.velocity_envelope_table;
    EXPECT_EQ(t.segment_count, 3u);
    EXPECT_EQ(t.segments[0].level, 0.0f);
    EXPECT_EQ(t.segments[1].level, 1.0f);
    EXPECT_EQ(t.segments[2].level, 0.0f);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(t.segments[i].time, 0.0f);
        EXPECT_EQ(t.segments[i].shape, 0.5f);
    }
    EXPECT_EQ(t.final_level, 0.0f);
    EXPECT_EQ(t.sustain_index, 2u);
    EXPECT_EQ(t.loop_end, 0u);
    EXPECT_EQ(t.restart_from_level, 0);
}

// Every field of the voice set to a mark, then reset: the fields a patch swap
// clears read 0 (or their built value), the rest keep the mark.
TEST(EngineRecords, VoiceResetClearsExactlyTheRunningState)
{
    auto voice = std::make_unique<synth_voice_t>();
    auto scratch = std::make_unique<synth_voice_scratch_t>();
    synth_voice_init(voice.get(), scratch.get());
    synth_voice_t& v = *voice;
    float levels[32];
    synth_dsp_osc* marker_obj = reinterpret_cast<synth_dsp_osc*>(v.osc_memory[1]);

    auto mark = [&] {
        std::memset(v.report_offsets, 0x11, sizeof v.report_offsets);
        std::memset(v.report_values, 0x12, sizeof v.report_values);
        v.mapping_levels = levels;
        v.signal_levels = levels;
        for (float& s : v.sources)
            s = 0.5f;
        for (float& c : v.cc_outs)
            c = 0.25f;
        for (uint32_t& t : v.trigger_times)
            t = 99;
        std::memset(v.gates, 1, sizeof v.gates);
        v.gate_flag = 1;
        v.last_block = 1234;
        std::memset(v.osc_memory, 0x33, sizeof v.osc_memory);
        v.osc[1] = marker_obj;
        std::memset(v.osc_types, 7, 3);
        std::memset(v.osc_type_bytes, 7, 3);
        std::memset(v.fx_types, 7, 5);
        std::memset(v.mod_types, 7, 16);
        for (auto& g : v.osc_gain_smoothers)
            g[0] = g[1] = g[2] = 0.5f;
        v.input_gain_smoothers[0] = v.input_gain_smoothers[1] = 0.5f;
        std::memset(static_cast<void*>(&v.velocity_envelope_table), 0x44, sizeof v.velocity_envelope_table);
        std::memset(static_cast<void*>(&v.velocity_envelope_state), 0x45, sizeof v.velocity_envelope_state);
        std::memset(static_cast<void*>(&v.reverb_state), 0x46, sizeof v.reverb_state);
        v.reverb_ring[100] = 1.0f;
        for (synth_ramp_t& r : v.mapping_smoothers)
            r = { 1.0f, 0.5f, 3, 0.1f, 2.0f };
        for (float& p : v.pitches)
            p = 60.0f;
        std::memset(v.triggers, 1, sizeof v.triggers);
        std::memset(v.osc_gate_memory, 1, 3);
        v.arp = { 3, 4, 5, 60, 100, 1, 1, 1, 1 };
        v.smoothed_bend = 0.5f;
        v.smoothed_bend_semitones = 1.5f;
        v.reverb_send_smoothers[0] = v.reverb_send_smoothers[2] = 0.5f;
        v.dry_wet_smoothers[0] = v.dry_wet_smoothers[1] = 0.5f;
        v.output_gain = v.fade_gain = 0.5f;
        v.bus_level_smoothers[0] = v.bus_level_smoothers[1] = 0.5f;
        v.pan[0] = v.pan[1] = 0.5f;
        v.gate_delay = { 16, 5, 1, 1 };
        v.glide = { { 1.0f, 0.5f, 3, 0.1f, 2.0f }, 61.0f, 0.9f };
        v.held_velocity = 0.5f;
        for (uint32_t& s : v.sync_times)
            s = 77;
        v.clock_position = 500;
        v.sync_base = 400;
        v.fade_counter = 20;
        v.note_history[0] = v.note_history[1] = v.note_history[2] = 70;
        v.previous_gates[0] = v.previous_gates[1] = 1;
        v.sync_pending = 0;
        v.unrendered = 0;
    };
    mark();
    synth_voice_reset(&v);

    // Cleared.
    for (float s : v.sources)
        EXPECT_EQ(s, 0.0f);
    EXPECT_TRUE(allBytes(v.gates, sizeof v.gates, 0));
    EXPECT_TRUE(allBytes(v.triggers, sizeof v.triggers, 0));
    EXPECT_TRUE(allBytes(v.osc_gate_memory, 3, 0));
    EXPECT_EQ(v.unrendered, 1) << "no render since the reset: its next render is its start";
    EXPECT_TRUE(allBytes(&v.arp, sizeof v.arp, 0));
    EXPECT_TRUE(allBytes(v.osc_types, 3, 0) && allBytes(v.fx_types, 5, 0) && allBytes(v.mod_types, 16, 0));
    EXPECT_TRUE(allBytes(v.osc_gain_smoothers, sizeof v.osc_gain_smoothers, 0));
    EXPECT_TRUE(allBytes(v.input_gain_smoothers, sizeof v.input_gain_smoothers, 0));
    expectIdleEnvelope(v);
    expectReverbStart(v);
    EXPECT_EQ(v.reverb_ring[100], 0.0f) << "the reverb ring is cleared";
    EXPECT_TRUE(allBytes(v.reverb_send_smoothers, sizeof v.reverb_send_smoothers, 0));
    EXPECT_EQ(v.output_gain, 0.0f);
    EXPECT_EQ(v.fade_gain, 0.0f);
    EXPECT_TRUE(allBytes(v.bus_level_smoothers, sizeof v.bus_level_smoothers, 0));
    EXPECT_EQ(v.smoothed_bend, 0.0f);
    // Nothing of the last sound's pitch, bend, glide or clock.
    EXPECT_TRUE(allBytes(v.pitches, sizeof v.pitches, 0));
    EXPECT_EQ(v.smoothed_bend_semitones, 0.0f);
    EXPECT_TRUE(std::isnan(v.glide.pitch) && std::isnan(v.glide.ramp.current)) << "the glide starts at its target";
    EXPECT_EQ(v.glide.ramp.steps, 0u);
    EXPECT_EQ(v.clock_position, 0u);
    EXPECT_EQ(v.sync_base, 0u);
    EXPECT_EQ(v.gate_delay.delay, 16u);
    EXPECT_EQ(v.gate_delay.counter, 0u);
    EXPECT_EQ(v.gate_delay.previous_gate, 0);
    EXPECT_EQ(v.gate_delay.delayed_gate, 0);
    EXPECT_EQ(v.held_velocity, 0.0f);
    EXPECT_TRUE(allBytes(v.sync_times, sizeof v.sync_times, 0));
    EXPECT_TRUE(allBytes(v.previous_gates, 2, 0));
    EXPECT_EQ(v.note_history[0], 64);
    EXPECT_EQ(v.note_history[1], 64);
    EXPECT_EQ(v.note_history[2], 64);
    EXPECT_EQ(v.sync_pending, 1);

    // Kept.
    EXPECT_TRUE(allBytes(v.report_offsets, sizeof v.report_offsets, 0x11));
    EXPECT_TRUE(allBytes(v.report_values, sizeof v.report_values, 0x12));
    EXPECT_EQ(v.mapping_levels, levels);
    EXPECT_EQ(v.signal_levels, levels);
    EXPECT_EQ(v.cc_outs[3], 0.25f);
    EXPECT_EQ(v.trigger_times[25], 99u);
    EXPECT_EQ(v.last_block, 1234u);
    EXPECT_TRUE(allBytes(v.osc_memory, sizeof v.osc_memory, 0x33));
    EXPECT_EQ(v.osc[1], marker_obj) << "objects stay until the rebuild replaces them";
    EXPECT_EQ(v.osc_scratch[2], scratch->osc[2]);
    EXPECT_TRUE(allBytes(&v.velocity_envelope_table, sizeof v.velocity_envelope_table, 0x44));
    EXPECT_EQ(v.mapping_smoothers[31].steps, 3u);
    EXPECT_EQ(v.mapping_smoothers[0].current, 1.0f);
    EXPECT_EQ(v.dry_wet_smoothers[1], 0.5f);
    EXPECT_EQ(v.pan[0], 0.5f);
    EXPECT_EQ(v.fade_counter, 20u);
}

TEST(EngineRecords, FeedbackImageIsTheVoiceHead)
{
    synth_voice_t v{};
    v.last_block = 0xDEADBEEF;
    v.sources[45] = 1.0f;
    uint8_t image[SYNTH_FEEDBACK_BYTES];
    std::memcpy(image, &v, sizeof image);
    float source45;
    std::memcpy(&source45, image + (28 + 45) * sizeof(float), sizeof source45);
    EXPECT_EQ(source45, 1.0f);
    uint32_t render_time;
    std::memcpy(&render_time, image + 432, sizeof render_time);
    EXPECT_EQ(render_time, 0xDEADBEEFu);
}

TEST(DspContract, ParameterByteRule)
{
    synth_mod_slots_t slots{};
    slots.value[5] = 130.0f;
    slots.value[6] = -3.0f;
    slots.value[7] = 64.5f;
    slots.value[8] = std::numeric_limits<float>::quiet_NaN();
    slots.value[9] = std::numeric_limits<float>::infinity();
    slots.value[31] = 12.0f;
    struct Case
    {
        uint8_t byte;
        float value;
    };
    const Case cases[] = {
        { 0, 0.0f },      { 100, 100.0f }, { 127, 127.0f }, { 0x85, 127.0f }, { 0x86, 0.0f },  { 0x87, 64.5f },
        { 0x88, 0.0f },   { 0x89, 127.0f }, { 0x9F, 12.0f }, { 0xA0, 0.0f },   { 0xFF, 0.0f },
    };
    for (const Case& c : cases)
        EXPECT_EQ(synth_dsp_param_byte(c.byte, &slots), c.value) << "byte " << (int) c.byte;
    EXPECT_EQ(synth_dsp_param_byte(0x85, nullptr), 0.0f);
    const uint8_t record[3] = { 4, 0x87, 20 };
    EXPECT_EQ(synth_dsp_param(record, 1, &slots), 64.5f);
}

TEST(DspContract, Readings)
{
    EXPECT_EQ(synth_dsp_unipolar(127.0f), 1.0f);
    EXPECT_EQ(synth_dsp_unipolar(126.0f), 0.984375f);
    EXPECT_EQ(synth_dsp_unipolar(64.5f), 64.5f / 128.0f);
    EXPECT_EQ(synth_dsp_bipolar(0.0f), -1.0f);
    EXPECT_EQ(synth_dsp_bipolar(64.0f), 0.0f);
    EXPECT_EQ(synth_dsp_bipolar(126.0f), 0.96875f);
    EXPECT_EQ(synth_dsp_bipolar(127.0f), 1.0f);
}

TEST(DspContract, IndexConversionIsNanSafe)
{
    EXPECT_EQ(synth_dsp_index(std::numeric_limits<float>::quiet_NaN(), 63), 0);
    EXPECT_EQ(synth_dsp_index(-std::numeric_limits<float>::infinity(), 63), 0);
    EXPECT_EQ(synth_dsp_index(std::numeric_limits<float>::infinity(), 63), 63);
    EXPECT_EQ(synth_dsp_index(1e30f, 63), 63);
    EXPECT_EQ(synth_dsp_index(62.9f, 63), 62);
    EXPECT_EQ(synth_dsp_index(-0.5f, 63), 0);
}

TEST(DspContract, TriggerAndGateChannels)
{
    uint8_t triggers[SYNTH_TRIGGER_COUNT] = {};
    uint8_t gates[SYNTH_GATE_COUNT] = {};
    synth_dsp_fire_trigger_output(triggers, 5);
    EXPECT_EQ(triggers[SYNTH_TRIGGER_ARP_STEP], 1);
    synth_dsp_fire_trigger_output(triggers, 1);
    EXPECT_EQ(triggers[SYNTH_TRIGGER_CHANNEL_1], 1);
    synth_dsp_fire_trigger_output(triggers, 6);
    EXPECT_EQ(triggers[SYNTH_TRIGGER_SYNC_RESET], 1);
    synth_dsp_fire_trigger_output(triggers, 0);
    synth_dsp_fire_trigger_output(triggers, 7);
    synth_dsp_fire_trigger_output(triggers, 255);
    int fired = 0;
    for (uint8_t t : triggers)
        fired += t;
    EXPECT_EQ(fired, 3);

    synth_dsp_write_gate_output(gates, 2, true);
    EXPECT_EQ(gates[8], 1);
    synth_dsp_write_gate_output(gates, 2, false);
    EXPECT_EQ(gates[8], 0);
    synth_dsp_write_gate_output(gates, 5, true);
    synth_dsp_write_gate_output(gates, 0, true);
    EXPECT_TRUE(allBytes(gates, sizeof gates, 0));

    triggers[25] = 1;
    EXPECT_TRUE(synth_dsp_read_trigger(triggers, 25));
    EXPECT_FALSE(synth_dsp_read_trigger(triggers, 26));
    gates[10] = 1;
    EXPECT_TRUE(synth_dsp_read_gate(gates, 10));
    EXPECT_FALSE(synth_dsp_read_gate(gates, 11));
    float pitches[SYNTH_PITCH_COUNT] = { 64.0f, 60.0f };
    EXPECT_EQ(synth_dsp_read_pitch(pitches, 1), 60.0f);
    EXPECT_EQ(synth_dsp_read_pitch(pitches, 10), 64.0f);
    float sources[SYNTH_SOURCE_COUNT] = {};
    sources[46] = 0.5f;
    EXPECT_EQ(synth_dsp_read_source(sources, 46), 0.5f);
    EXPECT_EQ(synth_dsp_read_source(sources, 47), 0.0f);
}

namespace
{
// A test module: counts its calls, remembers its scratch.
struct CountingOsc final : synth_dsp_osc
{
    int* destroyed;
    void* scratch = nullptr;
    int renders = 0;
    explicit CountingOsc(int* d) : destroyed(d) {}
    ~CountingOsc() override { ++*destroyed; }
    void init(void* s) override { scratch = s; }
    void render(synth_dsp_osc_context_t* c) override
    {
        ++renders;
        for (int i = 0; i < SYNTH_BLOCK_SIZE; ++i)
            c->out[i] = c->level;
    }
};

struct PlainFx final : synth_dsp_fx
{
    void process(synth_dsp_fx_context_t* c) override { c->main[0] += 1.0f; }
};
} // namespace

TEST(DspContract, ObjectsLiveInTheirSlots)
{
    static_assert(sizeof(CountingOsc) <= SYNTH_OSC_OBJECT_BYTES);
    auto voice = std::make_unique<synth_voice_t>();
    auto scratch = std::make_unique<synth_voice_scratch_t>();
    synth_voice_init(voice.get(), scratch.get());
    int destroyed = 0;
    synth_dsp_osc* osc = new (voice->osc_memory[2]) CountingOsc(&destroyed);
    osc->init(voice->osc_scratch[2]);
    EXPECT_FALSE(osc->handles_amplitude());
    float out[SYNTH_BLOCK_SIZE];
    synth_dsp_osc_context_t c{};
    c.out = out;
    c.level = 0.5f;
    osc->render(&c);
    EXPECT_EQ(out[47], 0.5f);
    EXPECT_EQ(static_cast<CountingOsc*>(osc)->scratch, scratch->osc[2]);
    osc->~synth_dsp_osc();
    EXPECT_EQ(destroyed, 1);

    synth_dsp_fx* fx = new (voice->fx_memory[4]) PlainFx;
    fx->init(voice->fx_scratch[4]); // the default init does nothing
    float main[SYNTH_BLOCK_SIZE] = {};
    synth_dsp_fx_context_t fc{};
    fc.main = main;
    fx->process(&fc);
    EXPECT_EQ(main[0], 1.0f);
    fx->~synth_dsp_fx();
}
