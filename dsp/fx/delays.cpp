#include "dsp/fx/delays.h"

#include "base/tables.h"
#include "dsp/conventions.h"
#include "dsp/fx/fx_common.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int N = SYNTH_BLOCK_SIZE;
constexpr float kLength = (float) SYNTH_DELAY_LINE_LENGTH;
constexpr float kDelaySmooth = 0.99985605f;

// Send into scratch, the line in place, dry/wet back into the bus.
void run(synth_dsp_fx_context_t* c, synth_dsp_delay_line_t* line, float* send, float* mix, float seconds)
{
    const uint8_t* rec = c->record;
    const synth_mod_slots_t* slots = c->slots;
    synth_dsp_fx_guard(c);
    float* bus = synth_dsp_fx_bus(c, rec[1]);
    synth_dsp_fx_send(c, send, synth_dsp_param_unipolar(rec, 2, slots), bus, c->scratch);
    synth_dsp_delay_line_process(line, c->scratch, c->scratch, seconds, synth_dsp_param_unipolar(rec, 5, slots),
                                 synth_dsp_param_unipolar(rec, 6, slots));
    synth_dsp_fx_dry_wet(c, mix, synth_dsp_param_unipolar(rec, 3, slots), bus, c->scratch);
}

} // namespace

void synth_dsp_delay_line_init(synth_dsp_delay_line_t* line, float* ring)
{
    line->ring = ring;
    std::memset(ring, 0, SYNTH_DELAY_LINE_LENGTH * sizeof(float));
    line->delay = 0.0f;
    line->feedback = 0.0f;
    line->damping = 0.0f;
    line->write = 0;
    line->first = 1;
}

void synth_dsp_delay_line_process(synth_dsp_delay_line_t* line, const float* in, float* out, float time,
                                  float feedback, float damping)
{
    const float D = synth_dsp_fx_delay_target(time, kLength);
    const float F = feedback * feedback;
    const float a = damping < 0.985f ? damping : 0.985f;
    if (line->first)
    {
        line->first = 0;
        line->delay = D;
        line->feedback = F;
    }
    float* ring = line->ring;
    float d = line->delay, f = line->feedback, s = line->damping;
    uint32_t w = (uint32_t) line->write;
    for (int n = 0; n < N; ++n)
    {
        d = (d - D) * kDelaySmooth + D;
        f = synth_dsp_smooth(f, F, SYNTH_DSP_SMOOTH_SAMPLE);
        float r = (float) w - d;
        while (r < 0.0f)
            r += kLength;
        const float t = synth_dsp_fx_ring_read(ring, SYNTH_DELAY_LINE_LENGTH, r);
        const float y = t + (s - t) * a;
        s = y;
        // The loop may run at unity gain: what the line holds stays bounded.
        ring[w] = synth_dsp_fx_limit(in[n] + f * y, SYNTH_FX_LINE_LIMIT);
        out[n] = y;
        w = w + 1 >= (uint32_t) SYNTH_DELAY_LINE_LENGTH ? 0 : w + 1;
    }
    line->delay = d;
    line->feedback = f;
    line->damping = s;
    line->write = w;
}

void synth_dsp_sync_time_measure(synth_dsp_sync_time_t* t, uint8_t division, uint32_t clock_ticks,
                                 float tick_blocks)
{
    if (division > 13)
        return;
    const uint64_t ticks = synth_dsp_tempo_division_table[division];
    if (!t->started)
    {
        t->started = 1;
        if (tick_blocks > 0.0f && std::isfinite(tick_blocks))
        {
            // Whole blocks, at least one, as the measurement counts them.
            const float blocks = std::nearbyint((float) ticks * tick_blocks);
            const float s = (blocks < 1.0f ? 1.0f : blocks) * 0.001f;
            t->seconds = s < 1.0f ? s : 1.0f;
            t->last_ticks = clock_ticks;
            t->aligning = 1;
            return;
        }
    }
    if (t->aligning)
    {
        // Counting starts on a tick, so that the first measurement spans whole ticks.
        if (clock_ticks != t->last_ticks)
        {
            t->aligning = 0;
            t->last_ticks = clock_ticks;
            t->blocks = 0;
        }
        return;
    }
    if ((uint64_t) (uint32_t) (clock_ticks - t->last_ticks) >= ticks && t->blocks != 0)
    {
        t->last_ticks = clock_ticks;
        const float s = (float) t->blocks * 0.001f;
        t->seconds = s < 1.0f ? s : 1.0f;
        t->blocks = 0;
    }
}

void synth_dsp_fx_delay::init(void* scratch)
{
    synth_dsp_delay_line_init(&line, static_cast<float*>(scratch));
}

void synth_dsp_fx_delay::process(synth_dsp_fx_context_t* c)
{
    run(c, &line, &send, &mix, synth_dsp_param_unipolar(c->record, 4, c->slots));
}

uint32_t synth_dsp_fx_delay::memory_ms(const uint8_t* record)
{
    return synth_dsp_fx_memory_of(synth_dsp_fx_delay_target(synth_dsp_unipolar(record[4]), kLength));
}

uint32_t synth_dsp_fx_delay_sync::memory_ms(const uint8_t*)
{
    return synth_dsp_fx_memory_of(kLength);
}

void synth_dsp_fx_delay_sync::init(void* scratch)
{
    synth_dsp_delay_line_init(&line, static_cast<float*>(scratch));
}

void synth_dsp_fx_delay_sync::process(synth_dsp_fx_context_t* c)
{
    synth_dsp_sync_time_measure(&time, c->record[4], c->clock_ticks, c->tick_blocks);
    run(c, &line, &send, &mix, time.seconds);
    synth_dsp_sync_time_count(&time);
}
