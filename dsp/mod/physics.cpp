#include "dsp/mod/physics.h"

#include "base/tables.h"

namespace {

constexpr float step_sizes[8] = {0.0001f, 0.001f, 0.005f, 0.01f, 0.025f, 0.05f, 0.1f, 0.1f};
constexpr float bounces[8] = {0.0f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 0.99f, 0.99f};
constexpr float stiffnesses[9] = {0.00001f, 0.0001f, 0.0005f, 0.001f, 0.0025f, 0.005f, 0.01f, 0.02f, 0.02f};
constexpr float dampings[8] = {0.0f, 0.0001f, 0.001f, 0.005f, 0.01f, 0.025f, 0.1f, 0.15f};

// Table position steps * v / 128, steps at 127.
float position(float v, float steps)
{
    return v >= 127.0f ? steps : steps * v / 128.0f;
}

} // namespace

float synth_dsp_mod_ball_step_size(float v) { return synth_dsp_table_lerp(step_sizes, position(v, 6.0f)); }
float synth_dsp_mod_ball_bounce(float v) { return synth_dsp_table_lerp(bounces, position(v, 6.0f)); }
float synth_dsp_mod_ball_throw(float v) { return v >= 127.0f ? 1.41f : v * 0.011015625f; }

bool synth_dsp_mod_ball_t::step(float g, float e)
{
    velocity -= g;
    height += g * velocity;
    if (height >= 0.001f)
    {
        on_ground = 0;
        return false;
    }
    height = 0.0f;
    velocity = -velocity * e;
    if (on_ground)
        at_rest = 1;
    on_ground = 1;
    return true;
}

void synth_dsp_mod_ball_t::throw_up(float h, float v)
{
    if (h > 0.0f)
        height = h;
    velocity = v;
    on_ground = 0;
    at_rest = 0;
}

void synth_dsp_mod_bouncing_ball::process(synth_dsp_mod_context_t* c)
{
    if (synth_dsp_mod_trigger(c, 3))
        ball.throw_up(synth_dsp_mod_unipolar(c, 4), synth_dsp_mod_ball_throw(synth_dsp_mod_param(c, 5)));
    else if (ball.at_rest)
    {
        synth_dsp_mod_output(c, 0.0f);
        return;
    }
    const float p = ball.height;
    if (ball.step(synth_dsp_mod_ball_step_size(synth_dsp_mod_param(c, 1)),
                  synth_dsp_mod_ball_bounce(synth_dsp_mod_param(c, 2))))
        synth_dsp_mod_fire(c, 6);
    synth_dsp_mod_output(c, synth_dsp_mod_limit(p, 0.0f, 1.0f));
}

void synth_dsp_mod_bouncing_balls::process(synth_dsp_mod_context_t* c)
{
    if (synth_dsp_mod_trigger(c, 3))
    {
        balls[next_ball & 7].throw_up(synth_dsp_mod_unipolar(c, 4), synth_dsp_mod_ball_throw(synth_dsp_mod_param(c, 5)));
        next_ball = (next_ball + 1) & 7;
    }
    if (previous_impact)
        synth_dsp_mod_fire(c, 7);
    const float g = synth_dsp_mod_ball_step_size(synth_dsp_mod_param(c, 1));
    const float e = synth_dsp_mod_ball_bounce(synth_dsp_mod_param(c, 2));
    float sum = 0.0f;
    bool impact = false;
    for (synth_dsp_mod_ball_t& b : balls)
        if (!b.at_rest && b.step(g, e))
        {
            impact = true;
            sum += b.velocity;
        }
    if (impact)
        value = 0.0f;
    const float a = previous_impact ? synth_dsp_mod_limit(previous_sum, 0.0f, 1.0f) : 0.0f;
    value = synth_dsp_mod_settled(c, value, a);
    if (value <= a)
        value = a;
    else
        value = synth_dsp_smooth(value, a, synth_dsp_mod_glide_coef(synth_dsp_mod_param(c, 6)));
    synth_dsp_mod_output(c, value);
    previous_impact = impact ? 1 : 0;
    previous_sum = sum;
}

void synth_dsp_mod_spring_damper::process(synth_dsp_mod_context_t* c)
{
    const uint8_t s = c->record[1];
    float x = 0.0f;
    if (s < SYNTH_SOURCE_COUNT)
    {
        x = synth_dsp_mod_value(c, 1);
        if (s != source)
        {
            y = y1 = x1 = x;
            source = s;
        }
    }
    const float k = synth_dsp_table_lerp(stiffnesses, position(synth_dsp_mod_param(c, 3), 7.0f));
    const float d = synth_dsp_table_lerp(dampings, position(synth_dsp_mod_param(c, 2), 6.0f));
    const float next = y + (1.0f - d) * (0.99548f * (y - y1) + k * (x1 - y));
    y1 = y;
    y = next;
    x1 = x;
    synth_dsp_mod_output(c, synth_dsp_mod_limit(next, 0.0f, 1.0f));
}
