#pragma once
// The player's MIDI controller assignments. Part of the document; the MIDI
// interpreter reads it through a pointer at every message.
#include <cstdint>

// Controller bytes hold a control-change number 0..127, 128 for aftertouch
// (channel or polyphonic pressure) or 129 for none.
constexpr uint8_t SYNTH_MIDI_CC_PRESSURE = 128;
constexpr uint8_t SYNTH_MIDI_CC_NONE = 129;
// Channel byte: 0..15 one channel, 16 every channel (15 also passes every channel).
constexpr uint8_t SYNTH_MIDI_CHANNEL_ALL = 16;

// Targets of MPE pressure and slide.
enum synth_mpe_target_t : int32_t
{
    SYNTH_MPE_TARGET_NONE = 0,
    SYNTH_MPE_TARGET_EXPRESSION = 1,
    SYNTH_MPE_TARGET_CONTROL_A = 2, // B, C, D: 3, 4, 5
};

struct synth_midi_mapping_t
{
    uint8_t exprCC[3];     // the three expression controllers
    uint8_t ctrlCC[4][2];  // two controllers for each of controls A-D
    uint8_t volumeCC;
    uint8_t holdPedalCC;
    uint8_t bendRange;     // semitones
    uint8_t channel;       // 0..15, 16 = all
    uint8_t mpeBendRange;  // semitones in MPE mode
    int32_t mpePressure;   // synth_mpe_target_t
    int32_t mpeSlide;      // synth_mpe_target_t, for CC 74
};
static_assert(sizeof(synth_midi_mapping_t) == 24, "one byte each, then two 32-bit fields");

// The mapping of a new document.
inline constexpr synth_midi_mapping_t synth_midi_mapping_default = {
    { 2, 11, SYNTH_MIDI_CC_NONE },
    { { 1, SYNTH_MIDI_CC_NONE }, { 75, 74 }, { 76, SYNTH_MIDI_CC_PRESSURE }, { 12, 84 } },
    7, 64, 2, SYNTH_MIDI_CHANNEL_ALL, 48,
    SYNTH_MPE_TARGET_EXPRESSION, 3,
};
