#pragma once
// The filter effects: a four-stage resonant ladder with eleven response
// modes, a two-pole state-variable filter with four outputs, and a simple EQ
// (peaking band, then one-pole high-pass and low-pass). The ladder and the
// state-variable filter share the keyfollowed cutoff, a tangent
// approximation, a ramp of cutoff and resonance across the block and the soft
// clipper.
#include "engine/dsp_contract.h"

// Normalised cutoff of the block (three times the phase increment of the
// cutoff note, below 1) from the cutoff and keyfollow bytes.
float synth_dsp_filter_cutoff(uint8_t cutoff, uint8_t keyfollow, const synth_dsp_fx_context_t* c);

// tan(F * pi / 2) by an odd polynomial, mirrored through 1 / tan above 0.5.
float synth_dsp_filter_tangent(float F);

struct synth_dsp_ladder_stages_t
{
    float s1, y1, s2, y2, s3, y3, s4, y4;
    float u; // the clipped input
};

typedef float (*synth_dsp_ladder_out_t)(const synth_dsp_ladder_stages_t*);
float synth_dsp_ladder_out_lp1(const synth_dsp_ladder_stages_t* s);
float synth_dsp_ladder_out_lp2(const synth_dsp_ladder_stages_t* s);
float synth_dsp_ladder_out_lp3(const synth_dsp_ladder_stages_t* s);
float synth_dsp_ladder_out_lp4(const synth_dsp_ladder_stages_t* s);
float synth_dsp_ladder_out_hp1(const synth_dsp_ladder_stages_t* s);
float synth_dsp_ladder_out_hp2(const synth_dsp_ladder_stages_t* s);
float synth_dsp_ladder_out_hp3(const synth_dsp_ladder_stages_t* s);
float synth_dsp_ladder_out_hp4(const synth_dsp_ladder_stages_t* s);
float synth_dsp_ladder_out_bp1(const synth_dsp_ladder_stages_t* s);
float synth_dsp_ladder_out_bp2(const synth_dsp_ladder_stages_t* s);
float synth_dsp_ladder_out_notch(const synth_dsp_ladder_stages_t* s);

class synth_dsp_fx_filter_ladder final : public synth_dsp_fx
{
public:
    void process(synth_dsp_fx_context_t* context) override;

    synth_dsp_ladder_stages_t stages{};
    float k = 0.0f, c = 0.0f, G = 0.0f, w = 0.0f;
    float previous_cutoff = 0.0f, previous_resonance = 0.0f;
    float cutoff = 0.0f; // block-smoothed
    float mix = 0.0f;
};

// Several voices' instances run their recursions side by side, one per
// vector lane (group_process); each gives what process() gives it alone.
class synth_dsp_fx_filter_svf final : public synth_dsp_fx
{
public:
    void process(synth_dsp_fx_context_t* context) override;
    group_fn_t group_process() const override { return &process_group; }
    bool groups_only_behind_a_stop() const override { return true; }
    void begin_block(synth_dsp_fx_context_t* context) override;
    static void process_group(synth_dsp_fx* const* fxs, synth_dsp_fx_context_t* const* contexts, int count);

    float s1 = 0.0f, s2 = 0.0f;
    float previous_cutoff = 0.0f, previous_resonance = 0.0f;
    float cutoff = 0.0f; // block-smoothed
    float mix = 0.0f;
};

class synth_dsp_fx_simple_eq final : public synth_dsp_fx
{
public:
    void process(synth_dsp_fx_context_t* context) override;

    float hp_state = 0.0f, hp_coefficient = 0.0f;
    float lp_state = 0.0f, lp_coefficient = 0.0f;
    float peak_hp = 0.0f, peak_bp = 0.0f, peak_lp = 0.0f;
    float peak_input_gain = 0.0f, peak_damping = 0.0f, peak_frequency = 0.0f;
    float send = 0.0f, mix = 0.0f;
    float low_pass = 0.0f, high_pass = 0.0f, peak = 0.0f, peak_q = 0.0f, peak_gain = 0.0f; // block-smoothed
};
