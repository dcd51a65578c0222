#pragma once
// One voice, one 48-sample block at 48000 Hz: the modulation matrix, the audio
// path (oscillators, buses, effects, general reverb, levels and pan, monitor
// tap, output gain, meters, fade) and the control layer that prepares the
// next block.
#include "engine/engine_records.h"
#include "engine/voice_modules.h"

#include <cstdint>

// Renders one block of `voice` and returns true when its fade gain is below
// 0.0001 in a block where it is fading or still muted after a fade.
//
// - input: the voice's control record for this block (a copy the caller made).
// - input_left/right: 48 samples of audio input at 48000 Hz; null reads silence.
// - output_left/right: 48 samples each, written (not added to).
// - gain: the output gain of the block (the processor's volume curve).
// - patch: the 960-byte live patch image. Mapped bytes are rewritten during the
//   call and restored before it returns.
// - fading: true while the caller waits for the voices to fade out.
// - block_counter: the millisecond counter, one step per engine block.
// - tuning_note/tuning_fraction: the active tuning (null: 12-tone equal).
// - meter_state: 27 peak followers, for the monitored voice only (else null);
//   the levels are written through voice->signal_levels when both are set.
// - monitor_point: synth_dsp_monitor_point_t; 11 and above play the voice.
//
// The voice's mapping_levels and signal_levels pointers are set by the caller
// for the monitored voice and null otherwise.
bool synth_voice_render(synth_voice_t* voice, const synth_voice_input_t* input, const float* input_left,
                        const float* input_right, float* output_left, float* output_right, float gain,
                        uint8_t* patch, bool fading, uint32_t block_counter, const uint8_t* tuning_note,
                        const uint16_t* tuning_fraction, float* meter_state, uint8_t monitor_point);

// The meters' display of a peak follower: 0 below 0.02, 1.0 above 0.92, else
// steps of 0.1 of 10 - 10 (1 - e)^8.
float synth_voice_meter_level(float e);

// Indices of the 27 signal levels.
enum synth_signal_level_t : uint8_t
{
    SYNTH_LEVEL_OSC_MAIN_1 = 0,  // 0-2
    SYNTH_LEVEL_MAIN = 3,
    SYNTH_LEVEL_MAIN_FX_1 = 4,   // 4-8
    SYNTH_LEVEL_MAIN_OUT = 9,
    SYNTH_LEVEL_MAIN_SEND = 10,
    SYNTH_LEVEL_OSC_AUX_1 = 11,  // 11-13
    SYNTH_LEVEL_AUX = 14,
    SYNTH_LEVEL_AUX_FX_1 = 15,   // 15-19
    SYNTH_LEVEL_AUX_OUT = 20,
    SYNTH_LEVEL_AUX_SEND = 21,
    SYNTH_LEVEL_REVERB = 22,
    SYNTH_LEVEL_PAN_LEFT = 23,
    SYNTH_LEVEL_PAN_RIGHT = 24,
    SYNTH_LEVEL_OUT_LEFT = 25,
    SYNTH_LEVEL_OUT_RIGHT = 26
};
