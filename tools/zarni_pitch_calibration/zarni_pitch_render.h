#pragma once
// Renders a held note of one of the delay-line macro-oscillators (the bowed
// string and the flute) through the real class and measures the pitch it
// plays. Shared by the calibration tool and the tests, so both hear the note
// the same way.
#include "base/random_table.h"
#include "dsp/osc/zarni_physical.h"
#include "tools/common/osc_note_rig.h"

#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zarni_pitch {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRate = 48000.0;

// The note settles for kSettle samples (the smoothers, the loop's build-up
// and the slow drift of a noisy breath), then kWindow samples are measured.
constexpr size_t kSettle = 24576;
constexpr size_t kWindow = 65536;

inline double note_hz(double p)
{
    return 440.0 * std::pow(2.0, (p - 69.0) / 12.0);
}

inline double cents(double hz, double expected_hz)
{
    return 1200.0 * std::log2(hz / expected_hz);
}

// Parameter bytes 4 and 5 and the breath or bow level of one note.
struct Setting
{
    uint8_t byte4 = 64, byte5 = 64;
    float level = 1.0f;
};

// What the object played before the measured note: `blocks` blocks of key
// `key` (none when 0), then `quiet` blocks with the breath or bow at rest.
struct Preceding
{
    float key = 0.0f;
    int blocks = 0, quiet = 0;
};

// Renders `samples` samples of oscillator class Osc (type byte `type`) held at
// `pitch` from a fresh object (after `before`, whose samples are left out),
// with the loop corrections `tuning` and, for the flute, the geometry scales
// `geometry` (null: the committed ones). The shared random table starts from
// `seed`, so a render is repeatable.
template <class Osc>
std::vector<float> render_note(uint8_t type, float pitch, const Setting& s, uint64_t seed,
                               const int32_t* tuning = nullptr, const uint32_t* geometry = nullptr,
                               size_t samples = kSettle + kWindow, const Preceding& before = {})
{
    synth_random_generator_set_state(seed);
    synth_random_table_init();
    Osc osc;
    if (tuning != nullptr)
        osc.tuning = tuning;
    if constexpr (requires { osc.geometry_tuning; })
        if (geometry != nullptr)
            osc.geometry_tuning = geometry;
    const uint8_t record[20] = {type, 1, 64, 64, s.byte4, s.byte5};
    norva::gen::OscNoteRig rig(record, pitch, s.level);
    bool gate = false;
    const auto play = [&](float key, float level) {
        for (float& p : rig.pitches)
            p = key;
        rig.c.level = level;
        rig.c.gate = level > 0.0f;
        rig.c.retrigger = rig.c.gate && !gate;
        gate = rig.c.gate;
        osc.render(&rig.c);
    };
    for (int b = 0; b < before.blocks; ++b)
        play(before.key, s.level);
    for (int b = 0; b < before.quiet; ++b)
        play(pitch, 0.0f);

    std::vector<float> y;
    y.reserve(samples + SYNTH_BLOCK_SIZE);
    while (y.size() < samples)
    {
        play(pitch, s.level);
        y.insert(y.end(), rig.out, rig.out + SYNTH_BLOCK_SIZE);
    }
    y.resize(samples);
    return y;
}

// 4-term Blackman-Harris window of n points (side lobes below -92 dB, main
// lobe +-4 bins), kept for the last few lengths asked for.
inline const std::vector<double>& window(size_t n)
{
    static std::vector<std::vector<double>> kept;
    for (const std::vector<double>& w : kept)
        if (w.size() == n)
            return w;
    std::vector<double> w(n);
    for (size_t i = 0; i < n; ++i)
    {
        const double a = 2.0 * kPi * (double) i / (double) n;
        w[i] = 0.35875 - 0.48829 * std::cos(a) + 0.14128 * std::cos(2.0 * a) - 0.01168 * std::cos(3.0 * a);
    }
    kept.push_back(std::move(w));
    return kept.back();
}

// Windowed DTFT of x[start .. start + n) at `hz`.
inline std::complex<double> dtft(const std::vector<float>& x, size_t start, size_t n, double hz)
{
    const std::vector<double>& w = window(n);
    // The rotation advances by a recurrence, renormalised every 1024 samples
    // against rounding drift.
    const double step = -2.0 * kPi * hz / kRate;
    const std::complex<double> turn = std::polar(1.0, step);
    double re = 0.0, im = 0.0;
    for (size_t i0 = 0; i0 < n; i0 += 1024)
    {
        std::complex<double> rot = std::polar(1.0, step * (double) i0);
        const size_t end = std::min(n, i0 + 1024);
        for (size_t i = i0; i < end; ++i)
        {
            const double v = w[i] * (double) x[start + i];
            re += v * rot.real();
            im += v * rot.imag();
            rot *= turn;
        }
    }
    return {re, im};
}

// The strongest spectral peak within a factor `span` of `expected` in
// x[start .. start + n), coarsely: a scan at half a bin of a window of about
// 64 periods in the middle (its main lobe spans +-6 percent).
struct Peak
{
    double hz = 0.0, magnitude = -1.0, bin = 0.0;
};

inline Peak coarse_peak(const std::vector<float>& x, size_t start, size_t n, double expected, double span)
{
    size_t coarse = 4096;
    while (coarse < n && (double) coarse < 64.0 * kRate / expected)
        coarse *= 2;
    const size_t coarse_start = start + (n - coarse) / 2;
    Peak p;
    p.bin = kRate / (double) coarse;
    for (double f = expected / span; f <= expected * span; f += 0.5 * p.bin)
    {
        const double m = std::abs(dtft(x, coarse_start, coarse, f));
        if (m > p.magnitude)
        {
            p.magnitude = m;
            p.hz = f;
        }
    }
    return p;
}

// The coarse peak refined on the whole window: a golden-section search of the
// magnitude within half a coarse bin (the windowed peak of a steady partial
// is smooth and single there), to a thousandth of a bin.
inline double refine_peak(const std::vector<float>& x, size_t start, size_t n, const Peak& coarse)
{
    double a = coarse.hz - 0.5 * coarse.bin, b = coarse.hz + 0.5 * coarse.bin;
    const double g = 0.5 * (std::sqrt(5.0) - 1.0);
    double c = b - g * (b - a), d = a + g * (b - a);
    double mc = std::abs(dtft(x, start, n, c)), md = std::abs(dtft(x, start, n, d));
    while (b - a > 1e-3 * kRate / (double) n)
    {
        if (mc > md)
        {
            b = d;
            d = c;
            md = mc;
            c = b - g * (b - a);
            mc = std::abs(dtft(x, start, n, c));
        }
        else
        {
            a = c;
            c = d;
            mc = md;
            d = a + g * (b - a);
            md = std::abs(dtft(x, start, n, d));
        }
    }
    return 0.5 * (a + b);
}

// Frequency near `hz` from the phase advance of the component between the
// two halves of x[start .. start + n): independent of the peak's shape, so it
// cross-checks the peak search (unambiguous within +-kRate / n Hz of hz).
inline double phase_advance_hz(const std::vector<float>& x, size_t start, size_t n, double hz)
{
    const size_t h = n / 2;
    const std::complex<double> a = dtft(x, start, h, hz), b = dtft(x, start + h, h, hz);
    const double turn = std::arg(b / a * std::polar(1.0, -2.0 * kPi * hz * (double) h / kRate));
    return hz + turn * kRate / (2.0 * kPi * (double) h);
}

struct Measured
{
    double hz = 0.0;       // the played fundamental: the strongest partial over its number
    int partial = 0;       // 1 for the fundamental, 0 when silent
    double phase_hz = 0.0; // the same from the partial's phase advance
    double level = 0.0;    // rms of the measured window
};

// The played fundamental of x's steady part: the strongest of the partials
// 1..4 of `expected` Hz, each searched within 1.2 semitones, divided by its
// number (a model that overblows plays a higher partial).
inline Measured measure(const std::vector<float>& x, double expected)
{
    Measured m;
    const size_t start = x.size() - kWindow;
    double e = 0.0;
    for (size_t i = start; i < x.size(); ++i)
        e += (double) x[i] * x[i];
    m.level = std::sqrt(e / (double) kWindow);
    if (!(m.level > 1e-5))
        return m;
    Peak best;
    for (int k = 1; k <= 4 && k * expected < 0.45 * kRate; ++k)
    {
        const Peak p = coarse_peak(x, start, kWindow, k * expected, std::pow(2.0, 1.2 / 12.0));
        if (p.magnitude > best.magnitude)
        {
            best = p;
            m.partial = k;
        }
    }
    const double hz = refine_peak(x, start, kWindow, best);
    m.hz = hz / m.partial;
    m.phase_hz = phase_advance_hz(x, start, kWindow, hz) / m.partial;
    return m;
}

} // namespace zarni_pitch
