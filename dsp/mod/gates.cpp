#include "dsp/mod/gates.h"

#include "dsp/mod/lfo_env.h"

#include <cstring>

bool synth_dsp_mod_logic(uint8_t op, bool a, bool x)
{
    switch (op)
    {
    case 1: return a || x;
    case 2: return a && x;
    case 3: return a != x;
    case 4: return !a || x;
    case 5: return !(a || x);
    case 6: return !(a && x);
    case 7: return a == x;
    case 8: return a && !x;
    default: return x;
    }
}

void synth_dsp_mod_gate_combinator::process(synth_dsp_mod_context_t* c)
{
    const uint8_t g = c->record[1];
    if (g < 1 || g > 4)
    {
        synth_dsp_mod_output(c, 0.0f);
        return;
    }
    bool a = c->gates[SYNTH_GATE_CHANNEL_1 - 1 + g] != 0;
    for (int k = 0; k < 3; ++k)
    {
        const uint8_t input = c->record[3 + 2 * k];
        if (input >= 1 && input <= 10)
            a = synth_dsp_mod_logic(c->record[2 + 2 * k], a, c->gates[input] != 0);
    }
    c->gates[SYNTH_GATE_CHANNEL_1 - 1 + g] = a ? 1 : 0;
    synth_dsp_mod_output(c, a ? 1.0f : 0.0f);
}

void synth_dsp_mod_trigger_combinator::process(synth_dsp_mod_context_t* c)
{
    const uint8_t t = c->record[1];
    if (t < 1 || t > 6)
    {
        value = synth_dsp_mod_pulse(value, false);
        synth_dsp_mod_output(c, value);
        return;
    }
    bool a = c->triggers[SYNTH_TRIGGER_CHANNEL_1 - 1 + t] != 0;
    for (int k = 0; k < 3; ++k)
    {
        const uint8_t input = c->record[3 + 2 * k];
        const uint8_t op = c->record[2 + 2 * k];
        if (input >= 1 && input <= 25)
            a = synth_dsp_mod_logic(op <= 4 ? op : 0, a, c->triggers[input] != 0);
    }
    c->triggers[SYNTH_TRIGGER_CHANNEL_1 - 1 + t] = a ? 1 : 0;
    value = synth_dsp_mod_pulse(value, a);
    synth_dsp_mod_output(c, value);
}

void synth_dsp_mod_gate2trig::process(synth_dsp_mod_context_t* c)
{
    const bool g = synth_dsp_mod_gate(c, 1);
    const bool rising = g && !previous, falling = !g && previous;
    if (rising)
        synth_dsp_mod_fire(c, 2);
    if (falling)
        synth_dsp_mod_fire(c, 3);
    previous = g ? 1 : 0;
    value = synth_dsp_mod_pulse(value, rising || falling);
    synth_dsp_mod_output(c, value);
}

void synth_dsp_mod_state_ring_t::init(void* scratch)
{
    ring = static_cast<uint8_t*>(scratch);
    std::memset(ring, 0, SYNTH_MOD_RING);
    write = 0;
}

bool synth_dsp_mod_state_ring_t::delay(bool state, float time)
{
    const float f = synth_dsp_mod_ring_read_position(write, synth_dsp_mod_delay_blocks(time));
    uint64_t i = (uint64_t) f;
    if (f - (float) i >= 0.5f)
        ++i;
    if (i >= (uint64_t) SYNTH_MOD_RING)
        i -= SYNTH_MOD_RING;
    const bool delayed = ring[i] != 0;
    ring[write] = state ? 1 : 0;
    write = write + 1 < (uint64_t) SYNTH_MOD_RING ? write + 1 : 0;
    return delayed;
}

void synth_dsp_mod_gate_delay::process(synth_dsp_mod_context_t* c)
{
    const uint8_t g = c->record[1];
    if (g < 1 || g > 4)
    {
        synth_dsp_mod_output(c, 0.0f);
        return;
    }
    uint8_t& channel = c->gates[SYNTH_GATE_CHANNEL_1 - 1 + g];
    const bool delayed = ring.delay(channel != 0, synth_dsp_mod_param(c, 2));
    channel = delayed ? 1 : 0;
    synth_dsp_mod_output(c, delayed ? 1.0f : 0.0f);
}

void synth_dsp_mod_trigger_delay::process(synth_dsp_mod_context_t* c)
{
    const uint8_t t = c->record[1];
    if (t < 1 || t > 6)
    {
        value = synth_dsp_mod_pulse(value, false);
        synth_dsp_mod_output(c, value);
        return;
    }
    uint8_t& channel = c->triggers[SYNTH_TRIGGER_CHANNEL_1 - 1 + t];
    const bool delayed = ring.delay(channel != 0, synth_dsp_mod_param(c, 2));
    channel = delayed ? 1 : 0;
    value = synth_dsp_mod_pulse(value, delayed);
    synth_dsp_mod_output(c, value);
}

void synth_dsp_mod_impulse::process(synth_dsp_mod_context_t* c)
{
    const float target = synth_dsp_mod_trigger(c, 2) ? synth_dsp_mod_value(c, 1) : 0.0f;
    value = synth_dsp_mod_settled(c, value, target);
    if (value <= target)
        value = target;
    else
        value = synth_dsp_smooth(value, target, synth_dsp_mod_glide_coef(synth_dsp_mod_param(c, 3)));
    synth_dsp_mod_output(c, value);
}

void synth_dsp_mod_count::process(synth_dsp_mod_context_t* c)
{
    int n = (int) synth_dsp_mod_param(c, 2);
    if (n < 3)
        n = 2;
    bool end = false;
    if (synth_dsp_mod_trigger(c, 1))
    {
        ++counter;
        end = counter == n;
    }
    if (synth_dsp_mod_trigger(c, 4))
        counter = 0;
    if (c->record[3] != 0 && counter >= n)
        counter = 0;
    synth_dsp_mod_output(c, (float) counter / (float) (n - 1));
    if (end)
        synth_dsp_mod_fire(c, 5);
}

synth_dsp_mod_time::synth_dsp_mod_time()
{
    const float level = 0.0f;
    synth_dsp_mod_envelope_setup(&table, &env, &level, 1, 1.0f, 0);
}

void synth_dsp_mod_time::process(synth_dsp_mod_context_t* c)
{
    const bool restart = synth_dsp_mod_trigger(c, 1);
    if (restart)
        reported = 0;
    table.segments[0].time = synth_dsp_mod_unipolar(c, 2);
    synth_dsp_mod_output(c, synth_dsp_envelope_step(&env, true, restart, nullptr));
    if (env.done && !reported)
    {
        reported = 1;
        synth_dsp_mod_fire(c, 3);
    }
}
