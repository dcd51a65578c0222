#pragma once
// One-bus gain effects: the saturating amplifier (drive gain curves and the
// soft clipper), the overdrive (a rational saturator whose knee moves with
// the drive, output falling 10 dB at full drive) and the VCA. The saturation
// stage is shared with the cross-fade and cross-modulation effects.
#include "base/dsp_math.h"
#include "dsp/conventions.h"

// Pre-gain, clip, post-gain on count samples in place; both gains follow
// their targets per sample (coefficient 0.99856144), the post-gain updated
// before it is applied.
inline void synth_dsp_fx_saturate(float* pre, float* post, float pre_target, float post_target, float* x,
                                  int count)
{
    float a = *pre, b = *post;
    for (int n = 0; n < count; ++n)
    {
        a = synth_dsp_smooth(a, pre_target, SYNTH_DSP_SMOOTH_SAMPLE);
        const float y = synth_dsp_soft_clip(x[n] * a);
        b = synth_dsp_smooth(b, post_target, SYNTH_DSP_SMOOTH_SAMPLE);
        x[n] = b * y;
    }
    *pre = a;
    *post = b;
}

class synth_dsp_fx_saturating_amplifier final : public synth_dsp_fx
{
public:
    static constexpr int DRY_WET_BYTE = 2, GAIN_BYTE = 3, OVERSAMPLING_BYTE = 4;

    synth_dsp_fx_saturating_amplifier() { synth_dsp_fx_oversampler_init(&os); }
    void process(synth_dsp_fx_context_t* c) override;

    synth_dsp_fx_oversampler_t os;
    float pre = 0.0f, post = 0.0f, fade = 0.0f, mix = 0.0f;
};

class synth_dsp_fx_drive final : public synth_dsp_fx
{
public:
    static constexpr int DRY_WET_BYTE = 2, DRIVE_BYTE = 3, OVERSAMPLING_BYTE = 4;

    synth_dsp_fx_drive() { synth_dsp_fx_oversampler_init(&os); }
    void process(synth_dsp_fx_context_t* c) override;

    // Output gain target of a settled drive h: about 10^(-h/2).
    static float output_gain(float h);

    synth_dsp_fx_oversampler_t os;
    float drive = 0.0f, gain = 0.0f, mix = 0.0f;
};

class synth_dsp_fx_vca final : public synth_dsp_fx
{
public:
    static constexpr int LEVEL_BYTE = 2;

    void process(synth_dsp_fx_context_t* c) override;

    float level = 0.0f;
};
