#pragma once
// Sequencer modulators: one step per trigger through sixteen values, a
// Euclidean rhythm or the bits of an eight-digit hexadecimal number.
#include "dsp/mod/mod_common.h"

class synth_dsp_mod_sequencer final : public synth_dsp_mod
{
public:
    void process(synth_dsp_mod_context_t* c) override;
    uint64_t index = 0;
    float value = 0.0f;
    uint8_t started = 0;
};

class synth_dsp_mod_euclidean_sequencer final : public synth_dsp_mod
{
public:
    void process(synth_dsp_mod_context_t* c) override;
    int32_t position = 0;
    uint8_t beat = 0;
};

// Whether step `position` of a Euclidean rhythm of `beats` in `steps`
// (steps >= 1) rotated by `rotation` has a beat.
bool synth_dsp_mod_euclid_beat(int beats, int steps, int position, int rotation);

class synth_dsp_mod_hexadecimal_sequencer final : public synth_dsp_mod
{
public:
    void process(synth_dsp_mod_context_t* c) override;
    int32_t position = 0;
};

// Pattern length of a hexadecimal pattern: its binary digits counted from the
// nearest float (1 for 0).
int synth_dsp_mod_hex_length(uint32_t pattern);
