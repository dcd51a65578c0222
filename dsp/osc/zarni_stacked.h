#pragma once
// Macro-oscillators that stack oscillators or feed one through a comb: three
// voices at intervals, a swarm of detuned saws under a high-pass, a saw
// through a tuned comb, and two band-limited pulse trains. The voice applies
// the level.
#include "dsp/osc/zarni_core.h"
#include "engine/dsp_contract.h"

// Three oscillators of one waveform at the pitch and two intervals.
class synth_dsp_osc_zarni_x3 final : public synth_dsp_osc
{
public:
    static constexpr int WAVEFORM_BYTE = 6;
    void render(synth_dsp_osc_context_t* context) override;

    // One set per waveform: switching continues the selected set where it
    // stopped and leaves the others alone.
    struct set_t
    {
        float previous_pitch = 1.0f;
        synth_dsp_zarni_step_t osc[3];
        float interval2 = 0.0f, interval3 = 0.0f;
    };
    set_t square_set, saw_set, triangle_set, sine_set;
    struct ring_t
    {
        uint32_t phase[3] = {};
        float interval2 = 0.0f, interval3 = 0.0f;
    } ring;
    float pitch2_smoother = 0.0f;
    float pitch3_smoother = 0.0f;

private:
    void render_set(synth_dsp_osc_context_t* c, set_t& s, int waveform, float pitch);
    void render_ring(synth_dsp_osc_context_t* c, float pitch);
};

// Seven saws detuned upward, then a resonant high-pass.
class synth_dsp_osc_zarni_sawswarm final : public synth_dsp_osc
{
public:
    synth_dsp_osc_zarni_sawswarm();
    void render(synth_dsp_osc_context_t* context) override;

    synth_dsp_zarni_step_t saw[7];
    int32_t highpass_offset = 0;
    float detune_amount = 0.0f;
    int16_t lowpass = 0;
    int16_t bandpass = 0;
    float detune_smoother = 0.0f;
    float filter_smoother = 0.0f;
};

// A saw through a comb tuned relative to the pitch, with feedback.
class synth_dsp_osc_zarni_sawcomb final : public synth_dsp_osc
{
public:
    static constexpr int LINE = 8192;
    void render(synth_dsp_osc_context_t* context) override;

    int16_t line[LINE] = {};
    float previous_increment = 0.001f;
    synth_dsp_zarni_step_t saw;
    uint32_t write_position = 0;
    float tuning_offset = 1.0f;
    int32_t delay_pitch = 0; // 1/128 semitone, glides toward the played pitch
    int16_t feedback_gain = 0;
    float tuning_smoother = 0.0f;
    float feedback_smoother = 0.0f;
};

// Two band-limited pulse trains; the harmonic count follows the waveform
// parameter and the pitch.
class synth_dsp_osc_zarni_buzz final : public synth_dsp_osc
{
public:
    void render(synth_dsp_osc_context_t* context) override;

    uint32_t phase1 = 0;
    uint32_t phase2 = 0;
    float waveform_smoother = 0.0f;
    float detune_smoother = 0.0f;
};

// The two comb tables (0..14) and their 16-bit fade for a pitch A in 1/128
// semitone and a 16-bit waveform value.
struct synth_dsp_zarni_buzz_tables_t
{
    int first, second;
    uint32_t fade;
};
synth_dsp_zarni_buzz_tables_t synth_dsp_zarni_buzz_tables(int32_t pitch, int32_t waveform);
