#include "dsp/fx/gain.h"
#include "base/drive_gain.h"
#include "dsp/fx/fx_common.h"

#include <cmath>

void synth_dsp_fx_saturating_amplifier::process(synth_dsp_fx_context_t* c)
{
    const uint8_t* r = c->record;
    float* bus = synth_dsp_fx_bus(c, r[SYNTH_FX_BUS_BYTE]);
    synth_dsp_fx_guard_block(bus);
    synth_dsp_fx_fade_in(c, &fade, bus, c->scratch);

    float a, b;
    synth_dsp_drive_gain_lookup(synth_dsp_param_unipolar(r, GAIN_BYTE, c->slots), &a, &b);
    pre = synth_dsp_fx_settled(c, pre, a);
    post = synth_dsp_fx_settled(c, post, b);
    const int factor = synth_dsp_fx_oversampling_factor(r[OVERSAMPLING_BYTE]);
    if (factor == 1)
        synth_dsp_fx_saturate(&pre, &post, a, b, c->scratch, SYNTH_BLOCK_SIZE);
    else
    {
        float high[SYNTH_FX_OVERSAMPLED_MAX];
        synth_dsp_fx_oversample_up(&os, factor, c->scratch, high);
        synth_dsp_fx_saturate(&pre, &post, a, b, high, SYNTH_BLOCK_SIZE * factor);
        synth_dsp_fx_oversample_down(&os, factor, high, c->scratch);
    }
    synth_dsp_fx_dry_wet(c, &mix, synth_dsp_param_unipolar(r, DRY_WET_BYTE, c->slots), bus, c->scratch);
}

float synth_dsp_fx_drive::output_gain(float h)
{
    float x = -1.660964f * h;
    if (!(x > -126.0f))
        x = -126.0f;
    return synth_dsp_fast_pow2(x);
}

void synth_dsp_fx_drive::process(synth_dsp_fx_context_t* c)
{
    const uint8_t* r = c->record;
    float* bus = synth_dsp_fx_bus(c, r[SYNTH_FX_BUS_BYTE]);
    synth_dsp_fx_guard_block(bus);

    const float e = synth_dsp_param_unipolar(r, DRIVE_BYTE, c->slots);
    drive = synth_dsp_fx_settle(c, drive, e, SYNTH_SMOOTH_PAN);
    const float target = output_gain(drive);
    gain = synth_dsp_fx_settled(c, gain, target);
    const float knee = 20.0f * drive;

    const int factor = synth_dsp_fx_oversampling_factor(r[OVERSAMPLING_BYTE]);
    float high[SYNTH_FX_OVERSAMPLED_MAX];
    const int count = SYNTH_BLOCK_SIZE * factor;
    const float* in = bus;
    float* out = c->scratch;
    if (factor != 1)
    {
        synth_dsp_fx_oversample_up(&os, factor, bus, high);
        in = out = high;
    }
    // A settled gain is a constant for the block, and the loop vectorises.
    float g = gain;
    const bool moving = !synth_dsp_fx_same_bits(g, g * 0.999f + 0.001f * target);
    for (int n = 0; n < count; ++n)
    {
        if (moving)
            g = g * 0.999f + 0.001f * target;
        const float x = in[n];
        const float m = std::fabs(x);
        out[n] = g * x * (m + knee) / (x * x + 1.0f + m * (knee - 1.0f));
    }
    gain = g;
    if (factor != 1)
        synth_dsp_fx_oversample_down(&os, factor, high, c->scratch);
    synth_dsp_fx_dry_wet(c, &mix, synth_dsp_param_unipolar(r, DRY_WET_BYTE, c->slots), bus, c->scratch);
}

void synth_dsp_fx_vca::process(synth_dsp_fx_context_t* c)
{
    float* bus = synth_dsp_fx_bus(c, c->record[SYNTH_FX_BUS_BYTE]);
    synth_dsp_fx_guard_block(bus);
    const float v = synth_dsp_param_unipolar(c->record, LEVEL_BYTE, c->slots);
    level = synth_dsp_fx_settled(c, level, v);
    float g = level;
    if (synth_dsp_fx_same_bits(g, synth_dsp_smooth(g, v, SYNTH_DSP_SMOOTH_SAMPLE)))
    {
        for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
            bus[n] *= g;
        return;
    }
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        g = synth_dsp_smooth(g, v, SYNTH_DSP_SMOOTH_SAMPLE);
        bus[n] *= g;
    }
    level = g;
}
