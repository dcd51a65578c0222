#include "dsp/mod/lfo_env.h"

#include "base/random_table.h"
#include "base/tables.h"

void synth_dsp_mod_envelope_setup(synth_dsp_envelope_table_t* table, synth_dsp_envelope_state_t* env,
                                  const float* levels, uint64_t count, float final_level, uint64_t sustain)
{
    for (uint64_t i = 0; i < count; ++i)
        table->segments[i] = {levels[i], 0.0f, 0.5f};
    table->segment_count = count;
    table->final_level = final_level;
    table->sustain_index = sustain;
    table->restart_from_level = 1;
    env->table = table;
}

synth_dsp_lfo_state_t synth_dsp_mod_lfo_start_state()
{
    synth_dsp_lfo_state_t s{};
    s.rate = 0.5f;
    s.variation = 0.5f;
    // Forces the first triangle step to compute its slopes and the first
    // random step to draw a new value.
    s.triangle_variation = 0x7FFF;
    s.random_next = synth_random_bipolar();
    s.random_previous_phase = 0xFFFFFFFFu;
    return s;
}

namespace {

// Shape, variation and phase on reset of the LFOs with a shape byte.
void read_shape(synth_dsp_lfo_state_t* lfo, const synth_dsp_mod_context_t* c, int shape, int variation, int phase)
{
    lfo->shape = synth_dsp_mod_lfo_shape(c->record[shape]);
    lfo->variation = synth_dsp_mod_unipolar(c, variation);
    lfo->reset_phase = synth_dsp_mod_unipolar(c, phase);
}

// One step at an explicit increment; raises the trigger output of byte
// trig_out on a reset or a new cycle.
float step_at(synth_dsp_lfo_state_t* lfo, synth_dsp_mod_context_t* c, bool reset, uint32_t increment, int trig_out)
{
    uint8_t wrapped = 0;
    const int32_t inc = (int32_t) increment;
    const float v = synth_dsp_lfo_step(lfo, reset, &wrapped, &inc);
    if (wrapped)
        synth_dsp_mod_fire(c, trig_out);
    return v;
}

} // namespace

void synth_dsp_mod_lfo_simple::process(synth_dsp_mod_context_t* c)
{
    lfo.rate = synth_dsp_mod_unipolar(c, 1);
    synth_dsp_mod_output(c, synth_dsp_lfo_step(&lfo, false, nullptr, nullptr));
}

synth_dsp_mod_lfo::synth_dsp_mod_lfo()
{
    const float level = 0.0f;
    synth_dsp_mod_envelope_setup(&fade_table, &fade, &level, 1, 1.0f, 0);
}

void synth_dsp_mod_lfo::process(synth_dsp_mod_context_t* c)
{
    lfo.rate = synth_dsp_mod_unipolar(c, 1);
    read_shape(&lfo, c, 3, 4, 6);
    const bool reset = synth_dsp_mod_trigger(c, 2);
    uint8_t wrapped = 0;
    const float v = synth_dsp_lfo_step(&lfo, reset, &wrapped, nullptr);

    float f = synth_dsp_mod_bipolar(c, 5);
    if (f >= 0.0f)
    {
        fade_table.segments[0].level = 0.0f;
        fade_table.final_level = 1.0f;
    }
    else
    {
        fade_table.segments[0].level = 1.0f;
        fade_table.final_level = 0.0f;
        f = -f;
    }
    fade_table.segments[0].time = f;
    const float level = synth_dsp_envelope_step(&fade, false, reset, nullptr);
    synth_dsp_mod_output(c, v * level);
    if (wrapped)
        synth_dsp_mod_fire(c, 7);
}

uint32_t synth_dsp_mod_slow_lfo_increment(float period)
{
    const float m = period >= 127.0f ? 0.0f : 1.0f - period / 128.0f;
    const uint32_t x = (uint32_t) (synth_dsp_mod_limit(m, 0.0f, 1.0f) * 65535.0f);
    return synth_dsp_rate_table_read(synth_dsp_slow_lfo_rate_table, x);
}

void synth_dsp_mod_slow_lfo::process(synth_dsp_mod_context_t* c)
{
    read_shape(&lfo, c, 3, 4, 5);
    const bool reset = synth_dsp_mod_trigger(c, 2);
    const uint32_t inc = synth_dsp_mod_slow_lfo_increment(synth_dsp_mod_param(c, 1));
    synth_dsp_mod_output(c, step_at(&lfo, c, reset, inc, 6));
}

uint32_t synth_dsp_mod_lfo_sync_increment(uint32_t blocks)
{
    if (blocks == 0)
        return 0xFFFFFFFFu;
    const double inc = 4294967296.0 / (double) blocks;
    return inc >= 4294967295.0 ? 0xFFFFFFFFu : (uint32_t) inc;
}

void synth_dsp_mod_lfo_sync::process(synth_dsp_mod_context_t* c)
{
    // A division byte above 13 keeps the current rate.
    const uint8_t division = c->record[1];
    if (division <= 13)
    {
        const uint32_t d = c->clock_ticks - last_measurement;
        if ((uint64_t) d >= synth_dsp_tempo_division_table[division] && count != 0)
        {
            last_measurement = c->clock_ticks;
            increment = synth_dsp_mod_lfo_sync_increment(count);
            count = 0;
        }
    }
    read_shape(&lfo, c, 3, 4, 5);
    const bool reset = synth_dsp_mod_trigger(c, 2);
    synth_dsp_mod_output(c, step_at(&lfo, c, reset, increment, 6));
    ++count;
}

synth_dsp_mod_env_simple::synth_dsp_mod_env_simple()
{
    // Attack, decay, sustain and release; the sustain level starts at 1.0.
    const float levels[3] = {0.0f, 1.0f, 1.0f};
    synth_dsp_mod_envelope_setup(&table, &env, levels, 3, 0.0f, 2);
}

void synth_dsp_mod_env_simple::process(synth_dsp_mod_context_t* c)
{
    table.segments[0].time = synth_dsp_mod_unipolar(c, 1);
    table.segments[1].time = synth_dsp_mod_unipolar(c, 2);
    table.segments[2].level = synth_dsp_mod_unipolar(c, 3);
    table.segments[2].time = synth_dsp_mod_unipolar(c, 4);
    const bool gate = c->gates[SYNTH_GATE_CONTROLLER] != 0;
    synth_dsp_mod_output(c, synth_dsp_envelope_step(&env, gate, false, nullptr));
}

synth_dsp_mod_env::synth_dsp_mod_env()
{
    // Delay, attack, hold, decay, sustain and release.
    const float levels[5] = {0.0f, 0.0f, 1.0f, 1.0f, 0.0f};
    synth_dsp_mod_envelope_setup(&table, &env, levels, 5, 0.0f, 4);
}

void synth_dsp_mod_env::process(synth_dsp_mod_context_t* c)
{
    table.segments[0].time = synth_dsp_mod_unipolar(c, 8);
    table.segments[1].time = synth_dsp_mod_unipolar(c, 4);
    table.segments[2].time = synth_dsp_mod_unipolar(c, 9);
    table.segments[3].time = synth_dsp_mod_unipolar(c, 5);
    table.segments[4].time = synth_dsp_mod_unipolar(c, 7);
    table.segments[4].level = synth_dsp_mod_unipolar(c, 6);
    const float shape = synth_dsp_mod_unipolar(c, 3);
    for (int i = 1; i < 5; ++i)
        table.segments[i].shape = shape;
    table.restart_from_level = c->record[10] == 1 ? 1 : 0;

    const bool gate = synth_dsp_mod_gate(c, 1);
    const bool retrigger = synth_dsp_mod_trigger(c, 2);
    synth_dsp_mod_output(c, synth_dsp_envelope_step(&env, gate, retrigger, nullptr));
    if (env.index != previous_segment)
    {
        previous_segment = env.index;
        if (env.index == table.sustain_index)
            synth_dsp_mod_fire(c, 11);
    }
}
