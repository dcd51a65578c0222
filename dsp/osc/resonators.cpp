#include "dsp/osc/resonators.h"

#include "base/dsp_math.h"
#include "dsp/conventions.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr float position_smooth_modal = 0.9727385f, position_smooth_string = 0.9332334f;

float smoothed(float s, const synth_dsp_osc_context_t* c, int byte, float coefficient)
{
    return synth_dsp_osc_smooth(c, s, synth_dsp_param_unipolar(c->record, byte, c->slots), coefficient);
}
} // namespace

void synth_dsp_resonator_limiter_t::process(float* x)
{
    float env = envelope;
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        env = synth_dsp_resonator_follow(env, x[n] < 0.0f ? -x[n] : x[n]);
        // 0.8 / 1 is 0.8: no branch beside the division.
        x[n] = synth_dsp_soft_clip(0.8f / (env > 1.0f ? env : 1.0f) * x[n]);
    }
    envelope = env;
}

synth_dsp_resonator_pool_t::block_t synth_dsp_resonator_pool_t::begin(const synth_dsp_osc_context_t* c,
                                                                        int trigger_byte, int n,
                                                                        float position_coefficient)
{
    // The context's retrigger, or the flag a trigger byte of at most 25 selects.
    const bool trig = c->retrigger != 0 || synth_dsp_read_trigger(c->triggers, c->record[trigger_byte]);
    if (trig)
        ++triggers;
    structure = smoothed(structure, c, STRUCTURE_BYTE, SYNTH_DSP_SMOOTH_BLOCK);
    brightness = smoothed(brightness, c, BRIGHTNESS_BYTE, SYNTH_DSP_SMOOTH_BLOCK);
    damping = smoothed(damping, c, DAMPING_BYTE, SYNTH_DSP_SMOOTH_BLOCK);
    position = smoothed(position, c, POSITION_BYTE, position_coefficient);
    const bool changed = n != voices;
    voices = n;
    return block_t{changed, n, (int) (triggers % (uint64_t) n), synth_dsp_osc_pitch_increment(c),
                   trig ? c->level : 0.0f};
}

void synth_dsp_osc_modal_resonator::render(synth_dsp_osc_context_t* context)
{
    const synth_dsp_resonator_pool_t::block_t b =
        pool.begin(context, TRIGGER_BYTE, voice_count(context->record[VOICES_BYTE]), position_smooth_modal);
    if (b.voices_changed)
        for (int v = 0; v < MAX_VOICES; ++v)
        {
            voice[v] = synth_dsp_modal_resonator_state_t{};
            pool.voice_increment[v] = 0.0f;
        }
    const uint32_t quality = quality_index(context->record[QUALITY_BYTE]);
    pool.finish(b, context, [&](int v, float a, float e, float* output) {
        synth_dsp_modal_resonator_core(&voice[v], context->zero, context->scratch[0], output, quality, a,
                                       pool.structure, pool.brightness, pool.damping, pool.position, e);
    });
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
    at_rest[v] = true;
}

void synth_dsp_osc_string_resonator::render(synth_dsp_osc_context_t* context)
{
    const synth_dsp_resonator_pool_t::block_t b =
        pool.begin(context, TRIGGER_BYTE, voice_count(context->record[VOICES_BYTE]), position_smooth_string);
    if (b.voices_changed)
        for (int v = 0; v < MAX_VOICES; ++v)
            reset_voice(v);
    pool.finish(b, context, [&](int v, float a, float e, float* output) {
        // The core strikes only with a finite, non-zero excitation.
        if (at_rest[v] && std::isfinite(e) && e != 0.0f)
            at_rest[v] = false;
        if (at_rest[v])
        {
            synth_dsp_string_resonator_rest(&voice[v], context->zero, context->scratch[0], a, pool.structure,
                                            pool.brightness, 1.0f - pool.damping, pool.position);
            std::memset(output, 0, sizeof(float) * SYNTH_BLOCK_SIZE);
            return;
        }
        synth_dsp_string_resonator_core(&voice[v], context->zero, context->scratch[0], output, a, pool.structure,
                                        pool.brightness, 1.0f - pool.damping, pool.position, e);
    });
}
