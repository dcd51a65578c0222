#pragma once
// MIDI controller assignments of the document, read by the MIDI interpreter.
#include <cstdint>

// Controller bytes: a control-change number 0..127, 128 aftertouch, 129 none.
constexpr uint8_t SYNTH_CC_AFTERTOUCH = 128;
constexpr uint8_t SYNTH_CC_NONE = 129;

struct synth_midi_mapping_t
{
    uint8_t exprCC[3];
    uint8_t ctrlCC[4][2];
    uint8_t volumeCC;
    uint8_t holdPedalCC;
    uint8_t bendRange;    // semitones
    uint8_t channel;      // 0..15, 16 all
    uint8_t mpeBendRange; // semitones
    int32_t mpePressure;  // 0 none, 1 expression, 2..5 controls A..D
    int32_t mpeSlide;
};

constexpr synth_midi_mapping_t synth_midi_mapping_default = {
    { 2, 11, 129 }, { { 1, 129 }, { 75, 74 }, { 76, 128 }, { 12, 84 } }, 7, 64, 2, 16, 48, 1, 3
};
