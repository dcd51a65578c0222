#pragma once
// Value arithmetic: a delay line, sample-and-hold variants, a hysteresis
// comparator, range operations, interpolators and a four-input calculator.
#include "dsp/mod/mod_common.h"

class synth_dsp_mod_delay final : public synth_dsp_mod
{
public:
    static constexpr size_t scratch_bytes = SYNTH_MOD_RING * sizeof(float);
    void init(void* scratch) override;
    void process(synth_dsp_mod_context_t* c) override;
    float* ring = nullptr;
    uint64_t write = 0;
};

// Latch (0), minimum (1) and maximum (2): held = input on a trigger, then
// the minimum or maximum keep the extreme.
template <int Kind>
class synth_dsp_mod_hold final : public synth_dsp_mod
{
public:
    void process(synth_dsp_mod_context_t* c) override;
    float held = 0.0f;
};
using synth_dsp_mod_latch = synth_dsp_mod_hold<0>;
using synth_dsp_mod_min = synth_dsp_mod_hold<1>;
using synth_dsp_mod_max = synth_dsp_mod_hold<2>;

class synth_dsp_mod_compare final : public synth_dsp_mod
{
public:
    void process(synth_dsp_mod_context_t* c) override;
    uint8_t above = 0;
};

// Clamp (0), wrap (1) and fold (2) of x into the range of two 0..127 bound
// values read as v / 127; bounds the wrong way round mirror x first.
float synth_dsp_mod_range(int kind, float x, float min_value, float max_value);

template <int Kind>
class synth_dsp_mod_range_op final : public synth_dsp_mod
{
public:
    void process(synth_dsp_mod_context_t* c) override;
};
using synth_dsp_mod_clamp = synth_dsp_mod_range_op<0>;
using synth_dsp_mod_wrap = synth_dsp_mod_range_op<1>;
using synth_dsp_mod_fold = synth_dsp_mod_range_op<2>;

class synth_dsp_mod_lerp final : public synth_dsp_mod
{
public:
    void process(synth_dsp_mod_context_t* c) override;
};

class synth_dsp_mod_morph final : public synth_dsp_mod
{
public:
    void process(synth_dsp_mod_context_t* c) override;
};

// Piecewise-linear value at t through (0, v[0]), (p1, v[1]), (p2, v[2]),
// (1, v[3]) for unipolar positions p1, p2; t unlimited.
float synth_dsp_mod_morph_value(float p1, float p2, const float (&v)[4], float t);

class synth_dsp_mod_calculate final : public synth_dsp_mod
{
public:
    void process(synth_dsp_mod_context_t* c) override;
};
