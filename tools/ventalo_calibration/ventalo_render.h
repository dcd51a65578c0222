#pragma once
// Renders one held note of the reed model through the real class and
// measures its sounding fundamental. Shared by the calibration tool and the
// tests that check its output, so both hear the note the same way.
#include "base/random_table.h"
#include "dsp/osc/ventalo.h"
#include "tools/common/osc_note_rig.h"
#include "tools/common/sounding_pitch.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace ventalo_calibration {

// The breath a held note is tuned at, and where its steady part lies: the
// cross-fade, breath and length settle within 0.25 s, but the lowest keys
// of some presets glide on by several cents until about 0.5 s.
constexpr float kLevel = 0.8f;
constexpr size_t kSettle = 28800;  // 0.6 s
constexpr size_t kWindow = 16384;  // then 0.34 s measured
constexpr size_t kSamples = kSettle + kWindow + 2048;

// Frequency of key k in equal temperament, A4 = 440 Hz.
inline double key_hz(double k)
{
    return 440.0 * std::pow(2.0, (k - 69.0) / 12.0);
}

// What the object played before the measured note: nothing (a fresh
// object), silence (the gate shut for 500 blocks, the state real playing
// leaves in a voice that has been quiet), another note then 0.3 s of
// silence, or another note still blowing when this one is triggered (a
// legato change, cross-faded).
enum class Before
{
    nothing,
    silence,
    note_then_silence,
    legato
};

// Renders `samples` samples of preset `preset` (0..3) read from `presets`,
// held at `pitch` with breath `level`, triggered at the first block (after
// what `before` asks for, at key `other` and the same breath, whose samples
// are left out). The shared random sequence is restarted first, so a render
// is repeatable.
inline std::vector<float> render_note(const synth_dsp_ventalo_preset_t* presets, int preset, float pitch,
                                      float level = kLevel, size_t samples = kSamples,
                                      Before before = Before::nothing, float other = 60.0f)
{
    alignas(16) static unsigned char slot[sizeof(synth_dsp_osc_ventalo)];
    alignas(16) static float scratch[synth_dsp_osc_ventalo::scratch_bytes / sizeof(float)];
    synth_random_generator_set_state(0x5eed1234567ull);
    synth_random_table_init();
    auto* osc = ::new (slot) synth_dsp_osc_ventalo();
    osc->presets = presets;
    osc->init(scratch);

    const uint8_t record[20] = {14, 1, 64, 64, 64, 0, 0, 64, (uint8_t) preset};
    norva::gen::OscNoteRig rig(record, pitch, level);
    const auto play = [&](float key, float breath, bool trigger) {
        for (float& p : rig.pitches)
            p = key;
        rig.c.level = breath;
        rig.c.gate = breath > 0.0f;
        rig.triggers[SYNTH_TRIGGER_MONO] = trigger;
        rig.c.retrigger = trigger;
        osc->render(&rig.c);
    };
    constexpr int note_blocks = 300, quiet_blocks = 300;
    if (before == Before::silence)
        for (int b = 0; b < 500; ++b)
            play(pitch, 0.0f, false);
    if (before == Before::note_then_silence || before == Before::legato)
        for (int b = 0; b < note_blocks; ++b)
            play(other, level, b == 0);
    if (before == Before::note_then_silence)
        for (int b = 0; b < quiet_blocks; ++b)
            play(other, 0.0f, false);

    std::vector<float> y;
    y.reserve(samples + SYNTH_BLOCK_SIZE);
    for (size_t block = 0; y.size() < samples; ++block)
    {
        play(pitch, level, block == 0);
        y.insert(y.end(), rig.out, rig.out + SYNTH_BLOCK_SIZE);
    }
    osc->~synth_dsp_osc_ventalo();
    y.resize(samples);
    return y;
}

// Normalised autocorrelation of x[start .. start + n) at lag tau.
inline double nsdf(const std::vector<float>& x, size_t start, size_t n, size_t tau)
{
    double r = 0.0, m = 0.0;
    for (size_t i = start; i < start + n; ++i)
    {
        r += (double) x[i] * x[i + tau];
        m += (double) x[i] * x[i] + (double) x[i + tau] * x[i + tau];
    }
    return m > 0.0 ? 2.0 * r / m : 0.0;
}

struct Pitch
{
    double hz;      // 0 when no period was found
    double clarity; // peak of the normalised autocorrelation, 1 for a perfect repeat
};

// Fundamental of the steady part x[kSettle ..], searched within a factor of
// 1.8 of expected_hz. The period is found as the first autocorrelation peak
// within 90 percent of the best one (so a stronger octave below does not
// win), then refined on the peaks near 4, 16, 64 ... times it up to a lag of
// about 3,000 samples, each interpolated parabolically.
inline Pitch measure(const std::vector<float>& x, double expected_hz)
{
    const size_t start = kSettle;
    const double period = 48000.0 / expected_hz;
    const size_t lo = (size_t) std::max(2.0, period / 1.8), hi = (size_t) (period * 1.8) + 2;
    constexpr size_t coarse_n = 4096, fine_n = 8192;
    std::vector<double> r(hi + 2, 0.0);
    double best = 0.0;
    for (size_t t = lo; t <= hi + 1; ++t)
    {
        r[t] = nsdf(x, start, coarse_n, t);
        best = std::max(best, r[t]);
    }
    if (best < 0.3)
        return {0.0, best};
    size_t tc = 0;
    for (size_t t = lo + 1; t <= hi; ++t)
        if (r[t] >= 0.9 * best && r[t] >= r[t - 1] && r[t] >= r[t + 1])
        {
            tc = t;
            break;
        }
    if (tc == 0)
        return {0.0, best};

    // Parabolic vertex of three neighbouring values around index b.
    auto vertex = [](double a, double b, double c) {
        const double den = a - 2.0 * b + c;
        const double shift = den < 0.0 ? 0.5 * (a - c) / den : 0.0;
        return std::max(-0.5, std::min(0.5, shift));
    };
    double t_est = (double) tc + vertex(r[tc - 1], r[tc], r[tc + 1]);
    double clarity = r[tc];
    for (size_t m = 4; m * t_est < 3000.0 * 4.0 && (double) m * t_est < 3300.0; m *= 4)
    {
        const double centre = (double) m * t_est;
        const size_t reach = std::max<size_t>(2, (size_t) (t_est / 4.0));
        const size_t c0 = (size_t) std::lround(centre);
        size_t tb = c0;
        double rb = -2.0;
        for (size_t t = c0 - reach; t <= c0 + reach; ++t)
        {
            const double v = nsdf(x, start, fine_n, t);
            if (v > rb)
            {
                rb = v;
                tb = t;
            }
        }
        const double a = nsdf(x, start, fine_n, tb - 1), c = nsdf(x, start, fine_n, tb + 1);
        t_est = ((double) tb + vertex(a, rb, c)) / (double) m;
        clarity = rb;
    }
    return {48000.0 / t_est, clarity};
}

// The steady part of a note at key `key`: its fundamental's error in cents
// (spectral peak, cross-checked by the autocorrelation within 3 cents), and
// whether it sounds its fundamental at all.
struct KeyPitch
{
    bool fundamental = false;
    double cents = 1e9;
    norva::gen::SoundingPitch sounding;
};

inline KeyPitch measure_key(const std::vector<float>& x, double key)
{
    KeyPitch k;
    const double hz = key_hz(key);
    k.sounding = norva::gen::measure_sounding(x.data() + kSettle, kWindow, 48000.0, hz);
    const double spectral = norva::gen::cents_between(k.sounding.fundamental_hz, hz);
    const double repeat = norva::gen::cents_between(k.sounding.autocorrelation_hz, hz);
    k.fundamental = norva::gen::plays_fundamental(k.sounding, hz) && std::fabs(spectral - repeat) < 3.0;
    if (k.fundamental)
        k.cents = spectral;
    return k;
}

} // namespace ventalo_calibration
