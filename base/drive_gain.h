#pragma once

// Drive gain curves: the input gain A and the compensating output gain B of
// the saturating effects (amplifier, cross-fade and cross-modulation) and of
// the tonewheel organ's drive, read together with one index.
struct synth_dsp_drive_gain_curves_t
{
    float input[64];
    float output[64];
};

extern const synth_dsp_drive_gain_curves_t synth_dsp_drive_gain_curves;

// (input gain, output gain) for a unipolar amount v: (24, 1) from 1.0 up,
// otherwise interpolated at 62 v. A NaN or negative amount reads as 0.
void synth_dsp_drive_gain_lookup(float v, float* input_gain, float* output_gain);
