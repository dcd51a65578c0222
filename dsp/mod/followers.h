#pragma once
// Audio followers: level, brightness and onsets of one of the five audio
// buffers, once per block. An input byte of 5 or more outputs 0.0 and leaves
// the state alone.
#include "dsp/mod/mod_common.h"

// Per-sample coefficient at position x (0..128) of a table whose entry i is
// (glide table entry i)^(1/48): 48 samples smooth as much as one block does.
float synth_dsp_mod_follower_sample_coef(float x);

class synth_dsp_mod_envelope_follower final : public synth_dsp_mod
{
public:
    void process(synth_dsp_mod_context_t* c) override;
    float value = 0.0f;
};

class synth_dsp_mod_timbre_follower final : public synth_dsp_mod
{
public:
    void process(synth_dsp_mod_context_t* c) override;
    float stage[4] = {};
    float energy = 0.0f;
    float high_energy = 0.0f;
    float value = 0.0f;
};

// Stage coefficient of the timbre follower's one-pole cascade for a
// normalised frequency w.
float synth_dsp_mod_timbre_stage_coef(float w);

class synth_dsp_mod_drum_trigger final : public synth_dsp_mod
{
public:
    void process(synth_dsp_mod_context_t* c) override;
    struct band_t
    {
        float e1, e2, peak, envelope;
    };
    float low_s1 = 0.0f, low_s2 = 0.0f;   // filter A
    float high_s1 = 0.0f, high_s2 = 0.0f; // filter B
    band_t bands[3] = {};
    float previous = 0.0f;
    // Onsets: the trigger is armed until it fires, then re-armed once the
    // value has fallen clearly below the peak it reached since.
    bool armed = true;
    float peak = 0.0f;
};
