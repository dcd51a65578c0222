#include "dsp/mod/sequencers.h"

#include <cstring>

void synth_dsp_mod_sequencer::process(synth_dsp_mod_context_t* c)
{
    const int n = synth_dsp_mod_step_count(c->record[1]);
    const bool step = synth_dsp_mod_trigger(c, 2);
    uint64_t candidate;
    if (synth_dsp_mod_trigger(c, 3) || !started)
    {
        started = 1;
        if (!step)
        {
            index = 0;
            value = synth_dsp_mod_unipolar(c, 4);
            synth_dsp_mod_output(c, value);
            return;
        }
        candidate = 1;
    }
    else
    {
        if (!step)
        {
            synth_dsp_mod_output(c, value);
            return;
        }
        candidate = index + 1;
    }
    index = candidate < (uint64_t) n ? candidate : 0;
    value = synth_dsp_mod_unipolar(c, 4 + (int) index);
    synth_dsp_mod_output(c, value);
}

bool synth_dsp_mod_euclid_beat(int beats, int steps, int position, int rotation)
{
    if (beats >= steps)
        return true;
    const int64_t k = beats, h = steps;
    const int64_t r = h + position + rotation;
    return (k * r) % h < (k * (r - 1)) % h;
}

void synth_dsp_mod_euclidean_sequencer::process(synth_dsp_mod_context_t* c)
{
    if (synth_dsp_mod_trigger(c, 5))
        position = 0;
    else if (!synth_dsp_mod_trigger(c, 3))
    {
        synth_dsp_mod_output(c, beat ? 1.0f : 0.0f);
        return;
    }
    const float steps = synth_dsp_mod_param(c, 2);
    const int h = steps >= 127.0f ? 64 : (int) (0.484375f * steps + 2.0f);
    const int k = (int) (synth_dsp_mod_unipolar(c, 1) * (float) h);
    const int rotation = (int) (synth_dsp_mod_unipolar(c, 4) * (float) h);
    // A step count lowered below the position wraps it.
    const int p = position >= 0 ? position % h : 0;
    const bool on = synth_dsp_mod_euclid_beat(k, h, p, rotation);
    if (on)
        synth_dsp_mod_fire(c, 6);
    beat = on ? 1 : 0;
    position = (p + 1) % h;
    synth_dsp_mod_output(c, on ? 1.0f : 0.0f);
}

int synth_dsp_mod_hex_length(uint32_t pattern)
{
    if (pattern == 0)
        return 1;
    const float f = (float) pattern;
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    const int e = (int) ((bits >> 23) & 0xFF);
    const uint32_t mbits = (bits & 0x007FFFFFu) | 0x3F800000u;
    float m;
    std::memcpy(&m, &mbits, sizeof m);
    const float l = (float) (e - 128) - 0.6748776f + (-0.34484842f * m + 2.0246658f) * m;
    return (int) std::ceil(l);
}

void synth_dsp_mod_hexadecimal_sequencer::process(synth_dsp_mod_context_t* c)
{
    static constexpr int digit_bytes[8] = {1, 2, 4, 5, 8, 9, 10, 11};
    uint32_t h = 0;
    for (int i = 0; i < 8; ++i)
        h |= (uint32_t) ((int) synth_dsp_mod_param(c, digit_bytes[i]) >> 3) << (4 * i);
    const int b = synth_dsp_mod_hex_length(h);
    int32_t next;
    if (synth_dsp_mod_trigger(c, 6))
        next = 1;
    else if (!synth_dsp_mod_trigger(c, 3))
    {
        position = position % b;
        synth_dsp_mod_output(c, (h >> (position & 31)) & 1u ? 1.0f : 0.0f);
        return;
    }
    else
        next = position + 1;
    position = next % b;
    const bool on = ((h >> (position & 31)) & 1u) != 0;
    if (on)
        synth_dsp_mod_fire(c, 7);
    synth_dsp_mod_output(c, on ? 1.0f : 0.0f);
}
