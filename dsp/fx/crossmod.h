#pragma once
// Effects that combine the voice's two buses: they read "this bus" (byte 1:
// 0 main, else aux) and the other bus and overwrite only this bus. The plain
// cross-fader mixes them at constant power; the other five saturate both
// (drive gain curves, soft clipper) and combine them at 1x, 2x or 4x: a
// cross-fade, a wavefold of their sum and product, a ring modulation
// (digital product or diode model), an XOR of their 15-bit codes, or a
// morph through four comparisons.
#include "dsp/conventions.h"

#include <cstdint>

// Constant-power cross-fade: X the other bus's gain, Y this bus's, with
// X^2 + Y^2 = 1/2 everywhere.
struct synth_dsp_crossfade_curves_t
{
    float other[257];
    float self[257];
};
extern const synth_dsp_crossfade_curves_t synth_dsp_crossfade_curves;

// Fold curve over positions -2048..2048 (index position + 2048), read as
// value / 32767.
extern const int16_t synth_dsp_fold_table[4097];

// (X, Y) of a unipolar mix v: (0.70710677, 0) from 1.0 up, otherwise
// interpolated at 255 v.
void synth_dsp_crossfade_lookup(float v, float* other_gain, float* self_gain);

// Fold curve at position p (fractional; the fraction is taken from the
// truncation toward zero), held at its end values from +-2048 outwards.
float synth_dsp_fold(float p);

// Saturation and rates shared by the five saturating effects.
struct synth_dsp_fx_crossmod_t
{
    synth_dsp_upsampler_2x_t up_self_2x, up_other_2x;
    synth_dsp_decimator_t down_2x;
    synth_dsp_upsampler_4x_t up_self_4x, up_other_4x;
    synth_dsp_decimator_t down_4x;
    float pre_self = 0.0f, post_self = 0.0f, pre_other = 0.0f, post_other = 0.0f;
    float mix = 0.0f;

    synth_dsp_fx_crossmod_t()
        : up_self_2x{}, up_other_2x{}, down_2x{{}, 47}, up_self_4x{}, up_other_4x{}, down_4x{{}, 47}
    {
    }

    // Record bytes of one effect.
    struct bytes_t
    {
        int gain, gain2, dry_wet, oversampling;
    };

    // Saturates both buses into the shaped signals A (this bus) and B (the
    // other bus) at the rate of the oversampling byte, hands them to
    // combine(A, B, count), which leaves its result in A, brings that back
    // to 48 samples and mixes it into this bus by the dry/wet byte.
    template <class Combine>
    void run(synth_dsp_fx_context_t* c, bytes_t b, Combine&& combine);
};

class synth_dsp_fx_crossfader final : public synth_dsp_fx
{
public:
    static constexpr int MIX_BYTE = 2;
    void process(synth_dsp_fx_context_t* c) override;

    float gain_other = 0.0f, gain_self = 1.0f;
};

class synth_dsp_fx_crossfader_drive final : public synth_dsp_fx
{
public:
    static constexpr int MIX_BYTE = 5;
    void process(synth_dsp_fx_context_t* c) override;

    synth_dsp_fx_crossmod_t core;
    float gain_other = 0.0f, gain_self = 1.0f;
};

class synth_dsp_fx_crossfolder final : public synth_dsp_fx
{
public:
    static constexpr int FOLD_BYTE = 5;
    void process(synth_dsp_fx_context_t* c) override;

    synth_dsp_fx_crossmod_t core;
    float fold = 0.0f;
};

class synth_dsp_fx_ringmod final : public synth_dsp_fx
{
public:
    static constexpr int BOOST_BYTE = 5, ANALOG_BYTE = 6;
    void process(synth_dsp_fx_context_t* c) override;

    // The diode model's curve: sign(v) 0.04324766 (2 max(|v| - 0.667, 0))^2.
    static float diode(float v);

    synth_dsp_fx_crossmod_t core;
    float boost = 0.0f;
};

class synth_dsp_fx_xormod final : public synth_dsp_fx
{
public:
    static constexpr int BITS_BYTE = 5;
    void process(synth_dsp_fx_context_t* c) override;

    synth_dsp_fx_crossmod_t core;
    float blend = 0.0f;
};

class synth_dsp_fx_cmpmod final : public synth_dsp_fx
{
public:
    static constexpr int OPERATOR_BYTE = 5;
    void process(synth_dsp_fx_context_t* c) override;

    synth_dsp_fx_crossmod_t core;
    float op = 0.0f;
};
