#include "dsp/mod/arithmetic.h"

#include "dsp/mod/gates.h"

#include <cmath>
#include <cstring>

void synth_dsp_mod_delay::init(void* scratch)
{
    ring = static_cast<float*>(scratch);
    std::memset(ring, 0, scratch_bytes);
    write = 0;
}

void synth_dsp_mod_delay::process(synth_dsp_mod_context_t* c)
{
    const float f = synth_dsp_mod_ring_read_position(write, synth_dsp_mod_delay_blocks(synth_dsp_mod_param(c, 2)));
    uint64_t i = (uint64_t) f;
    if (i >= (uint64_t) SYNTH_MOD_RING)
        i = 0;
    const uint64_t j = i + 1 < (uint64_t) SYNTH_MOD_RING ? i + 1 : 0;
    synth_dsp_mod_output(c, ring[i] + (ring[j] - ring[i]) * (f - (float) i));
    ring[write] = synth_dsp_mod_value(c, 1);
    write = write + 1 < (uint64_t) SYNTH_MOD_RING ? write + 1 : 0;
}

template <int Kind>
void synth_dsp_mod_hold<Kind>::process(synth_dsp_mod_context_t* c)
{
    const float x = synth_dsp_mod_value(c, 1);
    if (synth_dsp_mod_trigger(c, 2))
        held = x;
    if (Kind == 1 && x < held)
        held = x;
    if (Kind == 2 && x > held)
        held = x;
    synth_dsp_mod_output(c, held);
}

template class synth_dsp_mod_hold<0>;
template class synth_dsp_mod_hold<1>;
template class synth_dsp_mod_hold<2>;

void synth_dsp_mod_compare::process(synth_dsp_mod_context_t* c)
{
    const float x = synth_dsp_mod_value(c, 1);
    const float u = synth_dsp_mod_unipolar(c, 2), l = synth_dsp_mod_unipolar(c, 3);
    if (!above && x > (u > l ? u : l))
    {
        above = 1;
        synth_dsp_mod_fire(c, 6);
    }
    else if (above && !(x > (u < l ? u : l)))
    {
        above = 0;
        synth_dsp_mod_fire(c, 7);
    }
    const uint8_t g = c->record[4];
    if (g >= 1 && g <= 4)
    {
        uint8_t& channel = c->gates[SYNTH_GATE_CHANNEL_1 - 1 + g];
        // The state is the operation's new input, the channel its running value.
        channel = synth_dsp_mod_logic(c->record[5], channel != 0, above != 0) ? 1 : 0;
    }
    synth_dsp_mod_output(c, above ? 1.0f : 0.0f);
}

float synth_dsp_mod_range(int kind, float x, float min_value, float max_value)
{
    const float m = min_value / 127.0f, mm = max_value / 127.0f;
    if (mm < m)
        x = m + mm - x;
    const float lo = m < mm ? m : mm, hi = m < mm ? mm : m;
    if (kind == 0)
        return synth_dsp_mod_limit(x, lo, hi);
    if (lo == hi)
        return x;
    // In double: no overflow and little cancellation for inputs far outside.
    const double w = (double) hi - (double) lo;
    const double k = std::floor(((double) x - lo) / w);
    const double r = (double) x - k * w;
    const double y = kind == 1 || std::fmod(k, 2.0) == 0.0 ? r : lo + hi - r;
    return synth_dsp_mod_limit((float) y, lo, hi);
}

template <int Kind>
void synth_dsp_mod_range_op<Kind>::process(synth_dsp_mod_context_t* c)
{
    synth_dsp_mod_output(c, synth_dsp_mod_range(Kind, synth_dsp_mod_value(c, 1), synth_dsp_mod_param(c, 2),
                                                synth_dsp_mod_param(c, 3)));
}

template class synth_dsp_mod_range_op<0>;
template class synth_dsp_mod_range_op<1>;
template class synth_dsp_mod_range_op<2>;

void synth_dsp_mod_lerp::process(synth_dsp_mod_context_t* c)
{
    const float a = synth_dsp_mod_value(c, 1), b = synth_dsp_mod_value(c, 2);
    synth_dsp_mod_output(c, a + (b - a) * synth_dsp_mod_value(c, 3));
}

float synth_dsp_mod_morph_value(float p1, float p2, const float (&v)[4], float t)
{
    p1 = synth_dsp_mod_limit(p1, 0.001f, 0.998f);
    p2 = synth_dsp_mod_limit(p2, 0.002f, 0.999f);
    if (p1 == p2)
        p1 = p2 - 0.01f;
    const float a = p1 < p2 ? p1 : p2, b = p1 < p2 ? p2 : p1;
    if (t < a)
        return v[0] + (v[1] - v[0]) * t / a;
    if (t < b)
        return v[1] + (v[2] - v[1]) * (t - a) / (b - a);
    return v[2] + (v[3] - v[2]) * (t - b) / (1.0f - b);
}

void synth_dsp_mod_morph::process(synth_dsp_mod_context_t* c)
{
    const float v[4] = {synth_dsp_mod_bipolar(c, 4), synth_dsp_mod_bipolar(c, 5), synth_dsp_mod_bipolar(c, 6),
                        synth_dsp_mod_bipolar(c, 7)};
    synth_dsp_mod_output(c, synth_dsp_mod_morph_value(synth_dsp_mod_unipolar(c, 1), synth_dsp_mod_unipolar(c, 2), v,
                                                      synth_dsp_mod_value(c, 3)));
}

void synth_dsp_mod_calculate::process(synth_dsp_mod_context_t* c)
{
    float r = synth_dsp_mod_value(c, 1);
    for (int k = 0; k < 3; ++k)
    {
        const float x = synth_dsp_mod_value(c, 3 + 2 * k);
        switch (c->record[2 + 2 * k])
        {
        case 0: r += x; break;
        case 1: r -= x; break;
        case 2: r *= x; break;
        case 3: r = x < r ? x : r; break;
        case 4: r = x > r ? x : r; break;
        default: break;
        }
    }
    synth_dsp_mod_output(c, synth_dsp_mod_limit(r, -1.0f, 1.0f));
}
