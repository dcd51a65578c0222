#pragma once
// Chaotic maps and an elementary cellular automaton, stepped once per
// trigger. Byte 1 resets, byte 3 steps; a reset and a step in one block
// reset first and step from the reset state.
#include "dsp/mod/mod_common.h"

// Parameter curves of the logistic (r) and tent (mu) maps for a 0..127 value.
float synth_dsp_mod_logistic_r(float v);
float synth_dsp_mod_tent_mu(float v);

class synth_dsp_mod_logistic_map final : public synth_dsp_mod
{
public:
    void process(synth_dsp_mod_context_t* c) override;
    float x = 0.5f;
};

class synth_dsp_mod_tent_map final : public synth_dsp_mod
{
public:
    void process(synth_dsp_mod_context_t* c) override;
    float x = 0.5f;
};

class synth_dsp_mod_circle_map final : public synth_dsp_mod
{
public:
    void process(synth_dsp_mod_context_t* c) override;
    float x = 0.5f;
};

// Five equations morphed by the equation byte; the state is folded into 0..1.
class synth_dsp_mod_chaotic_map final : public synth_dsp_mod
{
public:
    void process(synth_dsp_mod_context_t* c) override;
    float x = -1.0f; // negative: not started
    float previous = -1.0f;
};

// One step of the morphed map from x with the previous value y, for an
// equation position e = 0..5, before folding.
float synth_dsp_mod_chaotic_equation(float x, float y, float e);
// u folded into 0..1 (mirrored on odd integer parts); non-finite reads 0.
float synth_dsp_mod_fold_unit(float u);

// The list of elementary rules the rule byte chooses from.
extern const uint8_t synth_dsp_ca_rules[94];

class synth_dsp_mod_cellular_automaton final : public synth_dsp_mod
{
public:
    void process(synth_dsp_mod_context_t* c) override;
    uint8_t cells[32] = {};
    uint8_t started = 0;
};

// Seeds cells[32] from an initial state: a single cell below 32, else the
// pattern of a linear congruential generator seeded with the state.
void synth_dsp_mod_ca_seed(uint8_t (&cells)[32], int state);
// One in-place sweep of rule R from cell 0 to cell 31 around the ring.
void synth_dsp_mod_ca_sweep(uint8_t (&cells)[32], uint8_t rule);
