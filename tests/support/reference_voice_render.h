#pragma once
// The voice render before its block-wise rewrite: same arguments and contract
// as synth_voice_render.
#include "engine/engine_records.h"

#include <cstdint>

bool reference_voice_render(synth_voice_t* voice, const synth_voice_input_t* input, const float* input_left,
                            const float* input_right, float* output_left, float* output_right, float gain,
                            uint8_t* patch, bool fading, uint32_t block_counter, const uint8_t* tuning_note,
                            const uint16_t* tuning_fraction, float* meter_state, uint8_t monitor_point);
