#include "dsp/mod/transforms.h"

#include "base/tables.h"

#include <cmath>


float synth_dsp_mod_shaped_curve(float x, float a, uint8_t type)
{
    if (!(x == x))
        return 0.0f;
    const float ax = std::fabs(x);
    const float g = (ax < 1.0f ? ax : 1.0f) * 63.0f;
    const float lin = synth_dsp_table_lerp(synth_dsp_curve_linear_table, g);
    float y;
    if (a < 0.5f)
    {
        const float p = synth_dsp_table_lerp(type == 1 ? synth_dsp_curve_plateau_table : synth_dsp_curve_log_table, g);
        y = p + (lin - p) * 2.0f * a;
    }
    else
    {
        const float q = synth_dsp_table_lerp(type == 1 ? synth_dsp_curve_sigmoid_table : synth_dsp_curve_exp_table, g);
        y = lin + (q - lin) * (2.0f * a - 1.0f);
    }
    return x < 0.0f ? -y : y;
}

float synth_dsp_mod_range_clamp(float x, float lo_value, float hi_value)
{
    const float m = lo_value / 127.0f, mm = hi_value / 127.0f;
    if (mm < m)
        x = m + mm - x;
    return synth_dsp_mod_limit(x, m < mm ? m : mm, m < mm ? mm : m);
}

float synth_dsp_mod_ramp_t::step(float target, float time)
{
    if (time != last_time || target != last_target)
    {
        last_time = time;
        last_target = target;
        const float t = synth_dsp_mod_limit(time, 0.0f, 127.0f);
        // The table tops out at 5000 blocks: the conversion is in range.
        steps = (uint64_t) synth_dsp_table_lerp(synth_dsp_smoothing_time_table, t);
        increment = steps == 0 ? 0.0f : (target - current) * synth_dsp_table_lerp(synth_dsp_smoothing_recip_table, t);
    }
    if (steps == 0)
        current = target;
    else
    {
        current += increment;
        --steps;
    }
    return current;
}

void synth_dsp_mod_xform::process(synth_dsp_mod_context_t* c)
{
    float y = synth_dsp_mod_range_clamp(synth_dsp_mod_value(c, 1), synth_dsp_mod_param(c, 2), synth_dsp_mod_param(c, 3));
    y = synth_dsp_mod_shaped_curve(y, synth_dsp_mod_unipolar(c, 4), c->record[5]);
    const float t = synth_dsp_mod_param(c, ramp.current <= y ? 6 : 7);
    synth_dsp_mod_output(c, ramp.step(y, t));
}

void synth_dsp_mod_curve::process(synth_dsp_mod_context_t* c)
{
    synth_dsp_mod_output(c, synth_dsp_mod_shaped_curve(synth_dsp_mod_value(c, 1), synth_dsp_mod_unipolar(c, 3),
                                                        c->record[2]));
}

void synth_dsp_mod_quantize::process(synth_dsp_mod_context_t* c)
{
    const float n = std::floor(synth_dsp_mod_param(c, 2));
    const float e = n < 3.0f ? 1.0f : n - 1.0f;
    synth_dsp_mod_output(c, std::round(synth_dsp_mod_value(c, 1) * e) / e);
}

void synth_dsp_mod_polarize::process(synth_dsp_mod_context_t* c)
{
    const float x = synth_dsp_mod_value(c, 1);
    synth_dsp_mod_output(c, c->record[2] == 0 ? 2.0f * x - 1.0f : x * 0.5f + 0.5f);
}

void synth_dsp_mod_smooth::process(synth_dsp_mod_context_t* c)
{
    const float x = synth_dsp_mod_value(c, 1);
    const float r = synth_dsp_mod_unipolar(c, 2);
    const float f = c->record[5] != 0 ? r : synth_dsp_mod_unipolar(c, 3);
    // A trigger starts the slew at the value, and so does a settled block,
    // where a slew run all along stands: at a steady value, or for the random
    // source (a new draw every block) at its middle, where a walk over it
    // hovers.
    if (synth_dsp_mod_trigger(c, 6) || c->settle)
    {
        const float at = c->settle && c->record[1] == SYNTH_SOURCE_RANDOM ? 0.5f : x;
        ramp.current = at;
        exponential = at;
        ramp.steps = 0;
    }
    ramp.step(x, (x >= ramp.current ? r : f) * 127.0f);
    const float coef = synth_dsp_table_lerp(synth_dsp_glide_coef_table, (x >= exponential ? r : f) * 127.0f);
    exponential = synth_dsp_smooth(exponential, x, coef);
    synth_dsp_mod_output(c, c->record[4] != 0 ? ramp.current : exponential);
}

float synth_dsp_mod_accumulate_wrap(float n)
{
    if (!std::isfinite(n))
        return 0.0f;
    if (n <= 1.0f)
        return n;
    // Subtracting 1 while above 1: the result lies in (0, 1].
    const float r = n - (std::ceil(n) - 1.0f);
    return r > 0.0f && r <= 1.0f ? r : 1.0f;
}

void synth_dsp_mod_accumulate::process(synth_dsp_mod_context_t* c)
{
    const float fv = synth_dsp_mod_param(c, 3);
    const float coef = synth_dsp_table_lerp(synth_dsp_glide_coef_table, fv >= 127.0f ? 0.0f : 127.0f - 0.9921875f * fv);
    const float gv = synth_dsp_mod_param(c, 2);
    const float u = (gv >= 127.0f ? 0.25f : gv / 512.0f) * synth_dsp_mod_value(c, 1);
    lowpass = u + (lowpass - u) * coef;
    const float d = std::fabs(lowpass - u);
    if (synth_dsp_mod_trigger(c, 5))
        accumulator = 0.0f;

    const uint8_t mode = c->record[4];
    float n;
    if (mode == 3 && falling)
    {
        n = accumulator - d;
        if (n < 0.0f)
        {
            falling = 0;
            n = -n;
        }
    }
    else
    {
        n = accumulator + d;
        if (mode != 3)
            falling = 0;
    }
    if (n >= 1.0f)
    {
        switch (mode)
        {
        case 0:
            if (accumulator == 1.0f)
            {
                synth_dsp_mod_output(c, accumulator);
                return;
            }
            n = 1.0f;
            break;
        case 1: n = 0.0f; break;
        case 2: n = synth_dsp_mod_accumulate_wrap(n); break;
        case 3:
            falling = 1;
            n = 2.0f - n;
            break;
        default:
            // Unlimited; a runaway value restarts from 0.
            accumulator = std::isfinite(n) ? n : 0.0f;
            synth_dsp_mod_output(c, accumulator);
            return;
        }
        synth_dsp_mod_fire(c, 6);
    }
    accumulator = std::isfinite(n) ? n : 0.0f;
    synth_dsp_mod_output(c, accumulator);
}

void synth_dsp_mod_lut16::process(synth_dsp_mod_context_t* c)
{
    const float x = synth_dsp_mod_limit(synth_dsp_mod_value(c, 1), 0.0f, 1.0f);
    const int n = synth_dsp_mod_step_count(c->record[2]);
    const float p = x * (float) (n - 1);
    const int i = synth_dsp_index(p, n - 1);
    const float v = synth_dsp_mod_unipolar(c, 4 + i);
    if (c->record[3] == 1 && i < 15)
        synth_dsp_mod_output(c, v + (synth_dsp_mod_unipolar(c, 5 + i) - v) * (p - (float) i));
    else
        synth_dsp_mod_output(c, v);
}
