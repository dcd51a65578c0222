#include "dsp/fx/dynamics.h"
#include "base/dsp_math.h"
#include "dsp/fx/fx_common.h"

#include <cmath>
#include <cstring>

float synth_dsp_level_db(float y)
{
    const float z = y > 0.001f ? y : 0.001f;
    uint32_t bits;
    std::memcpy(&bits, &z, sizeof bits);
    const int e = (int) ((bits >> 23) & 0xffu);
    const uint32_t mb = (bits & 0x7fffffu) | 0x3f800000u;
    float m;
    std::memcpy(&m, &mb, sizeof m);
    return 6.0206f * ((float) (e - 128) - 0.6748776f + (-0.34484842f * m + 2.0246658f) * m);
}

float synth_dsp_gain_from_db(float g)
{
    if (!(g > -60.0f))
        return 0.0f;
    return synth_dsp_fast_pow2(g * 0.1660964f);
}

void synth_dsp_lookahead_t::init(void* scratch)
{
    ring = static_cast<float*>(scratch);
    std::memset(scratch, 0, BYTES);
}

float synth_dsp_lookahead_t::push(float x, float delay)
{
    ring[index] = x;
    index = index + 1 < LENGTH ? index + 1 : 0;
    float p = (float) index - delay;
    if (p < 0.0f)
        p += (float) LENGTH;
    const uint32_t i = (uint32_t) synth_dsp_index(p, (int) LENGTH - 1);
    const uint32_t j = i + 1 < LENGTH ? i + 1 : 0;
    return ring[i] + (ring[j] - ring[i]) * (p - (float) i);
}

namespace {

// Table read at x = 3 * the unipolar value (0..3) with interpolation.
float read_3(const float (&t)[5], float unipolar)
{
    const float x = 3.0f * unipolar;
    const int i = synth_dsp_index(x, 3);
    return t[i] + (t[i + 1] - t[i]) * (x - (float) i);
}

// Slope 1 / ratio of a unipolar ratio value (ratio table at 4 v); the
// ratio 64 at the top is infinite, slope 0.
float ratio_slope(float unipolar)
{
    static constexpr float kRatio[6] = {1.0f, 1.5f, 2.0f, 5.0f, 64.0f, 64.0f};
    const float x = 4.0f * unipolar;
    const int i = synth_dsp_index(x, 4);
    const float r = kRatio[i] + (kRatio[i + 1] - kRatio[i]) * (x - (float) i);
    return r >= 64.0f ? 0.0f : 1.0f / r;
}

constexpr float kGateAttack[5] = {0.23702650f, 0.99712497f, 0.99856144f, 0.99904072f, 0.99904072f};
constexpr float kGateRelease[5] = {0.23702650f, 0.97161889f, 0.99856144f, 0.99985605f, 0.99985605f};
constexpr float kGateHold[5] = {0.001f, 0.01f, 0.1f, 1.0f, 0.23702650f};
constexpr float kCompAttack[5] = {0.12451447f, 0.97938216f, 0.99791884f, 0.99997914f, 0.99997914f};
constexpr float kCompRelease[5] = {0.97938216f, 0.99979168f, 0.99997914f, 0.99999303f, 0.99999303f};

inline float lookahead_samples_gate(uint8_t b)
{
    return b == 1 ? 72.0f : b == 2 ? 480.0f : 0.0f;
}

inline float lookahead_samples_compressor(int b)
{
    return b == 1 ? 48.000004f : b == 2 ? 480.0f : 0.0f;
}

// The detector: the other bus (a guarded copy in work) with the sidechain
// on, else the bus itself.
const float* detector_of(synth_dsp_fx_context_t* c, bool sidechain, const float* bus, float* work)
{
    if (!sidechain)
        return bus;
    synth_dsp_fx_guard_copy(synth_dsp_fx_other_bus(c, c->record[SYNTH_FX_BUS_BYTE]), work);
    return work;
}

} // namespace

void synth_dsp_fx_noise_gate::process(synth_dsp_fx_context_t* c)
{
    const uint8_t* r = c->record;
    const synth_mod_slots_t* slots = c->slots;
    float* bus = synth_dsp_fx_bus(c, r[SYNTH_FX_BUS_BYTE]);
    synth_dsp_fx_guard_block(bus);

    threshold =
        synth_dsp_fx_settle(c, threshold, synth_dsp_param_unipolar(r, THRESHOLD_BYTE, slots), SYNTH_DSP_SMOOTH_BLOCK);
    hysteresis =
        synth_dsp_fx_settle(c, hysteresis, synth_dsp_param_unipolar(r, HYSTERESIS_BYTE, slots), SYNTH_DSP_SMOOTH_BLOCK);
    attenuation =
        synth_dsp_fx_settle(c, attenuation, synth_dsp_param_unipolar(r, ATTENUATION_BYTE, slots), SYNTH_DSP_SMOOTH_BLOCK);
    const float t_db = -60.0f * (1.0f - threshold) * (1.0f - threshold);
    const float h_db = 24.0f * hysteresis * hysteresis;
    const float depth_db = 60.0f * (1.0f - attenuation) * (1.0f - attenuation);
    const uint32_t hold_samples =
        (uint32_t) synth_dsp_index(48000.0f * read_3(kGateHold, synth_dsp_param_unipolar(r, HOLD_BYTE, slots)), 48000);
    const float attack = read_3(kGateAttack, synth_dsp_param_unipolar(r, ATTACK_BYTE, slots));
    const float release = read_3(kGateRelease, synth_dsp_param_unipolar(r, RELEASE_BYTE, slots));
    const bool inverted = r[INVERTED_BYTE] != 0;

    // The signal to gate, delayed through the ring with lookahead.
    const float* signal = bus;
    const float delay = lookahead_samples_gate(r[LOOKAHEAD_BYTE]);
    if (delay > 0.0f)
    {
        float* delayed = synth_dsp_fx_mono_work(c);
        for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
            delayed[n] = lookahead.push(bus[n], delay);
        signal = delayed;
    }
    const float* detector = detector_of(c, r[SIDECHAIN_BYTE] != 0, bus, c->scratch2[0]);
    if (c->settle)
    {
        // As on a steady input all along: the detector at its level, the gate
        // where that level puts it.
        envelope = std::fabs(detector[0]);
        const float l = synth_dsp_level_db(envelope);
        open = inverted ? l <= t_db : l >= t_db;
        hold = 0;
        gain = open ? 1.0f : 0.0f;
    }

    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        const float d = std::fabs(detector[n]);
        envelope = synth_dsp_smooth(envelope, d, SYNTH_DSP_SMOOTH_DETECTOR);
        const float l = synth_dsp_level_db(envelope);
        if (!open && (inverted ? l <= t_db : l >= t_db))
        {
            open = true;
            hold = hold_samples;
        }
        if (open)
        {
            if (hold != 0)
                --hold;
            else if (inverted ? l > t_db + h_db : l < t_db - h_db)
                open = false;
        }
        gain = open ? synth_dsp_smooth(gain, 1.0f, attack) : synth_dsp_smooth(gain, 0.0f, release);
        c->scratch[n] = synth_dsp_gain_from_db((gain - 1.0f) * depth_db) * signal[n];
    }
    synth_dsp_fx_dry_wet(c, &mix, synth_dsp_param_unipolar(r, DRY_WET_BYTE, slots), bus, c->scratch);
}

void synth_dsp_dynamics_gain(synth_dsp_dynamics_state_t* state, const float* signal, const float* detector,
                             float* delayed, float* out, const synth_dsp_dynamics_settings_t& s)
{
    const float slope = ratio_slope(s.ratio);
    const float delay = lookahead_samples_compressor(s.lookahead);
    if (delay > 0.0f)
    {
        for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
            delayed[n] = state->lookahead.push(signal[n], delay);
        signal = delayed;
    }
    const float a = (1.0f - s.threshold) * (1.0f - s.threshold);
    const float t_db = -60.0f * a;
    const float makeup_db = 60.0f * a * (1.0f - slope) * s.makeup;
    const float width = 18.0f * s.knee * s.knee;
    const float bend = width > 0.0f ? 1.0f / (2.0f * width) : 0.5f;
    float y = state->reduction;
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        const float u = synth_dsp_level_db(std::fabs(detector[n]));
        const float v = u - t_db;
        float w;
        if (2.0f * v <= -width)
            w = u;
        else if (2.0f * v > width)
            w = t_db + v * slope;
        else
        {
            const float k = v + width * 0.5f;
            w = u + (slope - 1.0f) * k * k * bend;
        }
        const float x = u - w;
        y = synth_dsp_smooth(y, x, x < y ? s.release : s.attack);
        out[n] = synth_dsp_soft_clip(synth_dsp_gain_from_db(makeup_db - y) * signal[n]);
    }
    state->reduction = y;
}

void synth_dsp_fx_compressor::process(synth_dsp_fx_context_t* c)
{
    const uint8_t* r = c->record;
    const synth_mod_slots_t* slots = c->slots;
    float* bus = synth_dsp_fx_bus(c, r[SYNTH_FX_BUS_BYTE]);
    synth_dsp_fx_guard_block(bus);

    makeup = synth_dsp_fx_settle(c, makeup, synth_dsp_param_unipolar(r, MAKEUP_BYTE, slots), SYNTH_DSP_SMOOTH_BLOCK);
    threshold =
        synth_dsp_fx_settle(c, threshold, synth_dsp_param_unipolar(r, THRESHOLD_BYTE, slots), SYNTH_DSP_SMOOTH_BLOCK);
    ratio = synth_dsp_fx_settle(c, ratio, synth_dsp_param_unipolar(r, RATIO_BYTE, slots), SYNTH_DSP_SMOOTH_BLOCK);
    const float attack_value = synth_dsp_param(r, ATTACK_BYTE, slots);

    synth_dsp_dynamics_settings_t s;
    s.lookahead = r[LOOKAHEAD_BYTE];
    s.threshold = threshold;
    s.ratio = ratio;
    s.knee = synth_dsp_param_unipolar(r, KNEE_BYTE, slots);
    s.makeup = makeup;
    s.attack = attack_value > 0.0f ? read_3(kCompAttack, synth_dsp_unipolar(attack_value)) : 0.0f;
    s.release = read_3(kCompRelease, synth_dsp_param_unipolar(r, RELEASE_BYTE, slots));

    const float* detector = detector_of(c, r[SIDECHAIN_BYTE] != 0, bus, c->scratch2[0]);
    synth_dsp_dynamics_gain(&state, bus, detector, synth_dsp_fx_mono_work(c), c->scratch, s);
    synth_dsp_fx_dry_wet(c, &mix, synth_dsp_param_unipolar(r, DRY_WET_BYTE, slots), bus, c->scratch);
}

void synth_dsp_fx_booster::process(synth_dsp_fx_context_t* c)
{
    float* bus = synth_dsp_fx_bus(c, c->record[SYNTH_FX_BUS_BYTE]);
    synth_dsp_fx_guard_block(bus);
    boost =
        synth_dsp_fx_settle(c, boost, synth_dsp_param_bipolar(c->record, BOOST_BYTE, c->slots), SYNTH_DSP_SMOOTH_BLOCK);
    sensitivity = synth_dsp_fx_settle(c, sensitivity, synth_dsp_param_unipolar(c->record, SENSITIVITY_BYTE, c->slots),
                                   SYNTH_DSP_SMOOTH_BLOCK);

    // Crest factor of the block sets this block's attack and release.
    float p = peak, m = mean, crest = 0.0f;
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        const float q = bus[n] * bus[n];
        const float decayed = 0.99928045f * p + 0.0007195473f * q;
        p = decayed > q ? decayed : q;
        m = 0.99928045f * m + 0.0007195473f * q;
        crest += m > 0.0f ? p / m : 0.0f;
    }
    peak = p;
    mean = m;
    crest *= SYNTH_DSP_BLOCK_RECIP;
    attack = synth_dsp_fast_pow2(-0.0010384398f * crest);
    release = synth_dsp_fast_pow2(-0.00010384398f * crest);

    const float slope = ratio_slope(std::fabs(boost));
    const float a = sensitivity * sensitivity;
    const float t_db = -60.0f * a;
    const float makeup_db = 60.0f * a * (1.0f - slope) * (boost > 0.0f ? boost : 0.0f);
    float y = reduction;
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        const float u = synth_dsp_level_db(std::fabs(bus[n]));
        const float v = u - t_db;
        const float w = v > 0.0f ? t_db + v * slope : u; // hard knee
        const float x = u - w;
        y = synth_dsp_smooth(y, x, x < y ? release : attack);
        bus[n] = synth_dsp_soft_clip(synth_dsp_gain_from_db(makeup_db - y) * bus[n]);
    }
    reduction = y;
}
