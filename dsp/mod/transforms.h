#pragma once
// Value transforms: range, curve and slew of one value source per block.
#include "base/curve_tables.h"
#include "dsp/mod/mod_common.h"

// Shaped curve of x for a unipolar amount a: type 0 bends toward the log
// (a < 0.5) or exponential (a > 0.5) curve, type 1 toward the plateau or
// sigmoid; |x| is limited to 1 and the sign kept.
float synth_dsp_mod_shaped_curve(float x, float a, uint8_t type);

// x limited to the range of two 0..127 bound values read as v / 127; bounds
// given the wrong way round mirror x first.
float synth_dsp_mod_range_clamp(float x, float lo_value, float hi_value);

// Once-per-block linear ramp toward a target over the smoothing time of a
// 0..127 time value.
struct synth_dsp_mod_ramp_t
{
    float current = 0.0f;
    float last_time = 0.0f;
    uint64_t steps = 0;
    float increment = 0.0f;
    float last_target = 0.0f;

    float step(float target, float time);
};

class synth_dsp_mod_xform final : public synth_dsp_mod
{
public:
    void process(synth_dsp_mod_context_t* c) override;
    synth_dsp_mod_ramp_t ramp;
};

class synth_dsp_mod_curve final : public synth_dsp_mod
{
public:
    void process(synth_dsp_mod_context_t* c) override;
};

class synth_dsp_mod_quantize final : public synth_dsp_mod
{
public:
    void process(synth_dsp_mod_context_t* c) override;
};

class synth_dsp_mod_polarize final : public synth_dsp_mod
{
public:
    void process(synth_dsp_mod_context_t* c) override;
};

class synth_dsp_mod_smooth final : public synth_dsp_mod
{
public:
    void process(synth_dsp_mod_context_t* c) override;
    synth_dsp_mod_ramp_t ramp;
    float exponential = 0.0f;
};

class synth_dsp_mod_accumulate final : public synth_dsp_mod
{
public:
    void process(synth_dsp_mod_context_t* c) override;
    float lowpass = 0.0f;
    float accumulator = 0.0f;
    uint8_t falling = 0;
};

// Wrap of an accumulator that passed 1: into (0, 1], exactly 1.0 staying
// 1.0; a value that is not finite gives 0.
float synth_dsp_mod_accumulate_wrap(float n);

class synth_dsp_mod_lut16 final : public synth_dsp_mod
{
public:
    void process(synth_dsp_mod_context_t* c) override;
};
