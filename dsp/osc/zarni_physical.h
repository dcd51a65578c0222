#pragma once
// Macro-oscillators that model instruments with delay lines inside the
// object: a plucked string with three alternating strings, a bowed string, a
// single-reed bore and a flute. Each takes the voice's level itself (as
// pluck strength, bow velocity or breath pressure).
#include "dsp/osc/zarni_loop_tuning.h"
#include "dsp/osc/zarni_model_core.h"
#include "engine/dsp_contract.h"

// Buffer shift of a string plucked at phase increment inc: 0 (1024 entries)
// up to 93.75 Hz, one more per octave above.
uint32_t synth_dsp_zarni_pluck_shift(uint32_t inc);
// Octaves that both parts of a loop (16.16 samples), `share`/256 of it in
// line a and the rest in line b, are halved by so that each fits its line
// (the model then plays an octave higher per halving).
int32_t synth_dsp_zarni_split_octaves(uint32_t loop, uint32_t share, uint32_t a_max, uint32_t b_max);
// Splits a loop that fits, less `correction` and times scale / 65536, into
// its two parts. A loop that tuning lengthens past its lines (the flute's
// lowest unhalved pitches at the largest jet shares) stays untuned rather
// than halving into the octave above.
void synth_dsp_zarni_tuned_split(uint32_t loop, int64_t correction, uint32_t scale, uint32_t share, uint32_t* a,
                                 uint32_t a_max, uint32_t* b, uint32_t b_max);
// Output gain of the reed at a level of 0..1; constant below a quarter.
float synth_dsp_zarni_blow_gain(float level);
// Breath noise amount of the flute at a 16-bit pressure: 2100 down to 53.
int32_t synth_dsp_zarni_flute_noise(int32_t pressure16);
// Pole of the flute bore's DC-blocking high-pass (of 65536) at fixed pitch m
// as played: fixed from middle C up, following the pitch below it. A fixed
// corner of 76 Hz took the lowest notes' fundamental out of the loop's gain
// and phase, and they settled on their twelfth.
int32_t synth_dsp_zarni_flute_highpass(int32_t m);

// Three Karplus-Strong strings; each pluck takes the next string while the
// other two ring on.
class synth_dsp_osc_zarni_pluk final : public synth_dsp_osc
{
public:
    static constexpr int TRIGGER_BYTE = 6;
    static constexpr int BUFFER = 1024;
    void render(synth_dsp_osc_context_t* context) override;
    bool handles_amplitude() override { return true; }

    struct string_t
    {
        uint32_t size = 0;     // 1024 >> shift
        uint32_t shift = 0;
        uint32_t mask = 0;
        uint32_t position = 0; // next index to damp
        uint32_t fill = 0;     // entries of the pluck's period still to write
        uint32_t plucked = 0;  // entries the pluck position gives the pluck
        uint32_t start = 0;    // where in its period the pluck is read from
        float pluck_level = 0.0f;
        uint32_t phase = 0;
        uint32_t increment = 0;
        uint32_t pluck_increment_2 = 0; // an octave above the plucked pitch
        int64_t sum = 0;                // of entries 0 to size - 1
    };
    int32_t buffer[3][BUFFER + 1] = {}; // 8 bits below the output's 16
    string_t strings[3];
    float amplitude = 0.0f;
    int active = 0;
    float damping_smoother = 0.0f;
    float position_smoother = 0.0f;
};

// A bow's friction junction between a bridge line and a nut line, through a
// body resonance.
class synth_dsp_osc_zarni_bowd final : public synth_dsp_osc
{
public:
    void render(synth_dsp_osc_context_t* context) override;
    bool handles_amplitude() override { return true; }

    int16_t bridge[1024] = {};
    int16_t nut[4096] = {};
    uint32_t write = 0;
    int32_t lowpass = 0;
    int32_t body1 = 0, body2 = 0;
    float friction_smoother = 0.0f;
    float position_smoother = 0.0f;
    // Loop correction by pitch (the calibration tool puts its own here).
    const int32_t* tuning = synth_dsp_zarni_bow_tuning_table;
};

// A reed driven by breath pressure at the end of a bore line.
class synth_dsp_osc_zarni_blow final : public synth_dsp_osc
{
public:
    void render(synth_dsp_osc_context_t* context) override;
    bool handles_amplitude() override { return true; }

    int16_t bore[2048] = {};
    uint32_t write = 0;
    int16_t body = 0;
    int32_t previous_read = 0;
    float pressure_smoother = 0.0f;
    float geometry_smoother = 0.0f;
};

// An air jet against an edge, feeding a bore.
class synth_dsp_osc_zarni_flut final : public synth_dsp_osc
{
public:
    void render(synth_dsp_osc_context_t* context) override;
    bool handles_amplitude() override { return true; }

    int8_t bore[4096] = {};
    int8_t jet[1024] = {};
    int32_t previous_lowpass = 0;
    int32_t highpass = 0;
    int32_t lowpass = 0;
    uint16_t write = 0;
    float pressure_smoother = 0.0f;
    float geometry_smoother = 0.0f;
    // Loop correction by pitch and pressure, and scale by geometry (the
    // calibration tool puts its own here).
    const int32_t* tuning = synth_dsp_zarni_flute_tuning_table;
    const uint32_t* geometry_tuning = synth_dsp_zarni_flute_geometry_table;

    // Peak of the sine a note starts the bore with (of the line's 127).
    static constexpr float START_LEVEL = 40.0f;

private:
    // The lines and filters as a note starts, for a loop of `loop` (16.16
    // samples, two periods).
    void start_note(uint32_t loop);
    // The sample loop; Resting once the voice's envelope has closed.
    template <bool Resting>
    void run(synth_dsp_osc_context_t* c, int32_t breath, int32_t z, int32_t coefficient, int32_t highpass_pole,
             uint32_t jet_delay, uint32_t bore_delay);
};
