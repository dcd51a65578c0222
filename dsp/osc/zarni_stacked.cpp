#include "dsp/osc/zarni_stacked.h"

#include "base/random_table.h"

#include <cmath>

namespace {

constexpr float kScale = SYNTH_DSP_ZARNI_OUTPUT_SCALE;

float clamp_pitch(float p)
{
    return p < 1.0f ? 1.0f : p > 127.0f ? 127.0f : p;
}

uint32_t increment_of(float pitch)
{
    return synth_dsp_zarni_increment(synth_dsp_osc_increment(pitch));
}

int32_t sine(uint32_t phase)
{
    return synth_dsp_zarni_lookup_phase(synth_dsp_zarni_sine_table, phase);
}

} // namespace

// ---------------------------------------------------------------------------
// Three voices
// ---------------------------------------------------------------------------
void synth_dsp_osc_zarni_x3::render(synth_dsp_osc_context_t* c)
{
    const float o2 = synth_dsp_zarni_smooth(c, &pitch2_smoother, synth_dsp_param(c->record, 4, c->slots) - 64.0f);
    const float o3 = synth_dsp_zarni_smooth(c, &pitch3_smoother, synth_dsp_param(c->record, 5, c->slots) - 64.0f);
    const float p = synth_dsp_zarni_pitch(c);
    const uint8_t waveform = c->record[WAVEFORM_BYTE];
    if (waveform == 4)
    {
        ring.interval2 = o2;
        ring.interval3 = o3;
        render_ring(c, p);
        return;
    }
    set_t& s = waveform == 1 ? saw_set : waveform == 2 ? triangle_set : waveform == 3 ? sine_set : square_set;
    // Whole semitones, halves away from zero.
    s.interval2 = std::round(o2);
    s.interval3 = std::round(o3);
    render_set(c, s, waveform >= 1 && waveform <= 3 ? waveform : 0, p);
}

void synth_dsp_osc_zarni_x3::render_set(synth_dsp_osc_context_t* c, set_t& s, int waveform, float pitch)
{
    const float step = (pitch - s.previous_pitch) * SYNTH_DSP_BLOCK_RECIP;
    float t = s.previous_pitch;
    for (int i = 0; i < SYNTH_BLOCK_SIZE; ++i)
    {
        t += step;
        const uint32_t inc[3] = {increment_of(t), increment_of(clamp_pitch(t + s.interval2)),
                                 increment_of(clamp_pitch(t + s.interval3))};
        int32_t sum = 0;
        for (int k = 0; k < 3; ++k)
        {
            synth_dsp_zarni_step_t& o = s.osc[k];
            int32_t v;
            switch (waveform)
            {
            case 1: v = synth_dsp_zarni_single_saw_step(o, inc[k]); break;
            case 2: v = synth_dsp_zarni_triangle_step(o.phase, inc[k]); break;
            case 3:
                o.phase += inc[k];
                v = sine(o.phase);
                break;
            default: v = synth_dsp_zarni_square_step(o, 0, nullptr, inc[k], 0x80000000u); break;
            }
            sum += synth_dsp_zarni_s16((v * 21) >> 6);
        }
        c->out[i] = (float) synth_dsp_zarni_s16(sum) * kScale;
    }
    s.previous_pitch = pitch;
}

void synth_dsp_osc_zarni_x3::render_ring(synth_dsp_osc_context_t* c, float pitch)
{
    const uint32_t base = increment_of(pitch);
    const uint32_t inc2 = increment_of(clamp_pitch(pitch + ring.interval2));
    const uint32_t inc3 = increment_of(clamp_pitch(pitch + ring.interval3));
    for (int i = 0; i < SYNTH_BLOCK_SIZE; ++i)
    {
        ring.phase[1] += inc2;
        ring.phase[2] += inc3;
        const int32_t cosine = sine(ring.phase[0] + base + 0x40000000u); // a quarter cycle ahead
        ring.phase[0] += base;
        const int32_t a = sine(ring.phase[1]), b = sine(ring.phase[2]);
        const int32_t r = b * ((a * cosine) >> 16);
        c->out[i] = (float) synth_dsp_zarni_lookup_88(synth_dsp_zarni_soft_clip_table, (uint32_t) ((r >> 16) + 32768))
                    * kScale;
    }
}

// ---------------------------------------------------------------------------
// Saw swarm
// ---------------------------------------------------------------------------
synth_dsp_osc_zarni_sawswarm::synth_dsp_osc_zarni_sawswarm()
{
    // Random start phases: two swarms never start in phase.
    for (synth_dsp_zarni_step_t& s : saw)
        s.phase = synth_random_next();
}

void synth_dsp_osc_zarni_sawswarm::render(synth_dsp_osc_context_t* c)
{
    static constexpr double kSpread[7] = {0.099, 0.072612248, 0.050306119, 0.032081626,
                                          0.017938772, 0.007877549, 0.0018979568};
    const float d = synth_dsp_zarni_param(c, 4, &detune_smoother);
    detune_amount = d * d * d + 0.0015f;
    const int32_t f16 = synth_dsp_zarni_x16(synth_dsp_zarni_param(c, 5, &filter_smoother));
    highpass_offset = ((f16 < 10922 ? 24 : 12) * (f16 - 10922)) >> 5;

    const float p = synth_dsp_zarni_pitch(c);
    const double base = (double) synth_dsp_osc_increment(p) * 4294967296.0;
    uint32_t inc[7];
    for (int k = 0; k < 7; ++k)
    {
        const double v = base * (1.0 + (double) detune_amount * kSpread[k]);
        inc[k] = v < 4294967295.0 ? (uint32_t) v : 0xFFFFFFFFu;
    }
    int32_t x = synth_dsp_zarni_s16(synth_dsp_zarni_fixed_pitch(p)) + highpass_offset;
    x = x < 0 ? 0 : x > 32767 ? 32767 : x;
    const uint16_t* cutoff = synth_dsp_zarni_svf_cutoff_table;
    const int32_t lo = cutoff[x >> 7], hi = cutoff[(x >> 7) + 1];
    const int32_t f = lo + ((((x & 127) << 9) * (hi - lo)) >> 16);

    int32_t lp = lowpass, bp = bandpass;
    for (int i = 0; i < SYNTH_BLOCK_SIZE; ++i)
    {
        int32_t sum = 0;
        for (int k = 0; k < 7; ++k)
            sum += synth_dsp_zarni_single_saw_step(saw[k], inc[k]) >> 3;
        lp = synth_dsp_zarni_clamp16(lp + ((bp * f) >> 15));
        const int32_t hp = sum - (((bp * 65534) >> 15) + lp);
        bp = synth_dsp_zarni_clamp16((int32_t) (bp + (((int64_t) hp * f) >> 15)));
        // Large transients wrap when taken as 16-bit; the output gain of
        // 1.75 is held to +-1.5 at the very top.
        const float v = (float) synth_dsp_zarni_s16(hp) * 5.3407392e-5f;
        c->out[i] = v > 1.5f ? 1.5f : v < -1.5f ? -1.5f : v;
    }
    lowpass = (int16_t) lp;
    bandpass = (int16_t) bp;
}

// ---------------------------------------------------------------------------
// Saw through a comb
// ---------------------------------------------------------------------------
void synth_dsp_osc_zarni_sawcomb::render(synth_dsp_osc_context_t* c)
{
    tuning_offset = synth_dsp_zarni_smooth(c, &tuning_smoother, synth_dsp_param(c->record, 4, c->slots) - 64.0f);
    const float fb = synth_dsp_zarni_param(c, 5, &feedback_smoother);
    const int32_t t16 = (int32_t) (fb * 32767.0f);
    const int16_t* clip = synth_dsp_zarni_soft_clip_table;
    const int32_t k = (t16 >> 7) & 0xFF;
    // Negative through zero (at 0.5) to positive feedback along the soft curve.
    feedback_gain = (int16_t) (clip[k] + ((((t16 << 1) & 255) * (clip[k + 1] - clip[k])) >> 8));

    const float p = synth_dsp_zarni_pitch(c);
    const int32_t target = synth_dsp_zarni_s16((int32_t) ((tuning_offset + p) * 128.0f));
    delay_pitch = (15 * delay_pitch + target) >> 4;
    // At most the 8192-sample line, also for a delay pitch far below 0.
    uint32_t delay = synth_dsp_zarni_pitch_delay(delay_pitch);
    delay = delay < 0x20000000u ? delay : 0x20000000u;
    const uint32_t whole = delay >> 16;
    const int32_t frac = (int32_t) ((delay >> 1) & 0x7FFF);

    const float target_increment = synth_dsp_osc_increment(p);
    const synth_dsp_block_ramp_t ramp = synth_dsp_block_ramp(previous_increment, target_increment);
    for (int i = 0; i < SYNTH_BLOCK_SIZE; ++i)
    {
        const int32_t s = synth_dsp_zarni_single_saw_step(saw, synth_dsp_zarni_increment(synth_dsp_block_ramp_at(ramp, i)));
        const uint32_t r = ((write_position | 0x4000u) - whole) & 0x1FFFu;
        const int32_t a = line[r], b = line[(r - 1) & 0x1FFFu];
        const int32_t m = a + (((b - a) * frac) >> 15);
        line[write_position] = (int16_t) synth_dsp_zarni_clamp16((s >> 1) + ((m * feedback_gain) >> 15));
        c->out[i] = (float) synth_dsp_zarni_clamp16((2 * m + s) >> 1) * kScale;
        write_position = (write_position + 1) & 0x1FFFu;
    }
    previous_increment = target_increment;
}

// ---------------------------------------------------------------------------
// Pulse trains
// ---------------------------------------------------------------------------
synth_dsp_zarni_buzz_tables_t synth_dsp_zarni_buzz_tables(int32_t pitch, int32_t waveform)
{
    const int32_t b = pitch + ((32767 - waveform) >> 1);
    int first = b >> 10;
    first = first < 0 ? 0 : first > 14 ? 14 : first;
    return {first, (first < 13 ? first : 13) + 1, (uint32_t) (b * 64) & 0xFFFFu};
}

void synth_dsp_osc_zarni_buzz::render(synth_dsp_osc_context_t* c)
{
    const float a = synth_dsp_zarni_param(c, 4, &waveform_smoother);
    const float d = synth_dsp_zarni_param(c, 5, &detune_smoother);
    const int32_t pitch = synth_dsp_zarni_fixed_pitch(synth_dsp_zarni_pitch(c));
    int32_t second = pitch + (int32_t) (d * 128.0f); // up to a semitone higher
    second = second < 128 ? 128 : second;
    const uint32_t inc1 = synth_dsp_zarni_pitch_increment(pitch);
    const uint32_t inc2 = synth_dsp_zarni_pitch_increment(second);
    const synth_dsp_zarni_buzz_tables_t t = synth_dsp_zarni_buzz_tables(pitch, synth_dsp_zarni_x16(a));
    const int16_t* ta = synth_dsp_zarni_comb_bank + 257 * t.first;
    const int16_t* tb = synth_dsp_zarni_comb_bank + 257 * t.second;
    auto read = [&](uint32_t phase) {
        const int32_t x = synth_dsp_zarni_lookup_phase(ta, phase), y = synth_dsp_zarni_lookup_phase(tb, phase);
        return (int32_t) synth_dsp_zarni_s16(x + (int32_t) (((int64_t) (y - x) * t.fade) >> 16));
    };
    for (int i = 0; i < SYNTH_BLOCK_SIZE; ++i)
    {
        phase1 += inc1;
        phase2 += inc2;
        c->out[i] = (float) ((read(phase1) >> 1) + (read(phase2) >> 1)) * kScale;
    }
}
