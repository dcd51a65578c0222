#include "dsp/fx/chorus.h"

#include "base/dsp_math.h"
#include "base/random_table.h"
#include "dsp/conventions.h"
#include "dsp/fx/fx_common.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int N = SYNTH_BLOCK_SIZE;
constexpr float kChorusRing = (float) SYNTH_CHORUS_RING;

// The LFO rate of byte k: 0.7 of its unipolar reading. One step per block.
float lfo_block(synth_dsp_lfo_state_t* lfo, const synth_dsp_fx_context_t* c, int k)
{
    lfo->rate = 0.7f * synth_dsp_param_unipolar(c->record, k, c->slots);
    return synth_dsp_lfo_step(lfo, false, nullptr, nullptr);
}

float* sent(synth_dsp_fx_context_t* c, float* send)
{
    synth_dsp_fx_guard(c);
    float* bus = synth_dsp_fx_bus(c, c->record[1]);
    synth_dsp_fx_send(c, send, synth_dsp_param_unipolar(c->record, 2, c->slots), bus, c->scratch);
    return bus;
}

} // namespace

void synth_dsp_fx_lfo_start(synth_dsp_lfo_state_t* lfo)
{
    *lfo = synth_dsp_lfo_state_t{};
    lfo->rate = 0.5f;
    lfo->shape = synth_dsp_lfo_shape_sine;
    lfo->variation = 0.5f;
    lfo->triangle_variation = 0x7FFF;
    lfo->random_next = (float) synth_random_next() * 4.65661287e-10f - 1.0f;
    lfo->random_previous_phase = 0xFFFFFFFFu;
}

void synth_dsp_fx_chorus::init(void* scratch)
{
    ring = static_cast<float*>(scratch);
    std::memset(ring, 0, scratch_bytes);
    delay = 0.0f;
    feedback = 0.0f;
    write = 0;
}

void synth_dsp_fx_chorus::process(synth_dsp_fx_context_t* c)
{
    float* bus = sent(c, &send);
    const synth_mod_slots_t* slots = c->slots;
    const float m = lfo_block(&lfo, c, 6);
    const float base = 0.0265f * synth_dsp_param_unipolar(c->record, 4, slots);
    const float depth = 0.0065f * synth_dsp_param_unipolar(c->record, 7, slots);
    const float D = synth_dsp_fx_delay_target(base + depth * m, kChorusRing);
    const float fb = 0.96f * synth_dsp_param_unipolar(c->record, 5, slots);
    const float F = fb * fb < 0.9925f ? fb * fb : 0.9925f;

    float* wet = c->scratch;
    float d = synth_dsp_fx_settled(c, delay, D), f = synth_dsp_fx_settled(c, feedback, F);
    uint32_t w = (uint32_t) write;
    for (int n = 0; n < N; ++n)
    {
        d = synth_dsp_smooth(d, D, SYNTH_DSP_SMOOTH_SAMPLE);
        f = synth_dsp_smooth(f, F, SYNTH_DSP_SMOOTH_SAMPLE);
        float r = (float) w - d;
        while (r < 0.0f)
            r += kChorusRing;
        const float y = synth_dsp_fx_ring_read(ring, SYNTH_CHORUS_RING, r);
        ring[w] = synth_dsp_fx_limit(f * loop.step(y) + wet[n], SYNTH_FX_LINE_LIMIT);
        wet[n] = y;
        w = w + 1 >= (uint32_t) SYNTH_CHORUS_RING ? 0 : w + 1;
    }
    delay = d;
    feedback = f;
    write = w;
    synth_dsp_fx_dry_wet(c, &mix, synth_dsp_param_unipolar(c->record, 3, slots), bus, wet);
}

void synth_dsp_fx_phaser::process(synth_dsp_fx_context_t* c)
{
    float* bus = sent(c, &send);
    const float m = lfo_block(&lfo, c, 4);
    const float P = 0.0425f + 0.02416667f * m;
    const float fb = 0.995f * synth_dsp_param_unipolar(c->record, 5, c->slots);
    const float K = fb * fb;
    float* wet = c->scratch;
    float p = synth_dsp_fx_settled(c, coefficient, P), k = synth_dsp_fx_settled(c, feedback, K), y = last;
    for (int n = 0; n < N; ++n)
    {
        p = (p - P) * 0.99985605f + P;
        k = synth_dsp_smooth(k, K, SYNTH_DSP_SMOOTH_SAMPLE);
        const float a = (1.0f - p) / (1.0f + p);
        float x = wet[n] + k * loop.step(y);
        for (float& s : stages)
        {
            const float out = s - a * x;
            s = a * out + x;
            x = out;
        }
        // What is fed back saturates (loop.step); this only guards the output.
        y = synth_dsp_fx_limit(x, SYNTH_FX_LINE_LIMIT);
        wet[n] = y;
    }
    coefficient = p;
    feedback = k;
    last = y;
    synth_dsp_fx_dry_wet(c, &mix, synth_dsp_param_unipolar(c->record, 3, c->slots), bus, wet);
}

void synth_dsp_fx_pitch_shifter::init(void* scratch)
{
    ring = static_cast<float*>(scratch);
    std::memset(ring, 0, scratch_bytes);
    fade = window = 0.0f;
    offset = 0.0;
    write = 0;
    send = mix = 0.0f;
}

namespace {
// Window input of the pitch shifter's window smoother for a window value.
float window_input_of(float v5)
{
    return v5 >= 127.0f ? 199.58498f : 1.5280725f * v5 + 3.9916995f;
}
constexpr float kWindowPole = 0.995842f;
} // namespace

uint32_t synth_dsp_fx_pitch_shifter::memory_ms(const uint8_t* record)
{
    return synth_dsp_fx_memory_of(2.0f * window_input_of((float) record[5]) / (1.0f - kWindowPole));
}

void synth_dsp_fx_pitch_shifter::process(synth_dsp_fx_context_t* c)
{
    float* bus = sent(c, &send);
    const synth_mod_slots_t* slots = c->slots;
    // Shift in tenths of a semitone: byte 127 reads as 128, a whole octave up.
    const float v4 = synth_dsp_param(c->record, 4, slots);
    const float steps = v4 >= 127.0f ? 120.0f : std::floor(1.875f * v4 - 120.0f);
    const float t = steps * 0.00833333f;
    const float ratio = steps == 0.0f ? 1.0f : synth_dsp_fast_pow2(t);
    const double delta = 1.0 - (double) ratio;
    const float v5 = synth_dsp_param(c->record, 5, slots);
    const float window_input = window_input_of(v5);

    constexpr uint32_t L = (uint32_t) SYNTH_PITCH_SHIFTER_RING;
    auto tap = [&](uint32_t k, float e) {
        // e < 2 * 48,001 by the window's bound, so j + 1 stays inside the ring.
        uint32_t j = (uint32_t) e;
        if (j > L - 2)
            j = L - 2;
        const float f = e - (float) j;
        const uint32_t p0 = k >= j ? k - j : k + L - j;
        const uint32_t p1 = p0 == 0 ? L - 1 : p0 - 1;
        return ring[p0] * (1.0f - f) + ring[p1] * f;
    };

    float* wet = c->scratch;
    // Settled: the shift faded in and the window at its size, as on a voice
    // that has run all along.
    float g = synth_dsp_fx_settled(c, fade, 1.0f), A = synth_dsp_fx_settled(c, window, window_input / (1.0f - kWindowPole));
    double B = offset;
    uint32_t k = write;
    for (int n = 0; n < N; ++n)
    {
        const float v = wet[n];
        ring[k] = v;
        g = 0.995842f * g + 0.00415802f;
        A = kWindowPole * A + window_input;
        B = std::fmod(B + delta + (double) A, (double) A);
        if (!(B >= 0.0)) // a rounding at the wrap
            B = 0.0;
        const float b = (float) B;
        const float tap_b = tap(k, b);
        const float tap_ab = tap(k, A + b);
        const float x = b * (1.0f / 960.0f);
        const float y = tap_ab + (tap_b - tap_ab) * (x < 1.0f ? x : 1.0f);
        wet[n] = g * y + (1.0f - g) * v;
        k = k + 1 >= L ? 0 : k + 1;
    }
    fade = g;
    window = A;
    offset = B;
    write = k;
    synth_dsp_fx_dry_wet(c, &mix, synth_dsp_param_unipolar(c->record, 3, slots), bus, wet);
}
