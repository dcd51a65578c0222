#pragma once
// Physics modulators: a bouncing ball, eight balls whose impacts make a
// decaying output, and a damped spring following a value source.
#include "dsp/mod/mod_common.h"

struct synth_dsp_mod_ball_t
{
    float height = 0.0f;
    float velocity = 0.0f;
    uint8_t on_ground = 0;
    uint8_t at_rest = 1;

    // One simulation step with step size g and bounce factor e; true on an
    // impact.
    bool step(float g, float e);
    // Thrown from height h (kept when h is 0) at velocity v.
    void throw_up(float h, float v);
};

// Step size and bounce factor for the 0..127 speed and bounciness values,
// throw velocity for a force value.
float synth_dsp_mod_ball_step_size(float v);
float synth_dsp_mod_ball_bounce(float v);
float synth_dsp_mod_ball_throw(float v);

class synth_dsp_mod_bouncing_ball final : public synth_dsp_mod
{
public:
    void process(synth_dsp_mod_context_t* c) override;
    synth_dsp_mod_ball_t ball;
};

class synth_dsp_mod_bouncing_balls final : public synth_dsp_mod
{
public:
    void process(synth_dsp_mod_context_t* c) override;
    synth_dsp_mod_ball_t balls[8];
    uint64_t next_ball = 0;
    float value = 0.0f;
    float previous_sum = 0.0f;
    uint8_t previous_impact = 0;
};

class synth_dsp_mod_spring_damper final : public synth_dsp_mod
{
public:
    void process(synth_dsp_mod_context_t* c) override;
    float y = 0.0f, y1 = 0.0f, x1 = 0.0f;
    uint8_t source = 0;
};
