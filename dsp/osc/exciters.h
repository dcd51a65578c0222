#pragma once
// The noise exciters: unpitched sources that excite physical models or stand
// alone as percussive and breath sounds.
//  - strike: recorded hits, single impulses or bouncing particles, chosen by
//    the mallet control; shapes its own amplitude;
//  - wind: a stored noise table read at a variable speed with random jumps,
//    through a four-stage all-pass diffuser; shapes its own amplitude;
//  - bow: a randomly sign-flipping signal mixed with white noise, low-passed;
//    the voice applies its level.
#include "engine/dsp_contract.h"

#include <cstdint>

// Critically damped trapezoidal state-variable low-pass (damping 2), with the
// coefficients of one timbre index of the exciter filter table.
struct synth_dsp_exciter_lowpass_t
{
    float s1 = 0.0f, s2 = 0.0f;
    float g = 0.0f, r = 0.0f, h = 0.0f; // last used

    void set(int index);
    float step(float x)
    {
        const float hp = (x - (r + g) * s1 - s2) * h;
        const float t1 = g * hp;
        const float bp = t1 + s1;
        s1 = bp + t1;
        const float t2 = g * bp;
        const float lp = t2 + s2;
        s2 = lp + t2;
        return lp;
    }
};

class synth_dsp_osc_strike final : public synth_dsp_osc
{
public:
    static constexpr int TIMBRE_BYTE = 1, MALLET_BYTE = 2, TRIGGER_BYTE = 3;

    void render(synth_dsp_osc_context_t* context) override;
    bool handles_amplitude() override { return true; }

    // In the hits, 16.16 fixed point. A module built rests past their end, as
    // one that has run idle since its last hit: it plays at its first trigger.
    static constexpr uint32_t RESTING = 0xFFFFu << 16;
    uint32_t position = RESTING;
    uint32_t countdown = 0; // samples until the impulse; 0 when none is pending
    uint32_t wait = 0;      // samples until the next particle
    float period = 0.0f;    // particle period, in units of 7,200 samples
    float envelope = 0.0f;  // particle envelope, 1 at the trigger
    float gain = 0.0f;      // smoothed gain
    synth_dsp_exciter_lowpass_t filter;
    // A hit still playing when the next starts fades out over TAIL samples
    // at its own gain, under the new one, rather than stop dead. It goes on
    // as it was playing: its pair of hits, their weight and its speed are
    // kept, whatever mallet and timbre the new hit takes.
    static constexpr uint32_t TAIL = 240;
    uint32_t tail_position = 0; // in the hits, 16.16 fixed point
    uint32_t tail_left = 0;     // samples of the fade to go; 0 when none
    float tail_gain = 0.0f;
    // The pair, weight and speed the hits were read with in the last block
    // in samples mode (step 0 before the first).
    int hit_first = 0;
    float hit_weight = 0.0f;
    uint32_t hit_step = 0;
    int tail_first = 0;         // the fading hit's pair: hits first and first + 1
    float tail_weight = 0.0f;   // of the second hit
    uint32_t tail_step = 0;     // its reading speed, 16.16 fixed point

private:
    bool play_samples(float* out, float* tail, float m, float h, bool trig);
    void play_impulse(float* out, float m, float a, bool trig);
    void play_particles(float* out, float m, float a);
};

class synth_dsp_osc_wind final : public synth_dsp_osc
{
public:
    static constexpr int TIMBRE_BYTE = 1, COLOR_BYTE = 2, FLOW_BYTE = 3;
    static constexpr int RING = 1024;

    void render(synth_dsp_osc_context_t* context) override;
    bool handles_amplitude() override { return true; }

    float ring[RING] = {};  // diffuser delay memory
    uint32_t index = 0;     // steps down, 0..1023
    uint32_t position = 0;  // in the reading window, 15.17 fixed point
    float gain = 0.0f;      // smoothed level
};

class synth_dsp_osc_bow final : public synth_dsp_osc
{
public:
    static constexpr int TIMBRE_BYTE = 1, PRESSURE_BYTE = 2;

    void render(synth_dsp_osc_context_t* context) override;

    float sign = 0.0f; // 0 until the first retrigger, then +-0.5
    synth_dsp_exciter_lowpass_t filter;
};
