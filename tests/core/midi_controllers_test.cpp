// Controllers, pressure, bend, RPN and channel-mode messages.
#include "midi_fixture.h"

using V = std::vector<int>;

namespace
{
// Which value of the control record a controller moved.
enum Target
{
    EXPRESSION,
    CONTROL_A,
    CONTROL_B,
    CONTROL_C,
    CONTROL_D,
    NOTHING
};

float targetValue(const synth_voice_input_t& in, Target t)
{
    return t == EXPRESSION ? in.expression : in.controls[t - CONTROL_A];
}
} // namespace

TEST_F(MidiTest, MappedControllersReachAddressedVoicesAndChannelState)
{
    struct Case
    {
        std::initializer_list<int> bytes;
        Target target;
    };
    const Case cases[] = {
        { { 0xB0, 2, 127 }, EXPRESSION }, { { 0xB0, 11, 127 }, EXPRESSION }, { { 0xB0, 1, 127 }, CONTROL_A },
        { { 0xB0, 75, 127 }, CONTROL_B }, { { 0xB0, 74, 127 }, CONTROL_B },  { { 0xB0, 76, 127 }, CONTROL_C },
        { { 0xD0, 127 }, CONTROL_C },     { { 0xB0, 12, 127 }, CONTROL_D },  { { 0xB0, 84, 127 }, CONTROL_D },
    };
    for (const Case& c : cases)
    {
        SetUp();
        send({ 0x90, 60, 100, 64, 100 }, 5);
        send(c.bytes, 77);
        const int cc = c.bytes.begin()[1];
        for (int v = 0; v < 2; ++v)
            EXPECT_FLOAT_EQ(targetValue(e->voice_inputs[v], c.target), 1.0f) << "cc " << cc << " voice " << v;
        const int index = c.target == EXPRESSION ? SYNTH_CHANNEL_EXPRESSION : (int) SYNTH_CHANNEL_CONTROL_A + (int) c.target - (int) CONTROL_A;
        EXPECT_FLOAT_EQ(e->channel_state[0][index], 1.0f) << "cc " << cc;
        if (c.target == EXPRESSION)
        {
            EXPECT_EQ(e->voice_inputs[1].expression_active, 1);
            EXPECT_EQ(e->note_states[1].last_expression_time, 77u);
        }
    }
}

TEST_F(MidiTest, UnmappedAndReservedControllersAreIgnored)
{
    send({ 0x90, 60, 100 });
    for (int cc : { 3, 102, 110, 119, 122, 124, 125 })
        send({ 0xB0, cc, 127 });
    EXPECT_EQ(held(0), V{ 60 });
    EXPECT_FLOAT_EQ(e->voice_inputs[0].expression, 0.0f);
    for (float c : e->voice_inputs[0].controls)
        EXPECT_FLOAT_EQ(c, 0.0f);
    EXPECT_EQ(calls.mode_count, 0);
    // The mapping wins over the reserved numbers.
    mapping.exprCC[2] = 110;
    send({ 0xB0, 110, 127 });
    EXPECT_FLOAT_EQ(e->voice_inputs[0].expression, 1.0f);
}

TEST_F(MidiTest, ControllerValuesScaleTo127ths)
{
    send({ 0x90, 60, 100, 0xB0, 1, 64 });
    EXPECT_FLOAT_EQ(e->voice_inputs[0].controls[0], 64.0f / 127.0f);
    send({ 0xB0, 1, 0 });
    EXPECT_FLOAT_EQ(e->voice_inputs[0].controls[0], 0.0f);
}

TEST_F(MidiTest, PolyPressureMovesOnlyTheVoicesOfItsKey)
{
    send({ 0x90, 60, 100, 64, 100 });
    // Default mapping: control C listens to aftertouch.
    send({ 0xA0, 64, 127 });
    EXPECT_FLOAT_EQ(e->voice_inputs[0].controls[2], 0.0f);
    EXPECT_FLOAT_EQ(e->voice_inputs[1].controls[2], 1.0f);
    EXPECT_FLOAT_EQ(e->channel_state[0][SYNTH_CHANNEL_CONTROL_A + 2], 0.0f) << "poly pressure keeps no channel state";
    // An expression controller on aftertouch takes precedence.
    mapping.exprCC[2] = SYNTH_MIDI_CC_PRESSURE;
    send({ 0xA0, 60, 127 }, 30);
    EXPECT_FLOAT_EQ(e->voice_inputs[0].expression, 1.0f);
    EXPECT_EQ(e->voice_inputs[0].expression_active, 1);
    EXPECT_EQ(e->note_states[0].last_expression_time, 30u);
    EXPECT_FLOAT_EQ(e->voice_inputs[1].expression, 0.0f);
    // Channel pressure then drives expression too, on every addressed voice.
    send({ 0xD0, 64 });
    EXPECT_FLOAT_EQ(e->voice_inputs[1].expression, 64.0f / 127.0f);
}

TEST_F(MidiTest, MpeSlideAndPressureTargets)
{
    struct Case
    {
        int32_t slide, pressure;
        std::initializer_list<int> bytes;
        Target target;
    };
    const Case cases[] = {
        { 3, 1, { 0xB2, 74, 127 }, CONTROL_B }, { 3, 1, { 0xD2, 127 }, EXPRESSION },
        { 5, 2, { 0xB2, 74, 127 }, CONTROL_D }, { 5, 2, { 0xD2, 127 }, CONTROL_A },
        { 0, 0, { 0xB2, 74, 127 }, NOTHING },   { 9, -1, { 0xD2, 127 }, NOTHING },
    };
    for (const Case& c : cases)
    {
        SetUp();
        setMode(SYNTH_POLY_MODE_MPE);
        mapping.mpeSlide = c.slide;
        mapping.mpePressure = c.pressure;
        send({ 0x91, 60, 100, 0x92, 64, 100 });
        send(c.bytes);
        const synth_voice_input_t& other = e->voice_inputs[0];
        const synth_voice_input_t& mine = e->voice_inputs[1];
        if (c.target == NOTHING)
        {
            EXPECT_FLOAT_EQ(mine.expression, 0.0f);
            for (float x : mine.controls)
                EXPECT_FLOAT_EQ(x, 0.0f) << "CC 74 never falls through to control B in MPE";
            continue;
        }
        EXPECT_FLOAT_EQ(targetValue(mine, c.target), 1.0f) << c.slide << "/" << c.pressure;
        EXPECT_FLOAT_EQ(targetValue(other, c.target), 0.0f) << "voice on another channel";
    }
    // Polyphonic pressure in MPE: master channel only.
    SetUp();
    setMode(SYNTH_POLY_MODE_MPE);
    send({ 0x91, 60, 100 });
    send({ 0xA1, 60, 127 });
    EXPECT_FLOAT_EQ(e->voice_inputs[0].expression, 0.0f);
    send({ 0xA0, 60, 127 });
    EXPECT_FLOAT_EQ(e->voice_inputs[0].expression, 1.0f);
}

TEST_F(MidiTest, PitchBendScalesAndClamps)
{
    struct Case
    {
        int lsb, msb;
        float bend;
    };
    const Case cases[] = {
        { 0, 64, 0.0f }, { 127, 127, 1.0f }, { 0, 0, -1.0f }, { 0, 96, 4096.0f / 8191.0f }, { 1, 64, 1.0f / 8191.0f },
    };
    for (const Case& c : cases)
    {
        SetUp();
        send({ 0x90, 60, 100, 0xE0, c.lsb, c.msb });
        EXPECT_FLOAT_EQ(e->voice_inputs[0].bend, c.bend) << c.lsb << "," << c.msb;
        EXPECT_FLOAT_EQ(e->channel_state[0][SYNTH_CHANNEL_BEND], c.bend);
    }
}

TEST_F(MidiTest, VolumeControllerIsAFactorOfTheProcessorGain)
{
    e->midi_volume = 0.5f; // the processor's master volume reading
    EXPECT_FLOAT_EQ(synth_engine_gain(e), 0.5f);
    send({ 0xB0, 7, 64 });
    EXPECT_FLOAT_EQ(e->volume_controller, 64.0f);
    EXPECT_FLOAT_EQ(e->midi_volume, 0.5f) << "the processor's field is untouched";
    EXPECT_FLOAT_EQ(synth_engine_gain(e), 0.5f * 64.0f / 127.0f);
    e->midi_volume = 1.0f; // the next audio block
    EXPECT_FLOAT_EQ(synth_engine_gain(e), 64.0f / 127.0f) << "the controller survives the block";
    // MPE: master channel only.
    setMode(SYNTH_POLY_MODE_MPE);
    send({ 0xB3, 7, 10 });
    EXPECT_FLOAT_EQ(e->volume_controller, 64.0f);
    send({ 0xB0, 7, 127 });
    EXPECT_FLOAT_EQ(synth_engine_gain(e), 1.0f);
}

TEST_F(MidiTest, MpeConfigurationMessage)
{
    send({ 0x90, 60, 100, 0xB0, 101, 0, 0xB0, 100, 6, 0xB0, 6, 15 });
    ASSERT_EQ(calls.mode_count, 1);
    EXPECT_EQ(calls.modes[0], SYNTH_POLY_MODE_MPE);
    EXPECT_EQ(e->rpn_data, 15);
    EXPECT_TRUE(held(0).empty()) << "keys of voices without hold are cleared";
    EXPECT_EQ(e->voice_notes[0], -1);

    // Switching MPE off returns to the processor's MIDI-selected mode.
    struct Case
    {
        uint8_t selected;
        int expected;
    };
    for (const Case& c : { Case{ 3, 3 }, Case{ 2, 1 }, Case{ 1, 1 }, Case{ 0, 0 }, Case{ 200, 3 } })
    {
        SetUp();
        e->midi_selected_mode = c.selected;
        send({ 0xB0, 101, 0, 100, 6, 6, 0 }); // running status
        ASSERT_EQ(calls.mode_count, 1) << (int) c.selected;
        EXPECT_EQ(calls.modes[0], c.expected) << (int) c.selected;
    }
}

TEST_F(MidiTest, RpnDataEntryRules)
{
    // Only on the master channel.
    send({ 0xB1, 101, 0, 100, 6, 6, 15 });
    EXPECT_EQ(calls.mode_count, 0);
    EXPECT_EQ(e->rpn_data, 15);
    // The null RPN and an unselected one take no data.
    SetUp();
    send({ 0xB0, 101, 127, 100, 127, 6, 15 });
    EXPECT_EQ(e->rpn_data, 0xFF);
    SetUp();
    send({ 0xB0, 100, 6, 6, 15 });
    EXPECT_EQ(e->rpn_data, 0xFF);
    EXPECT_EQ(calls.mode_count, 0);
    // Another RPN keeps its data and changes no mode; a new select clears the data.
    SetUp();
    send({ 0xB0, 101, 0, 100, 0, 6, 12 });
    EXPECT_EQ(e->rpn_data, 12);
    EXPECT_EQ(calls.mode_count, 0);
    send({ 0xB0, 100, 1 });
    EXPECT_EQ(e->rpn_data, 0xFF);
    EXPECT_EQ(e->rpn_number[0], 0);
    EXPECT_EQ(e->rpn_number[1], 1);
}

TEST_F(MidiTest, AllSoundOffClearsEverythingAndLiftsThePedal)
{
    send({ 0xB0, 64, 127, 0x90, 60, 100, 62, 100 });
    send({ 0xB0, 120, 0 });
    for (int v = 0; v < 2; ++v)
    {
        EXPECT_TRUE(held(v).empty());
        EXPECT_TRUE(latched(v).empty());
        EXPECT_TRUE(chordNotes(v).empty());
        EXPECT_EQ(e->voice_inputs[v].hold, 0);
        EXPECT_EQ(e->note_states[v].key_times[60 + 2 * v], 0u);
        EXPECT_EQ(e->voice_notes[v], -1);
    }
    EXPECT_EQ(e->hold_pedal, 0);
}

TEST_F(MidiTest, ResetControllersClearsControlsAndReleasesSustainedKeys)
{
    send({ 0xB0, 64, 127, 0x90, 60, 100, 0xB0, 1, 127, 0xE0, 0, 0, 0xB0, 11, 100 });
    send({ 0x80, 60, 0 });
    send({ 0xB0, 121, 0 });
    const synth_voice_input_t& in = e->voice_inputs[0];
    EXPECT_FLOAT_EQ(in.controls[0], 0.0f);
    EXPECT_FLOAT_EQ(in.bend, 0.0f);
    EXPECT_EQ(in.hold, 0);
    EXPECT_FLOAT_EQ(in.expression, 100.0f / 127.0f) << "expression is not a reset controller";
    EXPECT_TRUE(held(0).empty());
    EXPECT_EQ(e->voice_notes[0], -1);
    EXPECT_FLOAT_EQ(e->channel_state[0][SYNTH_CHANNEL_CONTROL_A], 0.0f);
    EXPECT_EQ(e->hold_pedal, 0);
    send({ 0x90, 64, 100 });
    EXPECT_EQ(e->voice_inputs[0].hold, 0);
}

// All Notes Off, Mono On and Poly On (here without a mode change) and the MPE
// configuration message let every key go: without the pedal the notes end,
// under it they are sustained and end when it comes up (never stuck down).
TEST_F(MidiTest, AllNotesOffLetsEveryKeyGoAndThePedalEndsThem)
{
    const std::pair<const char*, std::vector<uint8_t>> messages[] = {
        { "All Notes Off", { 0xB0, 123, 0 } },
        { "Mono On", { 0xB0, 126, 0 } },
        { "Poly On", { 0xB0, 127, 0 } },
        { "MPE configuration", { 0xB0, 101, 0, 0xB0, 100, 6, 0xB0, 6, 0 } },
    };
    for (const auto& [what, message] : messages)
        for (const bool pedal : { false, true })
        {
            SCOPED_TRACE(std::string(what) + (pedal ? " under the pedal" : ""));
            SetUp();
            setMode(SYNTH_POLY_MODE_POLY);
            if (pedal)
                send({ 0xB0, 64, 127 });
            send({ 0x90, 60, 100, 0x90, 62, 100 });
            sendBytes(message);
            const V expected = pedal ? V{ 60, 62 } : V{};
            V keys = held(0);
            for (int k : held(1))
                keys.push_back(k);
            EXPECT_EQ(keys, expected);
            if (pedal)
            {
                EXPECT_EQ(e->note_states[0].sustained[60], 1) << "let go, sustained";
                EXPECT_EQ(e->note_states[1].sustained[62], 1) << "let go, sustained";
            }
            send({ 0xB0, 64, 0 });
            EXPECT_TRUE(held(0).empty());
            EXPECT_TRUE(held(1).empty());
            EXPECT_EQ(voiceNotes(2), (V{ -1, -1 }));
        }
}

TEST_F(MidiTest, ModeMessagesClearNotesAndCallBack)
{
    send({ 0x90, 60, 100, 0xB0, 126, 0 });
    EXPECT_TRUE(held(0).empty());
    send({ 0x90, 60, 100, 0xB0, 127, 0 });
    EXPECT_EQ(voiceNotes(2), (V{ -1, -1 }));
    EXPECT_TRUE(held(1).empty());
    ASSERT_EQ(calls.mode_count, 2);
    EXPECT_EQ(calls.modes[0], SYNTH_POLY_MODE_MONO);
    EXPECT_EQ(calls.modes[1], SYNTH_POLY_MODE_POLY);
}

TEST_F(MidiTest, GlobalControllersInMpeOnlyOnMasterChannel)
{
    setMode(SYNTH_POLY_MODE_MPE);
    send({ 0x91, 60, 100 });
    for (int cc : { 120, 121, 123, 126, 127 })
        send({ 0xB1, cc, 0 });
    send({ 0xB1, 64, 127 });
    EXPECT_EQ(held(0), V{ 60 });
    EXPECT_EQ(e->hold_pedal, 0);
    EXPECT_EQ(calls.mode_count, 0);
    send({ 0xB0, 64, 127 });
    EXPECT_EQ(e->hold_pedal, 1);
    send({ 0xB0, 127, 0 });
    EXPECT_EQ(calls.mode_count, 1);
    EXPECT_EQ(held(0), V{ 60 }) << "the voice's hold spares it";
}

// A mode change ends the notes the pedal holds, in every voice; in mono the
// global controllers reach every voice too, so keys left in another voice end
// with the pedal or All Sound Off.
TEST_F(MidiTest, MonoGlobalControllersReachEveryVoice)
{
    setMode(SYNTH_POLY_MODE_POLY);
    send({ 0xB0, 64, 127, 0x90, 60, 100, 0x90, 64, 100 });
    synth_engine_release_keys(e); // a mode change with the pedal down
    setMode(SYNTH_POLY_MODE_MONO);
    EXPECT_TRUE(held(0).empty());
    EXPECT_TRUE(held(1).empty()) << "ended, whichever voice held it";
    EXPECT_EQ(e->voice_notes[1], -1);
    send({ 0x90, 62, 100, 0x80, 62, 0 });
    EXPECT_EQ(held(0), std::vector<int>{ 62 }) << "the pedal stays down for the notes that follow";
    send({ 0xB0, 64, 0 });
    EXPECT_TRUE(held(0).empty());

    send({ 0xB0, 64, 127, 0x90, 60, 100 });
    // Keys left in voice 3 by an earlier poly phase.
    synth_voice_input_t& other = e->voice_inputs[3];
    other.held_notes[0] = 70;
    other.held_count = 1;
    other.hold = 1;
    send({ 0xB0, 120, 0, 0xB0, 64, 0 });
    EXPECT_TRUE(held(0).empty());
    EXPECT_EQ(other.held_count, 0);
    EXPECT_EQ(other.hold, 0);
}

TEST_F(MidiTest, ProgramChange)
{
    send({ 0xC0, 5, 0xC3, 9 });
    ASSERT_EQ(calls.program_count, 2);
    EXPECT_EQ(calls.programs[0], 5u);
    EXPECT_EQ(calls.programs[1], 9u);
    SetUp();
    setMode(SYNTH_POLY_MODE_MPE);
    send({ 0xC3, 9, 0xC0, 7 });
    ASSERT_EQ(calls.program_count, 1);
    EXPECT_EQ(calls.programs[0], 7u);
    // Filtered channel: no callback.
    SetUp();
    mapping.channel = 2;
    send({ 0xC3, 9 });
    EXPECT_EQ(calls.program_count, 0);
}

TEST_F(MidiTest, BendRangesMakeSemitones)
{
    struct Case
    {
        synth_poly_mode_t mode;
        uint8_t range, mpe_range;
        uint8_t voice_channel;
        float voice_bend, master_bend;
        float control, master_control;
        float semitones, bend, control_out;
    };
    const Case cases[] = {
        // Poly and mono: bend times the range, the controls untouched.
        { SYNTH_POLY_MODE_POLY, 2, 48, 3, 0.5f, 1.0f, 0.2f, 0.7f, 1.0f, 0.5f, 0.2f },
        { SYNTH_POLY_MODE_MONO, 12, 48, 0, -1.0f, 0.0f, 0.0f, 0.0f, -12.0f, -1.0f, 0.0f },
        { SYNTH_POLY_MODE_POLY, 0, 48, 0, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f },
        // MPE member channel: its bend over the MPE range plus the master bend over the normal range.
        { SYNTH_POLY_MODE_MPE, 2, 48, 3, 0.5f, 1.0f, 0.2f, 0.7f, 26.0f, 26.0f / 48.0f, 0.9f },
        { SYNTH_POLY_MODE_MPE, 2, 48, 3, 1.0f, 1.0f, 0.6f, 0.7f, 48.0f, 1.0f, 1.0f },
        { SYNTH_POLY_MODE_MPE, 60, 24, 3, -1.0f, -1.0f, 0.0f, 0.0f, -60.0f, -1.0f, 0.0f },
        // MPE master channel: as poly.
        { SYNTH_POLY_MODE_MPE, 2, 48, 0, 0.5f, 1.0f, 0.2f, 0.7f, 1.0f, 0.5f, 0.2f },
        // Zero ranges: the widest range counts as 1.
        { SYNTH_POLY_MODE_MPE, 0, 0, 5, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
    };
    for (const Case& c : cases)
    {
        SetUp();
        setMode(c.mode);
        mapping.bendRange = c.range;
        mapping.mpeBendRange = c.mpe_range;
        e->voice_channels[2] = c.voice_channel;
        e->channel_state[0][SYNTH_CHANNEL_BEND] = c.master_bend;
        e->channel_state[0][SYNTH_CHANNEL_CONTROL_A + 1] = c.master_control;
        synth_voice_input_t copy = e->voice_inputs[2];
        copy.bend = c.voice_bend;
        copy.controls[1] = c.control;
        synth_voice_input_apply_bend(e, 2, &copy);
        EXPECT_FLOAT_EQ(copy.bend_semitones, c.semitones) << "mode " << c.mode << " range " << (int) c.range;
        EXPECT_FLOAT_EQ(copy.bend, c.bend) << "mode " << c.mode << " range " << (int) c.range;
        EXPECT_FLOAT_EQ(copy.controls[1], c.control_out) << "mode " << c.mode;
    }
}
