#include "dsp/osc/resonators.h"

#include "base/dsp_math.h"
#include "dsp/conventions.h"

#include <cstring>

namespace
{
constexpr float position_smooth_modal = 0.9727385f, position_smooth_string = 0.9332334f;

// The block's trigger: the context's retrigger, or the flag a trigger byte
// of at most 25 selects.
bool triggered(const synth_dsp_osc_context_t* c, int byte)
{
    return c->retrigger != 0 || synth_dsp_read_trigger(c->triggers, c->record[byte]);
}

float smoothed(float s, const synth_dsp_osc_context_t* c, int byte, float coefficient)
{
    return synth_dsp_smooth(s, synth_dsp_param_unipolar(c->record, byte, c->slots), coefficient);
}

void add(float* out, const float* x)
{
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
        out[n] += x[n];
}
} // namespace

void synth_dsp_resonator_limiter_t::process(float* x)
{
    float env = envelope;
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        const float a = x[n] < 0.0f ? -x[n] : x[n];
        const float d = a - env;
        env += d * (d > 0.0f ? 0.05f : 0.00002f);
        const float g = env > 1.0f ? 0.8f / env : 0.8f;
        x[n] = synth_dsp_soft_clip(g * x[n]);
    }
    envelope = env;
}

void synth_dsp_osc_modal_resonator::render(synth_dsp_osc_context_t* context)
{
    const bool trig = triggered(context, TRIGGER_BYTE);
    if (trig)
        ++triggers;
    structure = smoothed(structure, context, STRUCTURE_BYTE, SYNTH_DSP_SMOOTH_BLOCK);
    brightness = smoothed(brightness, context, BRIGHTNESS_BYTE, SYNTH_DSP_SMOOTH_BLOCK);
    damping = smoothed(damping, context, DAMPING_BYTE, SYNTH_DSP_SMOOTH_BLOCK);
    position = smoothed(position, context, POSITION_BYTE, position_smooth_modal);

    const int n = voice_count(context->record[VOICES_BYTE]);
    if (n != voices)
    {
        voices = n;
        for (int v = 0; v < MAX_VOICES; ++v)
        {
            voice[v] = synth_dsp_modal_resonator_state_t{};
            voice_increment[v] = 0.0f;
        }
    }
    const float inc = synth_dsp_osc_pitch_increment(context);
    const int current = (int) (triggers % (uint64_t) n);
    const float e = trig ? context->level : 0.0f;
    const uint32_t quality = quality_index(context->record[QUALITY_BYTE]);

    float* out = context->out;
    std::memset(out, 0, sizeof(float) * SYNTH_BLOCK_SIZE);
    for (int v = 0; v < n; ++v)
    {
        const float a = v == current ? inc : voice_increment[v];
        if (a == 0.0f)
            continue;
        synth_dsp_modal_resonator_core(&voice[v], context->zero, context->scratch[0], context->scratch[1], quality, a,
                                       structure, brightness, damping, position, v == current ? e : 0.0f);
        add(out, context->scratch[1]);
    }
    voice_increment[current] = inc;
    limiter.process(out);
}

void synth_dsp_osc_string_resonator::init(void* scratch)
{
    memory = static_cast<float*>(scratch);
    for (int v = 0; v < MAX_VOICES; ++v)
        reset_voice(v);
}

void synth_dsp_osc_string_resonator::reset_voice(int v)
{
    // The whole voice as new (ring, line, filter and DC-blocker states and
    // any running burst), so the change silences it at once; the stored
    // increment is kept.
    float* ring = memory + v * VOICE_FLOATS;
    std::memset(ring, 0, sizeof(float) * VOICE_FLOATS);
    synth_dsp_string_resonator_reset(&voice[v], ring, ring + synth_dsp_string_ring_size);
}

void synth_dsp_osc_string_resonator::render(synth_dsp_osc_context_t* context)
{
    const bool trig = triggered(context, TRIGGER_BYTE);
    if (trig)
        ++triggers;
    structure = smoothed(structure, context, STRUCTURE_BYTE, SYNTH_DSP_SMOOTH_BLOCK);
    brightness = smoothed(brightness, context, BRIGHTNESS_BYTE, SYNTH_DSP_SMOOTH_BLOCK);
    damping = smoothed(damping, context, DAMPING_BYTE, SYNTH_DSP_SMOOTH_BLOCK);
    position = smoothed(position, context, POSITION_BYTE, position_smooth_string);

    const int n = voice_count(context->record[VOICES_BYTE]);
    if (n != voices)
    {
        voices = n;
        for (int v = 0; v < MAX_VOICES; ++v)
            reset_voice(v);
    }
    const float inc = synth_dsp_osc_pitch_increment(context);
    const int current = (int) (triggers % (uint64_t) n);
    const float e = trig ? context->level : 0.0f;

    float* out = context->out;
    std::memset(out, 0, sizeof(float) * SYNTH_BLOCK_SIZE);
    for (int v = 0; v < n; ++v)
    {
        const float a = v == current ? inc : voice_increment[v];
        if (a == 0.0f)
            continue;
        synth_dsp_string_resonator_core(&voice[v], context->zero, context->scratch[0], context->scratch[1], a, structure,
                                        brightness, 1.0f - damping, position, v == current ? e : 0.0f);
        add(out, context->scratch[1]);
    }
    voice_increment[current] = inc;
    limiter.process(out);
}
