#pragma once
// The plain waveforms: sine, triangle, square, sawtooth and white noise.
// Triangle, square and sawtooth are band-limited by polynomial corrections at
// each corner or edge, with one sample of delay: every sample plays the value
// prepared at the previous sample, corrected for a discontinuity that fell in
// between, and prepares the next. None shapes its own amplitude.
#include "engine/dsp_contract.h"

// Starting increment of the pitched types (about 48 Hz): the first block
// glides from there to the played pitch.
constexpr float SYNTH_OSC_START_INCREMENT = 0.001f;

// One sample of the band-limited triangle, shared with the virtual-analog
// oscillator. phase is 0..1, next the value prepared for the next sample
// (0..1 scale), rising true while the phase is below 0.5; inc is the current
// increment (0 < inc < 0.5). Returns the output sample, -1..1.
inline float synth_dsp_osc_triangle_step(float& phase, float& next, bool& rising, float inc)
{
    phase += inc;
    float b = next;
    const float c = phase - 0.5f;
    const bool r = c < 0.0f;
    const float e = 4.0f * inc;
    float f = 0.0f;
    if (r != rising)
    {
        // Peak crossed between the two samples.
        rising = r;
        const float g = c * 0.5f / inc;
        const float h = (0.5f - g) * (0.5f - g);
        b += (0.3125f - g + (h - 1.5f) * h) * e;
        f = (g - 0.1875f + g * g * (g * g - 1.5f)) * e;
    }
    float v;
    if (phase >= 1.0f)
    {
        // Trough crossed.
        phase -= 1.0f;
        rising = true;
        const float x = phase * 0.5f / inc;
        const float h = (0.5f - x) * (0.5f - x);
        b += (x - 0.3125f + (1.5f - h) * h) * e;
        f += (0.1875f - x + x * x * (1.5f - x * x)) * e;
        v = 2.0f * phase;
    }
    else
        v = c >= 0.0f ? 1.0f - 2.0f * c : 2.0f * phase;
    next = f + v;
    return 2.0f * b - 1.0f;
}

// One sample of the band-limited square, shared with the virtual-analog
// oscillator: advances phase by inc (0 < inc), with the edge up at width pw
// and down at the wrap. next is the value prepared for the next sample
// (0..1 scale), high true while the phase is at or above the width. Returns
// the output sample, -1..1.
inline float synth_dsp_osc_square_step(float& phase, float& next, bool& high, float inc, float pw)
{
    phase += inc;
    float b = next;
    float c = 0.0f;
    const float d = phase - pw;
    const bool h = d >= 0.0f;
    if (h != high)
    {
        // Edge at the width between the two samples: rising as the phase
        // passes the width; falling only when a widening pulse overtakes the
        // phase. A moving width can put d / inc outside the sample, where the
        // correction polynomial would blow up: held to 0..1.
        const float s = h ? 1.0f : -1.0f;
        float t = (h ? d : -d) / inc;
        t = t < 1.0f ? t : 1.0f;
        b += s * t * t * 0.5f;
        c = -s * (1.0f - t) * (1.0f - t) * 0.5f;
        high = h;
    }
    if (phase >= 1.0f)
    {
        // Falling edge at the wrap.
        phase -= 1.0f;
        high = false;
        const float t = phase / inc;
        b -= t * t * 0.5f;
        c += (1.0f - t) * (1.0f - t) * 0.5f;
    }
    next = (phase < pw ? 0.0f : 1.0f) + c;
    return 2.0f * b - 1.0f;
}

// One sample of the band-limited sawtooth, shared with the virtual analog and
// the saw FM: advances phase by inc (0 < inc < 2^31) and returns the value prepared
// at the last sample (0..1 scale), corrected for a wrap in between. A phase
// pushed past 2 by an increment above 1 (the saw FM's modulated core) drops
// all its whole cycles at once, so it never runs away.
inline float synth_dsp_osc_saw_step(float& phase, float& next, float inc)
{
    phase += inc;
    float b = next;
    float c = 0.0f;
    if (phase >= 1.0f)
    {
        phase -= (float) (int) phase;
        const float t = phase / inc;
        b -= t * t * 0.5f;
        c = (1.0f - t) * (1.0f - t) * 0.5f;
    }
    next = phase + c;
    return b;
}

class synth_dsp_osc_sine final : public synth_dsp_osc
{
public:
    void render(synth_dsp_osc_context_t* context) override;

    float previous_increment = SYNTH_OSC_START_INCREMENT;
    float phase = 0.0f;
};

class synth_dsp_osc_triangle final : public synth_dsp_osc
{
public:
    void render(synth_dsp_osc_context_t* context) override;

    float phase = 0.5f;
    float previous_increment = SYNTH_OSC_START_INCREMENT;
    float next_value = 0.0f;
    // Matches the starting phase of 0.5 (not below 0.5), so the first
    // sample plays the prepared -1 without a spurious peak correction.
    bool rising = false;
};

class synth_dsp_osc_square final : public synth_dsp_osc
{
public:
    static constexpr int PULSE_WIDTH_BYTE = 4;

    void render(synth_dsp_osc_context_t* context) override;

    float phase = 0.5f;
    float previous_increment = SYNTH_OSC_START_INCREMENT;
    float previous_width = 0.5f; // clamped width reached at the end of the last block
    float next_value = 0.0f;
    bool high = true;            // phase at or above the width
    float smoothed_width = 0.0f; // per-block smoothed pulse-width target
};

class synth_dsp_osc_sawtooth final : public synth_dsp_osc
{
public:
    void render(synth_dsp_osc_context_t* context) override;

    float phase = 0.5f;
    float previous_increment = SYNTH_OSC_START_INCREMENT;
    float next_value = 0.0f;
};

// White noise from the shared random table: r * 2^-31 - 1 per sample, in
// [-1, 1). Keeps no state; a block takes 48 values of the shared sequence.
class synth_dsp_osc_noise final : public synth_dsp_osc
{
public:
    void render(synth_dsp_osc_context_t* context) override;
};
