#pragma once
// The pitch a held note sounds at, measured as a listener hears it: the
// spectral peaks of a Hann-windowed stretch zero-padded eightfold (each
// interpolated parabolically on its log magnitude), cross-checked by the
// normalised autocorrelation, which tells whether the note repeats at the
// key's period or at a fraction of it (a note whose fundamental has faded
// sounds an octave or more up). Shared by the calibration tools and the
// tests, so both hear a note the same way.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <vector>

namespace norva::gen {

struct SoundingPitch
{
    // Strongest partial between half the key and ten times it, its number
    // (its frequency over the key's, rounded; 0 when silent) and its level.
    double strongest_hz = 0.0;
    int partial = 0;
    double strongest_db = -300.0;
    // The peak within a semitone of the key, and its level against the
    // strongest partial (0 dB when it is the strongest).
    double fundamental_hz = 0.0;
    double fundamental_db = -300.0;
    // Period from the autocorrelation: the shortest lag between a sixth and
    // 1.8 times the key's period whose peak is within 90 percent of the best
    // (0 without a clear repeat).
    double autocorrelation_hz = 0.0;
    double clarity = 0.0;
};

inline double cents_between(double hz, double reference_hz)
{
    return hz > 0.0 && reference_hz > 0.0 ? 1200.0 * std::log2(hz / reference_hz) : 1e9;
}

// In-place iterative radix-2 FFT (a.size() a power of two).
inline void fft(std::vector<std::complex<double>>& a)
{
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1)
    {
        const double angle = -2.0 * 3.14159265358979323846 / (double) len;
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += len)
        {
            std::complex<double> w(1.0, 0.0);
            for (size_t k = 0; k < len / 2; ++k)
            {
                const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
}

namespace detail {

// Normalised autocorrelation of x[0 .. n) at lag tau (x holds n + tau).
inline double nsdf(const float* x, size_t n, size_t tau)
{
    double r = 0.0, m = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        r += (double) x[i] * x[i + tau];
        m += (double) x[i] * x[i] + (double) x[i + tau] * x[i + tau];
    }
    return m > 0.0 ? 2.0 * r / m : 0.0;
}

// Parabolic vertex offset of three neighbouring values.
inline double vertex(double a, double b, double c)
{
    const double den = a - 2.0 * b + c;
    return den < 0.0 ? std::clamp(0.5 * (a - c) / den, -0.5, 0.5) : 0.0;
}

} // namespace detail

// Measures x[0 .. n) of a note whose key sounds at expected_hz, at `rate`.
// The autocorrelation reads up to 1.8 periods past the end, so x must hold
// that many samples more.
inline SoundingPitch measure_sounding(const float* x, size_t n, double rate, double expected_hz)
{
    SoundingPitch s;
    size_t size = 1;
    while (size < 8 * n)
        size <<= 1;
    std::vector<std::complex<double>> a(size);
    for (size_t i = 0; i < n; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos(2.0 * 3.14159265358979323846 * (double) i / (double) (n - 1));
        a[i] = w * (double) x[i];
    }
    fft(a);
    const double bin = rate / (double) size;
    std::vector<double> db(size / 2);
    for (size_t i = 0; i < db.size(); ++i)
        db[i] = 10.0 * std::log10(std::norm(a[i]) + 1e-300);
    // The highest bin of [lo, hi] and its interpolated frequency and level.
    const auto peak = [&](double lo_hz, double hi_hz, double& hz, double& level) {
        const size_t lo = std::max<size_t>(1, (size_t) (lo_hz / bin));
        const size_t hi = std::min(db.size() - 2, (size_t) (hi_hz / bin) + 1);
        size_t best = lo;
        for (size_t i = lo; i <= hi; ++i)
            if (db[i] > db[best])
                best = i;
        const double d = detail::vertex(db[best - 1], db[best], db[best + 1]);
        hz = ((double) best + d) * bin;
        level = db[best] - 0.25 * (db[best - 1] - db[best + 1]) * d;
    };
    double energy = 0.0;
    for (size_t i = 0; i < n; ++i)
        energy += (double) x[i] * x[i];
    if (!(energy / (double) n > 1e-12))
        return s;
    peak(0.5 * expected_hz, std::min(10.0 * expected_hz, 0.45 * rate), s.strongest_hz, s.strongest_db);
    s.partial = std::max(1, (int) std::lround(s.strongest_hz / expected_hz));
    const double semitone = std::pow(2.0, 1.0 / 12.0);
    peak(expected_hz / semitone, expected_hz * semitone, s.fundamental_hz, s.fundamental_db);
    s.fundamental_db -= s.strongest_db;

    // Autocorrelation on the first half (the rest supplies the lags).
    const double period = rate / expected_hz;
    const size_t lo = std::max<size_t>(2, (size_t) (period / 6.0)), hi = (size_t) (period * 1.8) + 2;
    const size_t m = std::min(n, (size_t) 8192);
    std::vector<double> r(hi + 2, 0.0);
    double best = 0.0;
    for (size_t t = lo; t <= hi + 1; ++t)
    {
        r[t] = detail::nsdf(x, m, t);
        best = std::max(best, r[t]);
    }
    s.clarity = best;
    if (best < 0.3)
        return s;
    for (size_t t = lo + 1; t <= hi; ++t)
        if (r[t] >= 0.9 * best && r[t] >= r[t - 1] && r[t] >= r[t + 1])
        {
            s.autocorrelation_hz = rate / ((double) t + detail::vertex(r[t - 1], r[t], r[t + 1]));
            s.clarity = r[t];
            break;
        }
    return s;
}

// Whether the note sounds its key's fundamental: the autocorrelation repeats
// at the key's period (within 50 cents) and the spectrum has a peak there no
// more than `weakest_db` under the strongest partial.
inline bool plays_fundamental(const SoundingPitch& s, double expected_hz, double weakest_db = -30.0)
{
    return s.fundamental_db > weakest_db && std::fabs(cents_between(s.autocorrelation_hz, expected_hz)) < 50.0;
}

} // namespace norva::gen
