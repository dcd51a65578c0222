#pragma once
// The control layer of a voice: after the audio path of a block it derives the
// gates, triggers, pitches and value sources that the next block reads, from
// the voice's control record and the patch's general modules, and runs the
// sixteen modulators.
#include "engine/engine_records.h"

#include <cstdint>

// What one block of the control layer reads besides the voice.
struct synth_control_io_t
{
    const synth_voice_input_t* input;
    const uint8_t* patch;             // the live image, with this block's slot references
    const synth_mod_slots_t* slots;
    uint32_t block_counter;
    const uint8_t* tuning_note;       // never null
    const uint16_t* tuning_fraction;  // never null
    const float* audio[SYNTH_AUDIO_COUNT]; // zeros, input left, right, main and aux after the path
    uint8_t settle;                   // a settled block: glide, bend and the modulators start at their targets
};

// Steps the control layer once; returns the effective gate of the block. The
// trigger flags raised here and by the modulators stay set for the next block.
bool synth_voice_control(synth_voice_t* voice, const synth_control_io_t* io);

// Whether the control layer of the voice's block (synth_voice_control with
// this input, image and slots, the voice as it stands) may take values from
// the shared random table: a modulator of a type that may draw, or a step of
// the arpeggiator (which steps, and draws, whether or not it is enabled).
// The judgement runs the control layer's own clock and arpeggiator decisions.
bool synth_voice_control_may_draw(const synth_voice_t* voice, const synth_voice_input_t* input, const uint8_t* patch,
                                  const synth_mod_slots_t* slots);

// ---------------------------------------------------------------------------
// Arpeggiator orders (mode 0..14, n held notes, k a position in the pattern)
// ---------------------------------------------------------------------------
constexpr uint8_t SYNTH_ARP_MODE_ORDER = 13;
constexpr uint8_t SYNTH_ARP_MODE_RANDOM = 14;
constexpr uint8_t SYNTH_ARP_MODE_OFF = 15; // 15 and above choose no note
constexpr uint8_t SYNTH_ARP_RATE_TRIGGER = 14; // rates from 14 on step on the arpeggiator-step trigger

// Steps of one pass through the pattern; 0 chooses no note.
uint64_t synth_arp_pattern_length(uint8_t mode, uint64_t n);

// Index into the notes sorted by pitch for pattern position k (0 <= k < the
// pattern length) of the sorted modes 0..12; for order mode the list position
// k itself. Always below n.
uint64_t synth_arp_order_index(uint8_t mode, uint64_t k, uint64_t n);
