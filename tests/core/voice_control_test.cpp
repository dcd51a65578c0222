// The voice control layer: clock divisions, gate delay, note events, glide,
// bend, tuning, velocity envelope, controls and chords, macros with morph and
// the modulators.
#include "engine/matrix.h"
#include "base/tables.h"
#include "voice_fixture.h"

#include <cmath>
#include <limits>

using namespace voicetest;

namespace
{
int settings(int p) { return general(METAPATCH_GENERAL_PATCH, p); }
int velenv(int p) { return general(METAPATCH_GENERAL_VELOCITY_ENVELOPE, p); }
int macros(int p) { return general(METAPATCH_GENERAL_MACROS, p); }
int macros2(int p) { return general(METAPATCH_GENERAL_MACROS2, p); }

void release(VoiceRig& rig) { rig.input.held_count = 0; }
} // namespace

TEST(VoiceClock, DivisionsFireFromTheSyncBase)
{
    VoiceRig rig;
    rig.at(mod(0, 0)) = 3; // reports the clock position it was given
    int fired_quarter = 0, fired_32t = 0;
    for (uint32_t t = 100; t < 100 + 96; ++t)
    {
        rig.input.clock_ticks = t;
        rig.render();
        EXPECT_EQ(rig.voice->clock_position, t - 100) << "ticks since the first block";
        EXPECT_EQ(rig.modObject(0)->last.clock_ticks, t - 100);
        fired_quarter += rig.voice->triggers[SYNTH_TRIGGER_SYNC_1 + 6];
        fired_32t += rig.voice->triggers[SYNTH_TRIGGER_SYNC_1 + 13];
        if (t == 100)
        {
            EXPECT_EQ(rig.voice->triggers[SYNTH_TRIGGER_SYNC_1 + 13], 0) << "nothing fires at the sync base";
        }
        if (t == 124)
        {
            EXPECT_EQ(rig.voice->triggers[SYNTH_TRIGGER_SYNC_1 + 6], 1) << "1/4 after 24 ticks";
        }
    }
    EXPECT_EQ(fired_quarter, 3);
    EXPECT_EQ(fired_32t, 47);
    EXPECT_EQ(rig.voice->trigger_times[SYNTH_TRIGGER_SYNC_1 + 13], 94u) << "the block of the last firing";

    // A transport restart takes a new base.
    rig.input.clock_ticks = 500;
    rig.input.transport_restart = 1;
    rig.render();
    EXPECT_EQ(rig.voice->clock_position, 0u);
    EXPECT_EQ(rig.voice->sync_base, 500u);

    // So does a sync reset fired by a modulator (trigger output 6), one block later.
    rig.at(mod(0, 2)) = 6;
    uint32_t t = 510;
    do
    {
        rig.input.clock_ticks = t++;
        rig.render();
    } while (rig.voice->triggers[SYNTH_TRIGGER_SYNC_RESET] == 0 && t < 520);
    ASSERT_EQ(rig.voice->triggers[SYNTH_TRIGGER_SYNC_RESET], 1);
    EXPECT_EQ(rig.voice->clock_position, t - 1 - 500);
    rig.input.clock_ticks = t;
    rig.render();
    EXPECT_EQ(rig.voice->sync_base, t);
    EXPECT_EQ(rig.voice->clock_position, 0u);
}

TEST(VoiceGate, ExpressionDelaysTheGateBySixteenBlocks)
{
    VoiceRig rig;
    rig.input.expression_active = 1;
    rig.input.expression = 0.5f;
    rig.render();
    rig.hold({ 60 });
    for (int b = 0; b < 16; ++b)
    {
        rig.render();
        EXPECT_EQ(rig.voice->gates[SYNTH_GATE_CONTROLLER], 0) << "block " << b;
        EXPECT_EQ(rig.voice->gate_flag, 0);
    }
    rig.render();
    EXPECT_EQ(rig.voice->gates[SYNTH_GATE_CONTROLLER], 1) << "the sixteenth block after the gate opened";
    EXPECT_EQ(rig.voice->gate_flag, 1);
    EXPECT_EQ(rig.voice->triggers[SYNTH_TRIGGER_LEGATO], 1);
    EXPECT_FLOAT_EQ(rig.voice->sources[SYNTH_SOURCE_EXPRESSION], 0.5f) << "the expression itself";
    rig.render();
    EXPECT_EQ(rig.voice->triggers[SYNTH_TRIGGER_LEGATO], 0);

    release(rig);
    rig.render();
    EXPECT_EQ(rig.voice->gates[SYNTH_GATE_CONTROLLER], 0) << "closes with the raw gate";
    EXPECT_EQ(rig.voice->triggers[SYNTH_TRIGGER_LAST_NOTE_RELEASED], 1);

    // A gate shorter than the delay never opens the delayed gate.
    rig.hold({ 62 });
    rig.run(10);
    release(rig);
    rig.render();
    rig.hold({ 62 });
    rig.input.expression = 0.0f; // no level: the raw gate stays shut
    rig.run(30);
    EXPECT_EQ(rig.voice->gates[SYNTH_GATE_CONTROLLER], 0);
    EXPECT_EQ(rig.voice->gate_delay.counter, 0u);

    // Without expression the gate follows at once.
    VoiceRig plain;
    plain.hold({ 60 });
    plain.render();
    EXPECT_EQ(plain.voice->gates[SYNTH_GATE_CONTROLLER], 1);
    EXPECT_EQ(plain.voice->triggers[SYNTH_TRIGGER_LEGATO], 1);
    EXPECT_EQ(plain.voice->triggers[SYNTH_TRIGGER_MONO], 1);
}

TEST(VoiceNotes, EventsHistoryAndTriggers)
{
    VoiceRig rig;
    rig.hold({ 60 });
    rig.input.note_on_time = (int32_t) rig.block;
    rig.render();
    EXPECT_EQ(rig.voice->note_history[0], 60);
    EXPECT_EQ(rig.voice->note_history[1], 64) << "the built history";
    EXPECT_EQ(rig.voice->triggers[SYNTH_TRIGGER_NOTE_PLAYED], 1);
    EXPECT_EQ(rig.voice->triggers[SYNTH_TRIGGER_NOTE_TRANSITION], 0) << "a new gate is no transition";
    EXPECT_FLOAT_EQ(rig.voice->sources[SYNTH_SOURCE_PITCH_CLASS], 0.0f);

    // A second key while the first is held: mono and transition, no legato.
    rig.hold({ 60, 67 });
    rig.render();
    EXPECT_EQ(rig.voice->triggers[SYNTH_TRIGGER_MONO], 1);
    EXPECT_EQ(rig.voice->triggers[SYNTH_TRIGGER_NOTE_TRANSITION], 1);
    EXPECT_EQ(rig.voice->triggers[SYNTH_TRIGGER_LEGATO], 0);
    EXPECT_EQ(rig.voice->triggers[SYNTH_TRIGGER_NOTE_PLAYED], 0) << "not the note-on block";
    EXPECT_EQ(rig.voice->note_history[0], 67);
    EXPECT_EQ(rig.voice->note_history[1], 60);
    EXPECT_EQ(rig.voice->note_history[2], 64);
    EXPECT_FLOAT_EQ(rig.voice->pitches[SYNTH_PITCH_PREVIOUS], 60.0f);
    EXPECT_FLOAT_EQ(rig.voice->pitches[SYNTH_PITCH_PENULTIMATE], 64.0f);
    EXPECT_FLOAT_EQ(rig.voice->sources[SYNTH_SOURCE_PITCH_CLASS], 7.0f / 11.0f);

    // A poly note-on on a sounding voice is a new note (legato trigger).
    rig.hold({ 67 });
    rig.input.new_note = 1;
    rig.render();
    EXPECT_EQ(rig.voice->triggers[SYNTH_TRIGGER_LEGATO], 1);
    EXPECT_EQ(rig.voice->triggers[SYNTH_TRIGGER_MONO], 1);

    // Closed gate: the note stays.
    release(rig);
    rig.input.key = 40;
    rig.render();
    EXPECT_EQ(rig.voice->note_history[0], 67);
    EXPECT_EQ(rig.voice->gate_flag, 0);
    EXPECT_EQ(rig.voice->sources[SYNTH_SOURCE_EXPRESSION], rig.voice->sources[SYNTH_SOURCE_VELOCITY_ENVELOPE]);
}

TEST(VoiceGlide, BothTypesGlideBetweenHeldKeysAndJumpOnANewGate)
{
    const float k = 64.0f / 128.0f;
    const float coef = synth_dsp_table_lerp(synth_dsp_glide_coef_table, k * 127.0f);
    const float time = synth_dsp_table_lerp(synth_dsp_smoothing_time_table, k * 127.0f);
    const float recip = synth_dsp_table_lerp(synth_dsp_smoothing_recip_table, k * 127.0f);
    for (uint8_t type : { (uint8_t) 0, (uint8_t) 1, (uint8_t) 0x85 })
    {
        VoiceRig rig;
        rig.at(settings(4)) = 64;
        rig.at(settings(5)) = type;
        rig.hold({ 60 });
        rig.run(3);
        ASSERT_FLOAT_EQ(rig.voice->pitches[SYNTH_PITCH_CONTROLLER], 60.0f);
        rig.hold({ 60, 67 });
        rig.render();
        const float p1 = rig.voice->pitches[SYNTH_PITCH_CONTROLLER];
        if (type == 0)
            EXPECT_FLOAT_EQ(p1, 67.0f + (60.0f - 67.0f) * coef) << "one-pole";
        else
            EXPECT_FLOAT_EQ(p1, 60.0f + 7.0f * recip) << "linear ramp, type byte " << (int) type;
        EXPECT_FLOAT_EQ(rig.voice->sources[SYNTH_SOURCE_PITCH], p1 / 127.0f);
        rig.run((int) time);
        const float settled = rig.voice->pitches[SYNTH_PITCH_CONTROLLER];
        if (type == 0)
            EXPECT_NEAR(settled, 67.0f, 7.0f * 0.0011f) << "0.1 % left after the glide time";
        else
            EXPECT_FLOAT_EQ(settled, 67.0f) << "the ramp ends on the note";

        // A note-on that opens the gate jumps.
        release(rig);
        rig.render();
        rig.hold({ 72 });
        rig.render();
        EXPECT_FLOAT_EQ(rig.voice->pitches[SYNTH_PITCH_CONTROLLER], 72.0f);
        // So does a new note with the gate held open.
        rig.hold({ 72, 48 });
        rig.input.new_note = 1;
        rig.render();
        EXPECT_FLOAT_EQ(rig.voice->pitches[SYNTH_PITCH_CONTROLLER], 48.0f);
    }
}

TEST(VoicePitch, BendIsSmoothedAndTuningAndTranspositionApply)
{
    VoiceRig rig;
    rig.hold({ 60, 64, 55 });
    rig.input.bend = 1.0f;
    rig.input.bend_semitones = 2.0f;
    float expected = 0.0f;
    for (int b = 0; b < 10; ++b)
    {
        rig.render();
        expected = (expected - 1.0f) * SYNTH_SMOOTH_BEND + 1.0f;
        EXPECT_FLOAT_EQ(rig.voice->sources[SYNTH_SOURCE_BEND], expected);
    }
    const float bs = rig.voice->smoothed_bend_semitones;
    EXPECT_FLOAT_EQ(bs, 2.0f * expected);
    EXPECT_FLOAT_EQ(rig.voice->pitches[SYNTH_PITCH_CONTROLLER], 55.0f + bs);
    EXPECT_FLOAT_EQ(rig.voice->pitches[SYNTH_PITCH_LOWEST], 55.0f + bs);
    EXPECT_FLOAT_EQ(rig.voice->pitches[SYNTH_PITCH_HIGHEST], 64.0f + bs);
    EXPECT_EQ(rig.voice->pitches[SYNTH_PITCH_FIXED], 64.0f);

    // Key 60 tuned a quarter tone up, the patch 2 semitones and a half up.
    synth_tuning_table_t tuning = synth_tuning_default_table;
    tuning.fraction[60] = 8192;
    VoiceRig tuned;
    tuned.tuning_note = tuning.note;
    tuned.tuning_fraction = tuning.fraction;
    tuned.at(settings(2)) = 66;
    tuned.at(settings(3)) = 96;
    tuned.hold({ 60 });
    tuned.render();
    EXPECT_FLOAT_EQ(tuned.voice->pitches[SYNTH_PITCH_CONTROLLER], 63.0f);
    EXPECT_FLOAT_EQ(tuned.voice->pitches[SYNTH_PITCH_LOWEST], 63.0f);

    // Pitches stay within 1..127 and an empty list reads 127 and 0.
    VoiceRig low;
    low.at(settings(2)) = 0;
    low.render();
    EXPECT_FLOAT_EQ(low.voice->pitches[SYNTH_PITCH_LOWEST], 63.0f);
    EXPECT_FLOAT_EQ(low.voice->pitches[SYNTH_PITCH_HIGHEST], 1.0f);
    EXPECT_FLOAT_EQ(low.voice->pitches[SYNTH_PITCH_CONTROLLER], 1.0f);
}

TEST(VoiceVelocityEnvelope, AttackDecaySustainRelease)
{
    VoiceRig rig;
    rig.at(velenv(11)) = 2;   // follow: max velocity values
    rig.at(velenv(0)) = 0;    // no attack time: starts at the attack level
    rig.at(velenv(8)) = 127;  // attack level 1.0
    rig.at(velenv(1)) = 20;   // decay
    rig.at(velenv(2)) = 64;   // sustain 0.5
    rig.at(velenv(3)) = 30;   // release
    rig.hold({ 60 }, 10);
    rig.render();
    EXPECT_FLOAT_EQ(rig.voice->sources[SYNTH_SOURCE_VELOCITY_ENVELOPE], 1.0f);
    EXPECT_FLOAT_EQ(rig.voice->sources[SYNTH_SOURCE_EXPRESSION], 1.0f);
    float previous = 1.0f;
    for (int b = 0; b < 300; ++b)
    {
        rig.render();
        const float e = rig.voice->sources[SYNTH_SOURCE_VELOCITY_ENVELOPE];
        EXPECT_LE(e, previous + 1e-6f);
        previous = e;
    }
    EXPECT_FLOAT_EQ(previous, 0.5f) << "holds the sustain level";

    release(rig);
    int blocks = 0;
    while (rig.voice->sources[SYNTH_SOURCE_VELOCITY_ENVELOPE] > 0.0f && blocks < 2000)
    {
        rig.render();
        ++blocks;
    }
    const float release_time = 1.0f / synth_dsp_table_lerp(synth_dsp_envelope_time_table, 30.0f / 128 * 256);
    EXPECT_NEAR(blocks, release_time, 2.0f) << "falls to 0 in the release time";
}

TEST(VoiceVelocityEnvelope, VelocityFollowBlendsMinAndMaxValues)
{
    struct Case
    {
        uint8_t follow, velocity;
        float attack_level;
    };
    const Case cases[] = {
        { 2, 1, 1.0f },         // max
        { 1, 127, 0.0078125f }, // min
        { 0, 127, 1.0f },       // by velocity: 1.0
        { 0, 1, 0.0f },         // by velocity: 1/127 gives 0
        { 0, 64, 64.0f / 127 * 1.0079365f - 0.007936507f },
        { 0x90, 64, 64.0f / 127 * 1.0079365f - 0.007936507f }, // any other byte: by velocity
    };
    for (const Case& c : cases)
    {
        VoiceRig rig;
        rig.at(velenv(11)) = c.follow;
        rig.at(velenv(0)) = 0;
        rig.at(velenv(4)) = 0;
        rig.at(velenv(8)) = 127;
        rig.at(velenv(9)) = 0;
        rig.at(velenv(1)) = 127;
        rig.at(velenv(5)) = 127;
        rig.hold({ 60 }, c.velocity);
        rig.render();
        EXPECT_NEAR(rig.voice->sources[SYNTH_SOURCE_VELOCITY_ENVELOPE], c.attack_level, 1e-6f)
            << "follow " << (int) c.follow << " velocity " << (int) c.velocity;
    }

    // The velocity of the gate is held while it is closed.
    VoiceRig rig;
    rig.hold({ 60 }, 64);
    rig.render();
    const float held = rig.voice->held_velocity;
    EXPECT_FLOAT_EQ(held, 64.0f / 127);
    release(rig);
    rig.input.velocity = 1.0f;
    rig.render();
    EXPECT_FLOAT_EQ(rig.voice->held_velocity, held);
}

TEST(VoiceSources, ControlsHoldAndChords)
{
    VoiceRig rig;
    rig.input.controls[0] = 0.1f;
    rig.input.controls[3] = 0.9f;
    rig.input.controls[1] = std::numeric_limits<float>::quiet_NaN();
    rig.input.hold = 1;
    rig.input.chord_notes[0] = 60;
    rig.input.chord_velocities[0] = 127;
    rig.input.chord_notes[1] = 64;
    rig.input.chord_velocities[1] = 0; // released: its pitch stays
    rig.input.chord_notes[2] = 67;
    rig.input.chord_velocities[2] = 64;
    rig.input.chord_count = 3;
    rig.render();
    const synth_voice_t& v = *rig.voice;
    EXPECT_FLOAT_EQ(v.sources[SYNTH_SOURCE_CONTROL_A], 0.1f);
    EXPECT_FLOAT_EQ(v.sources[SYNTH_SOURCE_CONTROL_A + 1], 0.0f) << "a non-finite control reads 0";
    EXPECT_FLOAT_EQ(v.sources[SYNTH_SOURCE_CONTROL_A + 3], 0.9f);
    EXPECT_EQ(v.gates[SYNTH_GATE_HOLD_PEDAL], 1);
    EXPECT_FLOAT_EQ(v.sources[SYNTH_SOURCE_HOLD_PEDAL], 1.0f);
    EXPECT_FLOAT_EQ(v.pitches[SYNTH_PITCH_CHORD_1], 60.0f);
    EXPECT_FLOAT_EQ(v.pitches[SYNTH_PITCH_CHORD_1 + 1], 0.0f);
    EXPECT_FLOAT_EQ(v.pitches[SYNTH_PITCH_CHORD_1 + 2], 67.0f);
    EXPECT_EQ(v.gates[SYNTH_GATE_CHORD_1], 1);
    EXPECT_EQ(v.gates[SYNTH_GATE_CHORD_1 + 1], 0);
    EXPECT_FLOAT_EQ(v.sources[SYNTH_SOURCE_CHORD_VELOCITY_1 + 2], 64.0f / 127);
    EXPECT_FLOAT_EQ(v.sources[SYNTH_SOURCE_CONSTANT], 1.0f);
    EXPECT_GE(v.sources[SYNTH_SOURCE_RANDOM], 0.0f);
    EXPECT_LT(v.sources[SYNTH_SOURCE_RANDOM], 1.0f);

    rig.input.hold = 0;
    rig.input.chord_velocities[0] = 0;
    rig.render();
    EXPECT_FLOAT_EQ(rig.voice->pitches[SYNTH_PITCH_CHORD_1], 60.0f) << "a released chord note keeps its pitch";
    EXPECT_EQ(rig.voice->gates[SYNTH_GATE_CHORD_1], 0);
    EXPECT_FLOAT_EQ(rig.voice->sources[SYNTH_SOURCE_HOLD_PEDAL], 0.0f);

    // Lists without storage read as empty.
    VoiceRig bare;
    bare.input = synth_voice_input_t{};
    bare.input.held_count = 5;
    bare.input.chord_count = 3;
    bare.render();
    EXPECT_EQ(bare.voice->gate_flag, 0);
}

TEST(VoiceMacros, MorphBlendsTheMatrixAndItsAlternate)
{
    struct Case
    {
        uint8_t a, b, morph;
        float expected;
    };
    const Case cases[] = {
        { 0, 127, 0, 0.0f },    { 0, 127, 127, 1.0f },   { 0, 127, 64, 0.5f },
        { 64, 32, 0, 0.5f },    { 64, 32, 127, 0.25f },  { 200, 0, 0, 1.0f }, // raw 127 and up read 1.0
        { 126, 126, 64, 126.0f / 128 },
    };
    for (const Case& c : cases)
    {
        VoiceRig rig;
        for (int m = 0; m < 14; ++m)
        {
            rig.at(macros(m < 11 ? m : m + 1)) = c.a;
            rig.at(macros2(m)) = c.b;
        }
        rig.at(macros(11)) = c.morph;
        rig.render();
        for (int m = 0; m < 14; ++m)
            EXPECT_FLOAT_EQ(rig.voice->sources[SYNTH_SOURCE_MACRO_1 + m], c.expected) << "macro " << m + 1;
    }
    // Macro 12 is the matrix's parameter 12, after the morph.
    VoiceRig rig;
    rig.at(macros(12)) = 127;
    rig.render();
    EXPECT_FLOAT_EQ(rig.voice->sources[SYNTH_SOURCE_MACRO_1 + 11], 1.0f);
    EXPECT_FLOAT_EQ(rig.voice->sources[SYNTH_SOURCE_MACRO_1 + 10], 0.0f);
    // The morph is a mapping destination.
    rig.input.controls[0] = 1.0f;
    rig.at(macros2(10)) = 127;
    rig.at(macros2(11)) = 127;
    rig.setMapping(0, SYNTH_SOURCE_CONTROL_A, SYNTH_MATRIX_CODE_MACROS, 0);
    rig.run(2);
    EXPECT_FLOAT_EQ(rig.voice->sources[SYNTH_SOURCE_MACRO_1 + 11], 1.0f);
    EXPECT_FLOAT_EQ(rig.voice->sources[SYNTH_SOURCE_MACRO_1 + 10], 1.0f) << "morphed fully to the alternate";
}

TEST(VoiceModulators, AnEmptiedSlotTurnsZeroInItsTurn)
{
    // Modulators 3 and 10 read modulator 7, which is emptied after two blocks:
    // in that block modulator 3 still reads its last value, modulator 10 reads 0.
    VoiceRig rig;
    const uint8_t watched = (uint8_t) (SYNTH_SOURCE_MODULATOR_1 + 6);
    for (int i : { 2, 9 })
    {
        rig.at(mod(i, 0)) = 5;
        rig.at(mod(i, 5)) = watched;
    }
    rig.at(mod(6, 0)) = 5;
    rig.at(mod(6, 1)) = 64;
    struct Step
    {
        uint8_t type7;
        float seen3, seen10, out7;
    };
    const Step steps[] = { { 5, 0.0f, 0.5f, 0.5f }, { 5, 0.5f, 0.5f, 0.5f }, { 0, 0.5f, 0.0f, 0.0f },
                           { 0, 0.0f, 0.0f, 0.0f }, { 5, 0.0f, 0.5f, 0.5f } };
    int n = 0;
    for (const Step& s : steps)
    {
        rig.at(mod(6, 0)) = s.type7;
        rig.render();
        EXPECT_FLOAT_EQ(rig.modObject(2)->seen, s.seen3) << "block " << n;
        EXPECT_FLOAT_EQ(rig.modObject(9)->seen, s.seen10) << "block " << n;
        EXPECT_FLOAT_EQ(rig.voice->sources[watched], s.out7) << "block " << n;
        ++n;
    }
}

TEST(VoiceModulators, OrderOutputsTriggersAndGates)
{
    VoiceRig rig;
    // Modulator 3 (source 14) reads itself, modulator 4 reads modulator 3.
    rig.at(mod(2, 0)) = 5;
    rig.at(mod(2, 1)) = 32;
    rig.at(mod(2, 5)) = 14;
    rig.at(mod(3, 0)) = 5;
    rig.at(mod(3, 5)) = 14;
    rig.render();
    EXPECT_FLOAT_EQ(rig.modObject(2)->seen, 0.0f) << "its own value of the previous block";
    EXPECT_FLOAT_EQ(rig.modObject(3)->seen, 0.25f) << "modulator 3's value of this block";
    rig.at(mod(2, 1)) = 64;
    rig.render();
    EXPECT_FLOAT_EQ(rig.modObject(2)->seen, 0.25f);
    EXPECT_FLOAT_EQ(rig.modObject(3)->seen, 0.5f);

    // Trigger output 5 is the arpeggiator step, gate output 2 is gate source 8.
    rig.at(mod(5, 0)) = 7;
    rig.at(mod(5, 2)) = 5;
    rig.at(mod(5, 3)) = 2;
    rig.render();
    EXPECT_EQ(rig.voice->triggers[SYNTH_TRIGGER_ARP_STEP], 1);
    EXPECT_EQ(rig.voice->trigger_times[SYNTH_TRIGGER_ARP_STEP], rig.block - 1);
    EXPECT_EQ(rig.voice->gates[SYNTH_GATE_CHANNEL_1 + 1], 0);
    rig.render();
    EXPECT_EQ(rig.voice->gates[SYNTH_GATE_CHANNEL_1 + 1], 1);
    EXPECT_EQ(rig.voice->triggers[SYNTH_TRIGGER_ARP_STEP], 0) << "flags last one block";

    // A modulator's non-finite output never reaches the sources.
    rig.at(mod(6, 0)) = 46;
    rig.render();
    EXPECT_EQ(rig.voice->sources[SYNTH_SOURCE_MODULATOR_1 + 6], 0.0f);
    // A modulated modulator parameter reads the slot.
    rig.input.controls[0] = 1.0f;
    rig.at(mod(7, 0)) = 5;
    rig.at(mod(7, 1)) = 0;
    const int p1 = destination_index(&metapatch_mod_types[5], 1);
    ASSERT_GE(p1, 0);
    rig.setMapping(0, SYNTH_SOURCE_CONTROL_A, 16 + 7, (uint8_t) p1, 96);
    rig.run(2);
    EXPECT_FLOAT_EQ(rig.voice->sources[SYNTH_SOURCE_MODULATOR_1 + 7], 63.5f / 128);
    EXPECT_EQ(rig.at(mod(7, 1)), 0) << "the image holds its own bytes between blocks";
    EXPECT_EQ(rig.voice->report_offsets[0], mod(7, 1));
    EXPECT_EQ(rig.voice->report_values[0], 63);
    EXPECT_EQ(rig.voice->last_block, rig.block - 1);
}
