#include "dsp/mod/transforms.h"

#include "base/tables.h"

#include <cmath>

const float synth_dsp_curve_sigmoid_table[65] = {
    0.0f,        0.000299941f, 0.00039129f,  0.000510446f, 0.000665863f, 0.000868559f, 0.00113289f,
    0.00147754f, 0.00192685f,  0.00251244f,  0.00327541f,  0.00426909f,  0.00556255f,  0.00724504f,
    0.00943162f, 0.0122699f,   0.0159487f,   0.0207073f,   0.0268469f,   0.0347423f,   0.0448527f,
    0.0577294f,  0.0740163f,   0.0944376f,   0.119765f,    0.150753f,    0.188047f,    0.232045f,
    0.282754f,   0.339643f,    0.401569f,    0.466805f,    0.533195f,    0.598431f,    0.660357f,
    0.717246f,   0.767955f,    0.811953f,    0.849247f,    0.880235f,    0.905562f,    0.925984f,
    0.942271f,   0.955147f,    0.965258f,    0.973153f,    0.979293f,    0.984051f,    0.98773f,
    0.990568f,   0.992755f,    0.994437f,    0.995731f,    0.996725f,    0.997488f,    0.998073f,
    0.998522f,   0.998867f,    0.999131f,    0.999334f,    0.99949f,     0.999609f,    0.9997f,
    1.0f,        1.0f,
};

const float synth_dsp_curve_plateau_table[65] = {
    0.0f,      0.0478887f, 0.117302f, 0.177915f, 0.230593f, 0.27614f,  0.315308f, 0.348791f, 0.377232f,
    0.401222f, 0.421307f,  0.437982f, 0.451703f, 0.46288f,  0.471885f, 0.479051f, 0.484675f, 0.48902f,
    0.492319f, 0.494772f,  0.496555f, 0.497814f, 0.498675f, 0.49924f,  0.499593f, 0.499801f, 0.499914f,
    0.499968f, 0.499991f,  0.499998f, 0.5f,      0.5f,      0.5f,      0.5f,      0.500002f, 0.500009f,
    0.500032f, 0.500086f,  0.500199f, 0.500407f, 0.50076f,  0.501325f, 0.502186f, 0.503445f, 0.505228f,
    0.507681f, 0.51098f,   0.515325f, 0.520949f, 0.528115f, 0.53712f,  0.548297f, 0.562018f, 0.578693f,
    0.598778f, 0.622768f,  0.651209f, 0.684692f, 0.72386f,  0.769407f, 0.822085f, 0.882698f, 0.952111f,
    1.0f,      1.0f,
};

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
    if (synth_dsp_mod_trigger(c, 6))
    {
        ramp.current = x;
        exponential = x;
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
