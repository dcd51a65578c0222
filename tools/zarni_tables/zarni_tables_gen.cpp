// Writes resources/generated/zarni_tables.cpp: the computed and designed
// tables of the fixed-point macro-oscillator family (dsp/osc/zarni_tables.h).
// Run: norva_zarni_tables_gen <output file>.
//
// Rules (f(p) = 440 * 2^((p - 69) / 12) Hz):
//  - increment table: trunc(2^33 f(116 + i/8) / 48000).
//  - sine table: round(127 - 32639 cos(2 pi i / 256)); entry 64 is 126 (the
//    value the family has always used; the formula gives 127).
//  - damping table: trunc(2 (1 - (i/260)^0.25) 32767).
//  - overdrive table: trunc(32766 tanh(8 (i - 128) / 128)), the ends -32766
//    and 32766.
//  - sine-fold and triangle-fold tables: cubic Hermite curves through the
//    given values, each tangent the harmonic mean of the neighbouring secants
//    (zero where the values turn), so every given value is met exactly, every
//    given extreme is a smooth turning point and nothing overshoots between
//    them; the sine fold is made odd about entry 128 by mirroring its given
//    points (its given top end replaces the mirror of entry 0).
//  - comb bank: table k = 7..14 holds 81, 51, 32, 20, 12, 8, 5, 1 equal
//    cosine harmonics in phase at entry 64, scaled to 32767 there. Tables
//    0..6 hold the densest train: 67 harmonics under a cos^4.7 taper
//    (harmonic h weighted cos(pi h / 136)^4.7) plus a constant offset, the
//    shape that meets the given values of table 0 (-142, -146, -143 at the
//    start, 32765 at entry 64, -227 at entry 71); those values are patched
//    in exactly. The sine's given values (23168 at 32, -32766 at 192) too.
//  - wave bank: additive waves of 31 harmonics, one spectral recipe per
//    wavetable swept along its definition (recipe(), wave_positions()); the
//    first voice table turned so that wave 0 begins as given, those eight
//    bytes patched in.
//  - wave map: column 0 as given; columns 1..15 each sweep one wavetable
//    (wave_map()).

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "dsp/osc/zarni_tables.h"

namespace {

const double kPi = 3.14159265358979323846;

std::string out;

double note_hz(double p)
{
    return 440.0 * std::pow(2.0, (p - 69.0) / 12.0);
}

template <class T>
void emit(const char* declaration, const std::vector<T>& v, const char* suffix = "", int per_line = 12)
{
    out += declaration;
    out += " = {\n";
    for (size_t i = 0; i < v.size(); ++i)
    {
        if (i % per_line == 0)
            out += "    ";
        out += std::to_string((long long) v[i]);
        out += suffix;
        out += (i + 1 == v.size()) ? "\n" : (i % per_line == (size_t) per_line - 1 ? ",\n" : ", ");
    }
    out += "};\n\n";
}

// Monotone cubic Hermite curve through (x_k, y_k), x increasing.
class Hermite
{
public:
    explicit Hermite(std::vector<std::pair<double, double>> points) : p_(std::move(points))
    {
        const size_t n = p_.size();
        std::vector<double> secant(n - 1);
        for (size_t k = 0; k + 1 < n; ++k)
            secant[k] = (p_[k + 1].second - p_[k].second) / (p_[k + 1].first - p_[k].first);
        slope_.assign(n, 0.0);
        slope_[0] = secant[0];
        slope_[n - 1] = secant[n - 2];
        for (size_t k = 1; k + 1 < n; ++k)
            if (secant[k - 1] * secant[k] > 0.0)
                slope_[k] = 2.0 / (1.0 / secant[k - 1] + 1.0 / secant[k]); // harmonic mean: no overshoot
        // Ends that meet a turning point stay within three secants.
        for (size_t k : {(size_t) 0, n - 1})
        {
            const double s = secant[k == 0 ? 0 : n - 2];
            if (std::fabs(slope_[k]) > 3.0 * std::fabs(s))
                slope_[k] = 3.0 * s;
        }
    }

    double operator()(double x) const
    {
        size_t k = 0;
        while (k + 2 < p_.size() && x > p_[k + 1].first)
            ++k;
        const double x0 = p_[k].first, x1 = p_[k + 1].first, h = x1 - x0;
        const double t = (x - x0) / h, t2 = t * t, t3 = t2 * t;
        return (2 * t3 - 3 * t2 + 1) * p_[k].second + (t3 - 2 * t2 + t) * h * slope_[k]
               + (-2 * t3 + 3 * t2) * p_[k + 1].second + (t3 - t2) * h * slope_[k + 1];
    }

private:
    std::vector<std::pair<double, double>> p_;
    std::vector<double> slope_;
};

std::vector<int> curve_table(const std::vector<std::pair<double, double>>& points)
{
    const Hermite h(points);
    std::vector<int> t;
    for (int i = 0; i <= 256; ++i)
        t.push_back((int) std::lround(std::clamp(h(i), -32767.0, 32767.0)));
    for (const auto& [x, y] : points)
        t[(size_t) x] = (int) y;
    return t;
}

void formula_tables()
{
    std::vector<int64_t> inc;
    for (int i = 0; i <= 96; ++i)
        inc.push_back((int64_t) std::floor(8589934592.0L * (long double) note_hz(116.0 + i / 8.0) / 48000.0L));
    emit("const uint32_t synth_dsp_zarni_increment_table[97]", inc, "u", 6);

    std::vector<int> sine;
    for (int i = 0; i <= 256; ++i)
        sine.push_back((int) std::lround(127.0 - 32639.0 * std::cos(2.0 * kPi * i / 256.0)));
    sine[64] = 126;
    emit("const int16_t synth_dsp_zarni_sine_table[257]", sine);

    std::vector<int> damp;
    for (int i = 0; i <= 256; ++i)
        damp.push_back((int) std::trunc(2.0 * (1.0 - std::pow(i / 260.0, 0.25)) * 32767.0));
    emit("const uint16_t synth_dsp_zarni_svf_damp_table[257]", damp);

    std::vector<int> drive;
    for (int i = 0; i <= 256; ++i)
        drive.push_back((int) std::trunc(32766.0 * std::tanh(8.0 * (i - 128) / 128.0)));
    drive[0] = -32766;
    drive[256] = 32766;
    emit("const int16_t synth_dsp_zarni_overdrive_table[257]", drive);
}

void fold_tables()
{
    // Given points of the sine fold and their mirror images about entry 128;
    // the top end (32682) is given and replaces the mirror of entry 0.
    std::vector<std::pair<double, double>> s = {{0, -32766}, {45, -25337}, {74, -7217}, {105, 18960}, {120, -25802},
                                                {128, 0}};
    for (int k = 4; k >= 1; --k)
        s.push_back({256.0 - s[(size_t) k].first, -s[(size_t) k].second});
    s.push_back({255, 32682});
    s.push_back({256, 32682});
    emit("const int16_t synth_dsp_zarni_sine_fold_table[257]", curve_table(s));

    const std::vector<std::pair<double, double>> t = {{0, -78},     {64, -32766},  {81, 32610},
                                                      {128, -78},   {148, 32610},  {171, -27177},
                                                      {224, -30278}, {255, 19915}, {256, 19915}};
    emit("const int16_t synth_dsp_zarni_triangle_fold_table[257]", curve_table(t));
}

void comb_bank()
{
    std::vector<int> bank;
    const int counts[8] = {81, 51, 32, 20, 12, 8, 5, 1};
    // Dense train of tables 0..6.
    std::vector<double> dense(257);
    for (int i = 0; i <= 256; ++i)
    {
        double s = 0.0;
        for (int h = 1; h <= 67; ++h)
            s += std::pow(std::cos(kPi * h / 136.0), 4.7) * std::cos(2.0 * kPi * h * (i - 64) / 256.0);
        dense[(size_t) i] = s;
    }
    // Scale and offset that meet the given start values and the peak.
    const int given_at[4] = {0, 1, 2, 71};
    const double given[4] = {-142, -146, -143, -227};
    double num = 0.0, den = 0.0;
    for (int k = 0; k < 4; ++k)
    {
        const double d = dense[(size_t) given_at[k]] - dense[64];
        num += d * (given[k] - 32765.0);
        den += d * d;
    }
    const double a = num / den, b = 32765.0 - a * dense[64];
    std::vector<int> t0;
    for (int i = 0; i <= 256; ++i)
        t0.push_back((int) std::lround(std::clamp(a * dense[(size_t) i] + b, -32767.0, 32767.0)));
    for (int k = 0; k < 4; ++k)
        t0[(size_t) given_at[k]] = (int) given[k];
    t0[64] = 32765;
    for (int k = 0; k < 7; ++k)
        bank.insert(bank.end(), t0.begin(), t0.end());

    for (int c : counts)
    {
        std::vector<double> v(257);
        for (int i = 0; i <= 256; ++i)
        {
            double s = 0.0;
            for (int h = 1; h <= c; ++h)
                s += std::cos(2.0 * kPi * h * (i - 64) / 256.0);
            v[(size_t) i] = s / c;
        }
        std::vector<int> t;
        for (int i = 0; i <= 256; ++i)
            t.push_back((int) std::lround(32767.0 * v[(size_t) i]));
        if (c == 1)
        {
            t[0] = 0;
            t[32] = 23168;
            t[192] = -32766;
            t[256] = 0;
        }
        bank.insert(bank.end(), t.begin(), t.end());
    }
    emit("const int16_t synth_dsp_zarni_comb_bank[15 * 257]", bank);
}

// ---------------------------------------------------------------------------
// Wave bank
// ---------------------------------------------------------------------------
// Every wave is additive: harmonics 1..31 (the top one stays below a quarter
// of the 128-sample cycle, so reading the wave up to 4x faster never folds),
// sin(2 pi h n / 128 + phase_h) at amplitude a_h, normalised to a peak of 127
// around the zero level 128 and rounded to 8 bits. A wavetable's waves are
// one continuous spectral recipe sampled at evenly spaced positions t = 0..1
// across its distinct waves, so that a sweep morphs smoothly; its harmonic
// phases are fixed across the table for the same reason. Sweep positions:
// wave_positions().

constexpr int kHarmonics = 31;
struct Spectrum
{
    double a[kHarmonics + 1] = {};
    double phase[kHarmonics + 1] = {};
};

// Vowel formants (Hz) a, e, i, o, u; the voice tables sweep through them.
const double kMaleFormants[5][3] = {{730, 1090, 2440}, {530, 1840, 2480}, {270, 2290, 3010}, {570, 840, 2410},
                                    {300, 870, 2240}};
const double kFemaleFormants[5][3] = {{850, 1220, 2810}, {610, 2330, 2990}, {310, 2790, 3310}, {590, 920, 2710},
                                      {370, 950, 2670}};

double lorentz(double f, double centre, double width)
{
    const double x = (f - centre) / (0.5 * width);
    return 1.0 / std::sqrt(1.0 + x * x);
}

// Harmonic h of a voice at f0 with formants interpolated along the vowel path.
void voice(Spectrum& s, const double (&formants)[5][3], double t, double f0, double width, double tilt)
{
    const double x = t * 4.0;
    const int k = std::min(3, (int) x);
    const double u = x - k;
    double f[3];
    for (int j = 0; j < 3; ++j)
        f[j] = formants[k][j] + (formants[k + 1][j] - formants[k][j]) * u;
    for (int h = 1; h <= kHarmonics; ++h)
    {
        const double hz = f0 * h;
        const double env = lorentz(hz, f[0], width) + 0.6 * lorentz(hz, f[1], width * 1.2)
                           + 0.35 * lorentz(hz, f[2], width * 1.5);
        s.a[h] = env / std::pow(h, tilt);
    }
}

// Two-pole resonant low-pass response at harmonic h, cutoff c (in harmonics).
double resonant(double h, double c, double q)
{
    const double r = h / c;
    return 1.0 / std::sqrt((1.0 - r * r) * (1.0 - r * r) + (r / q) * (r / q));
}

// Spectrum of a band-limited classic wave family for the Waves table:
// triangle (t 0) -> sine (1/4) -> saw (0.6) -> square (0.8) -> narrow pulse (1).
void classic(Spectrum& s, double t)
{
    const double k1 = 0.25;
    for (int h = 1; h <= kHarmonics; ++h)
    {
        const double sine = h == 1 ? 1.0 : 0.0;
        const double tri = (h % 2) ? 1.0 / (h * h) * ((h / 2) % 2 ? -1.0 : 1.0) : 0.0;
        const double saw = 1.0 / h;
        const double square = (h % 2) ? 1.0 / h : 0.0;
        double v;
        if (t < k1)
            v = tri + (sine - tri) * (t / k1);
        else if (t < 0.6)
            v = sine + (saw - sine) * ((t - k1) / (0.6 - k1));
        else if (t < 0.8)
            v = saw + (square - saw) * ((t - 0.6) / 0.2);
        else
        {
            // Pulse of width w: harmonics sin(pi h w) / h, cosine phase.
            const double w = 0.5 - (t - 0.8) / 0.2 * 0.4;
            const double pulse = std::sin(kPi * h * w) / h;
            const double m = (t - 0.8) / 0.2;
            v = square * (1.0 - m) + pulse * m;
        }
        s.a[h] = v;
    }
}

// Band-limited spectrum of a sine slave hard-synced at ratio r: the DFT of
// one master cycle, kept up to harmonic 31.
void synced_sine(Spectrum& s, double r)
{
    const int n = 1024;
    for (int h = 1; h <= kHarmonics; ++h)
    {
        double re = 0.0, im = 0.0;
        for (int i = 0; i < n; ++i)
        {
            const double x = (double) i / n;
            const double y = std::sin(2.0 * kPi * r * x);
            re += y * std::cos(2.0 * kPi * h * x);
            im += y * std::sin(2.0 * kPi * h * x);
        }
        s.a[h] = 2.0 * std::hypot(re, im) / n;
        s.phase[h] = std::atan2(re, im);
    }
}

double schroeder(int h)
{
    return kPi * h * h / kHarmonics;
}

// The recipe of wavetable `table` at position t.
Spectrum recipe(int table, double t)
{
    Spectrum s;
    auto spread = [&s]() {
        for (int h = 1; h <= kHarmonics; ++h)
            s.phase[h] = schroeder(h);
    };
    switch (table)
    {
    case 0: // Male: a-e-i-o-u at 110 Hz
        voice(s, kMaleFormants, t, 110.0, 90.0, 1.6);
        spread();
        break;
    case 1: // Female: at 220 Hz
        voice(s, kFemaleFormants, t, 220.0, 110.0, 0.5);
        spread();
        break;
    case 2: // Choir: male and female blended, wide formants, at 165 Hz
    {
        Spectrum m;
        voice(s, kFemaleFormants, t, 165.0, 220.0, 0.7);
        voice(m, kMaleFormants, t, 165.0, 220.0, 0.7);
        for (int h = 1; h <= kHarmonics; ++h)
            s.a[h] = 0.5 * (s.a[h] + m.a[h]);
        spread();
        break;
    }
    case 3: // Space voice: narrow formants and a travelling fourth one
        voice(s, kMaleFormants, 1.0 - t, 140.0, 50.0, 0.4);
        for (int h = 1; h <= kHarmonics; ++h)
            s.a[h] += 0.5 * lorentz(140.0 * h, 1500.0 + 2000.0 * t, 120.0) / std::sqrt(h);
        spread();
        break;
    case 4: // Tampura: buzzing saw with a travelling jawari peak
        for (int h = 1; h <= kHarmonics; ++h)
        {
            const double c = 4.0 + 22.0 * t;
            s.a[h] = (0.35 + 2.0 * std::exp(-((h - c) / 3.0) * ((h - c) / 3.0))) / h;
        }
        break;
    case 5: // Shamus: square through a sweeping resonant low-pass
        for (int h = 1; h <= kHarmonics; ++h)
            s.a[h] = ((h % 2) ? 1.0 : 0.35) / h * std::min(3.0, resonant(h, 1.5 + 24.0 * t, 3.0));
        break;
    case 6: // Swept string: saw through an opening low-pass, plucked at 1/9
        for (int h = 1; h <= kHarmonics; ++h)
            s.a[h] = std::fabs(std::sin(kPi * h / 9.0)) / h * std::min(2.0, resonant(h, 1.2 * std::pow(25.0, t), 1.2));
        break;
    case 7: // Bowed: saw with body resonances, brightening
    case 8: // Cello: the same at a lower body
    {
        const double f0 = table == 7 ? 196.0 : 98.0;
        const double body[3] = {table == 7 ? 450.0 : 220.0, table == 7 ? 1000.0 : 500.0, table == 7 ? 2500.0 : 1400.0};
        for (int h = 1; h <= kHarmonics; ++h)
        {
            const double hz = f0 * h;
            const double b = 0.4 + lorentz(hz, body[0], 200.0) + 0.7 * lorentz(hz, body[1], 400.0)
                             + 0.5 * lorentz(hz, body[2], 900.0);
            s.a[h] = b / std::pow(h, 1.6 - 0.9 * t);
        }
        break;
    }
    case 9: // Vibes: bar partials at harmonics 1, 4 and 10 fading to the fundamental
        s.a[1] = 1.0;
        s.a[4] = 0.7 * (1.0 - 0.85 * t);
        s.a[10] = 0.45 * (1.0 - t) * (1.0 - t);
        s.a[3] = 0.08 * (1.0 - t);
        s.a[17] = 0.2 * (1.0 - t) * (1.0 - t) * (1.0 - t);
        break;
    case 10: // Slap: a bright percussive spectrum decaying into a dull one
        for (int h = 1; h <= kHarmonics; ++h)
            s.a[h] = (1.0 + ((h >= 2 && h <= 6) ? 1.5 * (1.0 - t) : 0.0)) / h * std::exp(-h * (0.02 + 0.35 * t));
        spread();
        break;
    case 11: // Piano: hammered at 1/7, upper partials dying away
        for (int h = 1; h <= kHarmonics; ++h)
            s.a[h] = std::fabs(std::sin(kPi * h / 7.0)) / std::pow(h, 1.1) * std::exp(-h * 0.25 * t);
        break;
    case 12: // Organ: drawbars pulled out one after another from the fundamental
    {
        const int bars[9] = {1, 2, 3, 4, 6, 8, 5, 10, 12};
        const double level[9] = {1.0, 0.8, 0.7, 0.6, 0.5, 0.45, 0.4, 0.35, 0.3};
        for (int k = 0; k < 9; ++k)
        {
            const double pulled = k == 0 ? 1.0 : std::clamp(t * 9.0 - (k - 1), 0.0, 1.0);
            s.a[bars[k]] = level[k] * pulled;
        }
        break;
    }
    case 13: // Waves: triangle, sine, saw, square, pulse
        classic(s, t);
        break;
    case 14: // Digital: a sine hard-synced at a rising ratio
        synced_sine(s, 1.0 + 2.0 * t);
        break;
    case 15: // Drone 1: a slowly moving comb over a bright spectrum
        for (int h = 1; h <= kHarmonics; ++h)
            s.a[h] = (0.55 + 0.45 * std::cos(2.0 * kPi * h * (0.06 + 0.25 * t))) / std::sqrt(h);
        spread();
        break;
    case 16: // Drone 2: odd against even partials with a fixed nasal peak
        for (int h = 1; h <= kHarmonics; ++h)
            s.a[h] = ((h % 2) ? 1.0 - 0.7 * t : 0.3 + 0.7 * t) / std::pow(h, 0.8) * (1.0 + lorentz(h, 8.0, 3.0));
        spread();
        break;
    case 17: // Metallic: sparse prime partials under a travelling peak
    {
        const int primes[11] = {1, 2, 5, 7, 11, 13, 17, 19, 23, 29, 31};
        for (int p : primes)
            s.a[p] = (p == 1 ? 0.6 : 0.0) + std::exp(-((p - (3.0 + 26.0 * t)) / 6.0) * ((p - (3.0 + 26.0 * t)) / 6.0));
        spread();
        break;
    }
    case 18: // Fantasy: a shimmering spectrum whose lobes spread out
        for (int h = 1; h <= kHarmonics; ++h)
        {
            const double lobe = std::sin(kPi * h * (0.05 + 0.28 * t));
            s.a[h] = lobe * lobe / std::sqrt(h) + (h == 1 ? 0.5 : 0.0);
        }
        spread();
        break;
    default: // Bell: hum, prime, tierce, quint, nominal mapped onto harmonics, mellowing
        s.a[1] = 0.5;
        s.a[2] = 1.0;
        s.a[3] = 0.6 * (1.0 - 0.5 * t);
        s.a[5] = 0.5 * (1.0 - 0.6 * t);
        s.a[8] = 0.45 * (1.0 - 0.8 * t);
        s.a[11] = 0.3 * (1.0 - t);
        s.a[14] = 0.2 * (1.0 - t);
        spread();
        break;
    }
    return s;
}

std::vector<double> render(const Spectrum& s)
{
    std::vector<double> y(128, 0.0);
    double peak = 0.0;
    for (int n = 0; n < 128; ++n)
    {
        for (int h = 1; h <= kHarmonics; ++h)
            y[(size_t) n] += s.a[h] * std::sin(2.0 * kPi * h * n / 128.0 + s.phase[h]);
        peak = std::max(peak, std::fabs(y[(size_t) n]));
    }
    for (double& v : y)
        v = peak > 0.0 ? v / peak : 0.0;
    return y;
}

// Where each wave sits in its wavetable's sweep: the mean of its positions
// (entry / step count) in the wavetable definitions. Wave 176 leads the Organ
// and Digital tables but belongs to the Waves table, where it is the sine.
void wave_positions(int (&table)[256], double (&t)[256])
{
    double sum[256] = {};
    int count[256] = {};
    for (int d = 0; d < 20; ++d)
    {
        const uint8_t* def = synth_dsp_zarni_wavetable_defs[d];
        for (int e = 0; e <= def[0]; ++e)
        {
            const int w = def[1 + e];
            if (w == 176 && d != 13)
                continue;
            table[w] = d;
            sum[w] += (double) e / def[0];
            ++count[w];
        }
    }
    for (int w = 0; w < 256; ++w)
    {
        assert(count[w] > 0);
        t[w] = sum[w] / count[w];
    }
}

void wave_bank()
{
    int table[256];
    double t[256];
    wave_positions(table, t);
    std::vector<std::vector<double>> shapes(256);
    for (int w = 0; w < 256; ++w)
        shapes[(size_t) w] = render(recipe(table[w], t[w]));

    // The Male table is turned so that its first wave begins with the given
    // values: the rotation closest to them, applied to the whole table so the
    // sweep stays smooth; then the given values are patched in.
    const int given[8] = {104, 105, 107, 108, 110, 112, 115, 116};
    int rotation = 0;
    double best = 1e30;
    for (int r = 0; r < 128; ++r)
    {
        double e = 0.0;
        for (int i = 0; i < 8; ++i)
        {
            const double d = 128.0 + 127.0 * shapes[0][(size_t) ((i + r) & 127)] - given[i];
            e += d * d;
        }
        if (e < best)
        {
            best = e;
            rotation = r;
        }
    }
    std::vector<int> bank(256 * 129);
    for (int w = 0; w < 256; ++w)
    {
        const int r = table[w] == 0 ? rotation : 0;
        for (int i = 0; i < 128; ++i)
        {
            const double v = 128.0 + 127.0 * shapes[(size_t) w][(size_t) ((i + r) & 127)];
            bank[(size_t) (129 * w + i)] = (int) std::clamp(std::lround(v), 0L, 255L);
        }
    }
    for (int i = 0; i < 8; ++i)
        bank[(size_t) i] = given[i];
    for (int w = 0; w < 256; ++w)
        bank[(size_t) (129 * w + 128)] = bank[(size_t) (129 * w)];
    emit("const uint8_t synth_dsp_zarni_wave_bank[256 * 129]", bank, "", 16);
}

// Wave map: column 0 as given. Column i = 1..15 plays wavetable order[i - 1]
// and row j that table's wave whose sweep position (wave_positions) lies
// nearest j / 15, the lower wave on a tie. So X walks across related
// wavetables (voices, plucked and bowed strings, keys, mallets and bells,
// drones, then the synthetic waves) and Y sweeps each one.
void wave_map()
{
    const int column0[16] = {176, 255, 202, 193, 121, 122, 124, 123, 95, 197, 3, 8, 9, 35, 34, 32};
    const int order[15] = {0, 1, 2, 3, 4, 6, 7, 8, 11, 9, 19, 17, 15, 16, 13};
    int table[256];
    double t[256];
    wave_positions(table, t);
    std::vector<int> map(256);
    for (int j = 0; j < 16; ++j)
        map[(size_t) j] = column0[j];
    for (int i = 1; i < 16; ++i)
        for (int j = 0; j < 16; ++j)
        {
            int best = -1;
            for (int w = 0; w < 256; ++w)
                if (table[w] == order[i - 1]
                    && (best < 0 || std::fabs(t[w] - j / 15.0) < std::fabs(t[best] - j / 15.0) - 1e-9))
                    best = w;
            map[(size_t) (16 * i + j)] = best;
        }
    emit("const uint8_t synth_dsp_zarni_wave_map[256]", map, "", 16);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <output.cpp>\n", argv[0]);
        return 2;
    }
    out = "// Generated by tools/zarni_tables. Do not edit.\n#include \"dsp/osc/zarni_tables.h\"\n\n";
    formula_tables();
    fold_tables();
    comb_bank();
    wave_bank();
    wave_map();

    FILE* f = std::fopen(argv[1], "wb");
    if (!f)
    {
        std::perror(argv[1]);
        return 1;
    }
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    return std::fclose(f) == 0 && ok ? 0 : 1;
}
