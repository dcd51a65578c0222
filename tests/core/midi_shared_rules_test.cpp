// The engine's rules that the processor's MIDI timeline judges messages by
// before they reach the engine (which messages ask for a change of sound or
// mode, the RPN selection, which values a later one replaces) agree with
// what the engine then does, over every status byte, data byte and channel,
// in each mode and under mappings that move controllers around.
#include "midi_fixture.h"

#include <array>
#include <cstring>

namespace
{
struct Setting
{
    synth_poly_mode_t mode;
    synth_midi_mapping_t mapping;
};

std::vector<Setting> settings()
{
    std::vector<Setting> out;
    synth_midi_mapping_t filtered = synth_midi_mapping_default;
    filtered.channel = 3;
    // Controllers the fixed rules name, taken by the mapping.
    synth_midi_mapping_t moved = synth_midi_mapping_default;
    moved.exprCC[2] = 126;
    moved.ctrlCC[0][1] = 6;
    moved.ctrlCC[3][1] = 101;
    moved.volumeCC = 127;
    moved.holdPedalCC = 20;
    moved.channel = 5;
    for (synth_poly_mode_t mode : { SYNTH_POLY_MODE_POLY, SYNTH_POLY_MODE_MONO, SYNTH_POLY_MODE_MPE })
        for (const synth_midi_mapping_t& m : { synth_midi_mapping_default, filtered, moved })
            out.push_back({ mode, m });
    return out;
}

std::vector<uint8_t> message(int status, int d1, int d2)
{
    const int kind = status & 0xF0;
    if (kind == 0xC0 || kind == 0xD0)
        return { (uint8_t) status, (uint8_t) d1 };
    return { (uint8_t) status, (uint8_t) d1, (uint8_t) d2 };
}
} // namespace

// A message is taken as a change exactly when the engine then asks for a
// program or a mode, and the RPN selection follows the engine's.
TEST_F(MidiTest, TheChangeAndRpnRulesAgreeWithTheEngine)
{
    const uint8_t selections[][2] = { { 0, 6 }, { 0, 0 }, { 0xFF, 0xFF }, { 127, 127 }, { 1, 6 } };
    int changes = 0, checked = 0;
    for (const Setting& s : settings())
    {
        mapping = s.mapping;
        setMode(s.mode);
        for (const auto& rpn : selections)
            for (int status = 0x80; status < 0xF0; ++status)
                for (int d1 = 0; d1 < 128; ++d1)
                    for (int d2 : { 0, 1, 127 })
                    {
                        if ((status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0)
                        {
                            if (d2 != 0)
                                continue;
                        }
                        else if ((status & 0xF0) != 0xB0 && d2 != 1)
                            continue;
                        const std::vector<uint8_t> m = message(status, d1, d2);
                        e->rpn_number[0] = rpn[0];
                        e->rpn_number[1] = rpn[1];
                        uint8_t followed[2] = { rpn[0], rpn[1] };
                        const bool judged = synth_midi_starts_change(e, m.data(), m.size(), followed);
                        synth_midi_follow_rpn(e, m.data(), m.size(), followed);
                        calls = MidiCalls{};
                        sendBytes(m);
                        const bool asked = calls.program_count + calls.mode_count > 0;
                        ASSERT_EQ(judged, asked) << "mode " << s.mode << ", filter " << (int) mapping.channel
                                                 << ", RPN " << (int) rpn[0] << "/" << (int) rpn[1] << ": " << std::hex
                                                 << status << " " << d1 << " " << d2;
                        ASSERT_EQ(followed[0], e->rpn_number[0]) << std::hex << status << " " << d1;
                        ASSERT_EQ(followed[1], e->rpn_number[1]) << std::hex << status << " " << d1;
                        changes += judged;
                        ++checked;
                        // Keep the voices from filling up with notes.
                        if ((status & 0xF0) == 0x90)
                            synth_engine_reset_keys(e);
                    }
    }
    EXPECT_GT(changes, 1000) << checked << " messages";
}

// A controller value a full queue may drop is replaced whole by a later value
// of the same controller: the engine ends as with the later value alone,
// with notes held on several channels, the pedal down or up, in every mode.
// The pedal, the RPN and data entry controllers and the channel mode
// controllers are never dropped, wherever the mapping puts them.
TEST_F(MidiTest, AValueThatMayBeDroppedIsReplacedWholeByTheNextOne)
{
    static std::unique_ptr<synth_engine_t> other(new synth_engine_t);
    synth_engine_t* f = other.get();
    int replaceable = 0;
    for (const Setting& s : settings())
    {
        // A whole init per setting; per case only the MIDI records are reset.
        mapping = s.mapping;
        synth_engine_init(e, &mapping);
        synth_engine_init(f, &mapping);
        for (int pedal : { 0, 127 })
            for (int channel = 0; channel < 16; ++channel)
                for (int cc = 0; cc < 128; ++cc)
                {
                    e->midi_mode = s.mode;
                    const synth_midi_control_role_t role = synth_midi_control_role(e, cc);
                    const bool mayDrop = synth_midi_value_replaceable(e, cc);
                    const bool switchOrMode = role == SYNTH_CONTROL_HOLD_PEDAL || role == SYNTH_CONTROL_RPN_MSB
                                              || role == SYNTH_CONTROL_RPN_LSB || role == SYNTH_CONTROL_DATA_ENTRY
                                              || role >= SYNTH_CONTROL_ALL_SOUND_OFF;
                    if (switchOrMode)
                    {
                        ASSERT_FALSE(mayDrop) << "controller " << cc;
                    }
                    if (!mayDrop)
                        continue;
                    ++replaceable;
                    const auto prepare = [&](synth_engine_t* x) {
                        synth_engine_init_midi(x);
                        x->midi_mode = s.mode;
                        x->shortest_gate = 0;
                        x->hold_pedal = 0;
                        x->volume_controller = 127.0f;
                        std::memset(x->voice_active, 0, sizeof x->voice_active);
                        x->callback_user = &calls;
                        x->program_change_callback = &MidiCalls::onProgram;
                        x->poly_mode_callback = &MidiCalls::onMode;
                        const uint8_t start[] = { (uint8_t) (0xB0 | channel), (uint8_t) s.mapping.holdPedalCC,
                                                  (uint8_t) pedal, (uint8_t) (0x90 | channel), 60, 100, 0x90, 64, 90,
                                                  (uint8_t) (0x90 | ((channel + 1) & 15)), 67, 80 };
                        synth_midi_process(x, start, sizeof start, 5);
                    };
                    prepare(e);
                    prepare(f);
                    const uint8_t both[] = { (uint8_t) (0xB0 | channel), (uint8_t) cc, 127,
                                             (uint8_t) (0xB0 | channel), (uint8_t) cc, 3 };
                    synth_midi_process(e, both, 6, 9);
                    synth_midi_process(f, both + 3, 3, 9);
                    const auto same = [&](const void* a, const void* b, size_t n) { return std::memcmp(a, b, n) == 0; };
                    // The records point into their own engine: compared with e's pointers.
                    bool equal = same(e->key_storage, f->key_storage, sizeof e->key_storage)
                                 && same(e->channel_state, f->channel_state, sizeof e->channel_state)
                                 && e->volume_controller == f->volume_controller && e->hold_pedal == f->hold_pedal
                                 && same(e->rpn_number, f->rpn_number, 2) && e->rpn_data == f->rpn_data;
                    for (int v = 0; v < SYNTH_VOICE_COUNT && equal; ++v)
                    {
                        synth_voice_input_t in = f->voice_inputs[v];
                        in.held_notes = e->voice_inputs[v].held_notes;
                        in.held_velocities = e->voice_inputs[v].held_velocities;
                        in.latched_notes = e->voice_inputs[v].latched_notes;
                        in.latched_velocities = e->voice_inputs[v].latched_velocities;
                        in.chord_notes = e->voice_inputs[v].chord_notes;
                        in.chord_velocities = e->voice_inputs[v].chord_velocities;
                        synth_note_state_t ns = f->note_states[v];
                        ns.input = e->note_states[v].input;
                        equal = same(&in, &e->voice_inputs[v], sizeof in) && same(&ns, &e->note_states[v], sizeof ns);
                    }
                    ASSERT_TRUE(equal)
                        << "controller " << cc << " on channel " << channel << ", mode " << (int) s.mode << ", pedal "
                        << pedal;
                }
    }
    EXPECT_GT(replaceable, 10000);
}
