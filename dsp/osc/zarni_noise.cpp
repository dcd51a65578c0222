#include "dsp/osc/zarni_noise.h"

#include "base/random_table.h"

namespace {

constexpr float kScale = SYNTH_DSP_ZARNI_OUTPUT_SCALE;

int32_t fixed_pitch(const synth_dsp_osc_context_t* c)
{
    return synth_dsp_zarni_fixed_pitch(synth_dsp_zarni_pitch(c));
}

// Phase increment of the tuned pitch in 32.32 fixed point, once per block.
uint64_t increment64(const synth_dsp_osc_context_t* c)
{
    return (uint64_t) ((double) synth_dsp_osc_pitch_increment(c) * 4294967296.0);
}

int32_t limit_position(int32_t x)
{
    return x <= 0 ? 0 : x > 16383 ? 16383 : x;
}

int32_t soft_clip(int64_t s)
{
    return synth_dsp_zarni_lookup_88(synth_dsp_zarni_soft_clip_table, (uint32_t) (s + 32768));
}

// a * g / 65536, rounded toward zero.
int32_t scale_toward_zero(int32_t a, uint32_t g)
{
    return (int32_t) ((int64_t) a * g / 65536);
}

// One step of a two-pole resonator: y' = y b - y_previous c2 + e (b and c2
// over 32768), saturated. The coefficients are unsigned, so the products are
// formed in signed 64 bits.
void resonate(int32_t* y, int32_t* previous, int64_t b, int64_t c2, int32_t e)
{
    const int32_t v = synth_dsp_zarni_sat16(((*y * b) >> 15) - ((*previous * c2) >> 15) + e);
    *previous = *y;
    *y = v;
}

} // namespace

// ---------------------------------------------------------------------------
// Filtered noise
// ---------------------------------------------------------------------------
void synth_dsp_osc_zarni_nois::render(synth_dsp_osc_context_t* c)
{
    resonance = (int16_t) synth_dsp_zarni_x16(synth_dsp_zarni_param(c, 4, &resonance_smoother));
    mode = (int16_t) synth_dsp_zarni_x16(synth_dsp_zarni_param(c, 5, &mode_smoother));
    const int64_t wl = mode < 16384 ? 16384 - mode : 0;
    const int64_t wb = mode < 16384 ? mode : 32767 - mode;
    const int64_t wh = mode >= 16384 ? mode - 16384 : 0;
    const int64_t f = synth_dsp_zarni_lookup_u16(synth_dsp_zarni_svf_cutoff_table, (uint32_t) fixed_pitch(c));
    const int64_t d = synth_dsp_zarni_lookup_u16(synth_dsp_zarni_svf_damp_table, (uint32_t) resonance);
    const int64_t limit = synth_dsp_zarni_lookup_u16(synth_dsp_zarni_svf_scale_table, (uint32_t) resonance);
    // A high cutoff at a high resonance is turned down in proportion.
    const int64_t g = limit < f ? limit * 32767 / f : 32767;

    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        const int64_t x = (int32_t) synth_random_next() >> 17;
        lowpass = synth_dsp_zarni_sat16(lowpass + ((bandpass * f) >> 15));
        const int64_t hp = x - (((bandpass * d) >> 15) + lowpass);
        // Not saturated: bounded by the damping (|1 - f d| < 1).
        bandpass = (int32_t) (bandpass + ((hp * f) >> 15));
        const int64_t y = synth_dsp_zarni_sat16(((hp * wh) >> 14) + ((lowpass * wl) >> 14) + ((bandpass * wb) >> 14));
        c->out[n] = (float) soft_clip((y * g) >> 15) * kScale;
    }
}

// ---------------------------------------------------------------------------
// Two resonant peaks
// ---------------------------------------------------------------------------
void synth_dsp_osc_zarni_twnq::render(synth_dsp_osc_context_t* c)
{
    resonance = (int16_t) synth_dsp_zarni_x16(synth_dsp_zarni_param(c, 4, &resonance_smoother));
    distance = (int16_t) synth_dsp_zarni_x16(synth_dsp_zarni_param(c, 5, &distance_smoother));
    const uint32_t q = (uint32_t) (resonance >> 7) + 65240u;
    const int64_t c2 = (q * q) >> 17;
    const int64_t h = 8191 - (resonance >> 2);
    const int32_t m = fixed_pitch(c);
    const int32_t x[2] = {limit_position(m), limit_position(synth_dsp_zarni_s16(m + (distance >> 1) - 8192))};
    int64_t b[2];
    uint32_t g[2];
    for (int k = 0; k < 2; ++k)
    {
        const uint32_t a = (uint32_t) synth_dsp_zarni_lookup_u16(synth_dsp_zarni_resonator_coefficient_table,
                                                                 (uint32_t) x[k]);
        b[k] = (a * q) >> 16;
        g[k] = (uint32_t) synth_dsp_zarni_lookup_u16(synth_dsp_zarni_resonator_gain_table, (uint32_t) x[k]);
    }

    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        const int32_t noise = (int32_t) synth_random_next() >> 17;
        resonate(&y1, &y1_previous, b[0], c2, scale_toward_zero(noise, g[0]));
        resonate(&y2, &y2_previous, b[1], c2, scale_toward_zero(noise, g[1]));
        const int64_t s = (int64_t) y1 + y2;
        c->out[n] = (float) soft_clip(synth_dsp_zarni_sat16(((s * h) >> 13) + s)) * kScale;
    }
}

// ---------------------------------------------------------------------------
// Looped random sample
// ---------------------------------------------------------------------------
void synth_dsp_osc_zarni_clkn::render(synth_dsp_osc_context_t* c)
{
    const float length = synth_dsp_zarni_param(c, 4, &cycle_smoother);
    const int32_t c16 = synth_dsp_zarni_s16((int32_t) (length * 12123.79f + 16383.5f));
    if (c16 > cycle + 16 || c16 < cycle - 16)
        cycle = (int16_t) c16;
    const float quant = synth_dsp_zarni_param(c, 5, &quantization_smoother);
    const int32_t q16 = (uint16_t) (int32_t) (quant * 32767.0f);
    if (q16 > (int16_t) quantization + 64 || q16 < (int16_t) quantization - 64)
        quantization = (uint16_t) q16;
    if (synth_dsp_zarni_triggered(c, TRIGGER_BYTE))
        seed = synth_random_next();

    // Three octaves up, fewer when a doubling already reached the top bit.
    uint32_t clock = (uint32_t) increment64(c);
    for (int i = 0; i < 3; ++i)
        if ((int32_t) clock >= 0)
            clock <<= 1;
    const int32_t cycle_pitch = cycle - 16384;
    cycle_increment = 2u * synth_dsp_zarni_pitch_increment(cycle_pitch < 16383 ? cycle_pitch : 16383);
    const uint32_t levels = quantization < 1024 ? 2u : (uint32_t) (quantization >> 10) + 1u;
    const uint32_t step = 65536u / levels;

    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        clock_phase += clock;
        if (clock_phase < clock)
        {
            uint32_t v = synth_dsp_zarni_lcg_next(&state);
            cycle_phase += cycle_increment;
            if (cycle_phase < cycle_increment)
            {
                // The sequence starts again from the seed.
                v = seed;
                state = seed;
                cycle_phase = cycle_increment;
            }
            value = (int16_t) (v + (step >> 1) - ((v & 0xFFFFu) % step));
            clock_phase = clock;
        }
        c->out[n] = (float) value * kScale;
    }
}

// ---------------------------------------------------------------------------
// Granular cloud
// ---------------------------------------------------------------------------
void synth_dsp_osc_zarni_clou::render(synth_dsp_osc_context_t* c)
{
    density = (int16_t) synth_dsp_zarni_x16(synth_dsp_zarni_param(c, 4, &density_smoother));
    randomization = (int16_t) synth_dsp_zarni_x16(synth_dsp_zarni_param(c, 5, &randomization_smoother));
    const uint64_t inc64 = increment64(c);
    for (grain_t& g : grains)
    {
        if (!(g.envelope_phase > 0x1000000u || g.envelope_increment == 0))
            continue;
        g.envelope_increment = 0;
        const uint32_t r = synth_random_next();
        if ((r & 0xC000u) != 0)
            continue;
        g.envelope_increment = (uint32_t) synth_dsp_zarni_grain_rate_table[density >> 7] << 3;
        g.envelope_phase = 0;
        const uint32_t spread = ((uint32_t) randomization * synth_random_next()) >> 23;
        g.increment = (uint32_t) (inc64 + (uint64_t) spread * ((inc64 >> 8) & 0xFFFFFFu));
    }

    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        int32_t sum = 0;
        for (grain_t& g : grains)
        {
            g.phase += g.increment;
            g.envelope_phase += g.envelope_increment;
            // A finished grain reads the silent half until the next block.
            const uint32_t e = g.envelope_phase >> 16;
            const int32_t window = synth_dsp_zarni_grain_window_table[e < 511u ? e : 511u];
            sum += (window * synth_dsp_zarni_lookup_phase(synth_dsp_zarni_sine_table, g.phase)) >> 17;
        }
        c->out[n] = (float) synth_dsp_zarni_clamp16(sum) * kScale;
    }
}

// ---------------------------------------------------------------------------
// Particles
// ---------------------------------------------------------------------------
void synth_dsp_osc_zarni_prtc::render(synth_dsp_osc_context_t* c)
{
    const float density = synth_dsp_zarni_param(c, 4, &density_smoother);
    threshold = synth_dsp_zarni_s16((int32_t) (density * 32767.0f)) + 1024;
    randomization = (int16_t) synth_dsp_zarni_x16(synth_dsp_zarni_param(c, 5, &randomization_smoother));
    const int32_t m = fixed_pitch(c);
    const int32_t spread = randomization;

    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        const uint32_t r = synth_random_next();
        if ((int32_t) (r & 0x7FFFFFu) < threshold)
        {
            envelope = 65535;
            const int32_t t = ((int32_t) (r & 0xFFFu) - 2048) * spread;
            const int32_t x[3] = {
                limit_position(synth_dsp_zarni_s16(((3 * t) >> 17) + m + 1536)),
                limit_position(synth_dsp_zarni_s16((t >> 15) + m + 2432)),
                limit_position(synth_dsp_zarni_s16(((((int32_t) ((r >> 15) & 0x1FFFu) - 4096) * spread) >> 16)
                                                   + m + 1936))};
            for (int k = 0; k < 3; ++k)
            {
                const uint32_t a = (uint32_t) synth_dsp_zarni_lookup_u16(
                    synth_dsp_zarni_resonator_coefficient_table, (uint32_t) x[k]);
                coefficient[k] = (a * 32636u) >> 15;
                gain[k] = (uint32_t) synth_dsp_zarni_lookup_u16(synth_dsp_zarni_resonator_gain_table, (uint32_t) x[k]);
            }
        }
        const int32_t e = (int32_t) (((int64_t) (int16_t) r * envelope) >> 16);
        envelope = (uint16_t) (((uint32_t) envelope * 64763u) >> 16);
        int64_t sum = 0;
        for (int k = 0; k < 3; ++k)
        {
            resonate(&y[k], &y_previous[k], coefficient[k], 32506, scale_toward_zero(e, gain[k]));
            sum += y[k];
        }
        c->out[n] = (float) synth_dsp_zarni_sat16(sum) * kScale;
    }
}

// ---------------------------------------------------------------------------
// Four-phase data carrier
// ---------------------------------------------------------------------------
void synth_dsp_osc_zarni_qpsk::render(synth_dsp_osc_context_t* c)
{
    baud = (int16_t) synth_dsp_zarni_x16(synth_dsp_zarni_param(c, 4, &baud_smoother));
    modulation = (int16_t) synth_dsp_zarni_x16(synth_dsp_zarni_param(c, 5, &modulation_smoother));
    if (synth_dsp_zarni_triggered(c, TRIGGER_BYTE))
        symbol_counter = 0;
    const int32_t m = fixed_pitch(c);
    const int32_t a = m < 16383 ? m : 16383;
    const uint32_t carrier = synth_dsp_zarni_pitch_increment(a);
    // 44 semitones below the carrier at baud rate 0 up to 12 below at 127.
    const int32_t s = a - 5632 + ((baud + 1) >> 3);
    const uint32_t symbol = synth_dsp_zarni_pitch_increment(s < 16383 ? s : 16383);

    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        symbol_phase += symbol;
        if (symbol_phase < symbol)
        {
            ++symbol_counter;
            if ((symbol_counter & 3) != 0)
                byte = (uint8_t) (byte >> 2);
            else if (symbol_counter >= FRAME_SYMBOLS)
            {
                symbol_counter = 0;
                byte = 0;
            }
            else if (symbol_counter < 32)
                byte = 0; // a steady carrier
            else if (symbol_counter < 48)
                byte = 0x99; // 1, 2, 1, 2
            else if (symbol_counter < 64)
                byte = 0xCC; // 0, 3, 0, 3
            else
            {
                const int32_t t = 3 * data + modulation;
                data = t >> 2;
                byte = (uint8_t) (t >> 9);
            }
        }
        carrier_phase += carrier;
        const int32_t i = synth_dsp_zarni_lookup_phase(synth_dsp_zarni_sine_table, carrier_phase + 0x40000000u);
        const int32_t q = synth_dsp_zarni_lookup_phase(synth_dsp_zarni_sine_table, carrier_phase);
        const int16_t* sym = synth_dsp_zarni_qpsk_symbol_table[byte & 3];
        const int32_t v = ((i * sym[0]) >> 15) + ((q * sym[1]) >> 15);
        c->out[n] = (float) synth_dsp_zarni_s16(v) * kScale;
    }
}

// ---------------------------------------------------------------------------
// Toy
// ---------------------------------------------------------------------------
void synth_dsp_osc_zarni_toy::render(synth_dsp_osc_context_t* c)
{
    const int32_t c16 = synth_dsp_zarni_x16(synth_dsp_zarni_param(c, 4, &clock_smoother));
    hold_period = (uint16_t) (512 - (c16 >> 6));
    const float crush = synth_dsp_zarni_param(c, 5, &crush_smoother);
    crush_mask = (uint8_t) (((int32_t) (crush * 32767.0f) >> 8) & 0xFF);
    const uint32_t inc = (uint32_t) increment64(c);
    const uint32_t h = inc >> 2, step = inc & ~3u;
    const uint32_t mask = crush_mask;

    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        int32_t v[4];
        for (int j = 0; j < 4; ++j)
        {
            if (hold_counter >= hold_period)
            {
                // The saw's top byte with the mask's bits cleared, the bits
                // above them flipped and half a step added.
                const uint32_t p = phase + (uint32_t) (j + 1) * h;
                held = (uint8_t) ((mask >> 1) + (~mask & ((mask << 1) ^ (p >> 24))));
                hold_counter = 0;
            }
            ++hold_counter;
            v[j] = held;
        }
        // Four-tap decimation; 28208 is its output at the middle level 128.
        const int32_t value = ((10530 * v[0] + 14751 * v[1] + 16384 * v[2] + 14751 * v[3]) >> 8) - 28208;
        c->out[n] = (float) synth_dsp_zarni_s16(value) * kScale;
        phase += step;
    }
}
