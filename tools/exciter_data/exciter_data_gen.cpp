// Writes resources/generated/exciter_data.cpp: the data of the noise
// exciters declared in dsp/osc/exciter_data.h. Run:
// norva_exciter_data_gen <output file>. Deterministic: all noise comes from a
// fixed-seed splitmix64 generator, all arithmetic is double precision.
//
// Rules:
//  - Filter table. g = tan(pi f / 48000) with log2 f = 5 + 0.035036 i, and
//    h = 1 / (1 + g)^2. The impulse amplitude passes through 630 (i = 0),
//    133.15 (64), 28.150 (128), 5.9888 (192) and 1.4674 (256): it is the
//    exponential of the quartic polynomial through the natural logarithms of
//    those five values, smooth and nearly exponential (the logarithm falls
//    almost linearly). Floats are printed with nine significant digits.
//  - Strike hits, hard (0) to soft (8), at the fixed offsets. Each is a modal
//    burst, a sum of exponentially decaying sine partials (a membrane's
//    partials may fall a little in pitch as they ring), plus white noise shaped
//    by a one-pole high-pass and two one-pole low-passes and its own
//    exponential decay; a one-pole attack rounds the onset of the soft hits.
//    The last tenth of each hit is faded out with a raised cosine so that it
//    ends at zero, then the hit is scaled to a peak of 120 and rounded.
//    Harder hits have higher partials, brighter noise and shorter attacks.
//  - Wind noise. Approximately Gaussian white noise (the sum of three uniform
//    values) through two one-pole low-passes whose cutoff rises exponentially
//    from 150 Hz at the first byte to 18 kHz at the last (settled at 150 Hz
//    beforehand), divided by its own running RMS over 4,097 bytes (centred)
//    and scaled to an RMS of 32, then rounded and limited to -127..127:
//    brighter toward higher offsets at a roughly constant level.

#include "common/generated_source.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const double kPi = 3.14159265358979323846;
const double kRate = 48000.0;

std::string out;

// ---------------------------------------------------------------------------
// Output
// ---------------------------------------------------------------------------

void emit(const std::string& opening, const std::vector<std::string>& items, int per_line)
{
    norva::gen::append_list(out, opening, items, per_line);
}

std::vector<std::string> float_items(const std::vector<double>& v)
{
    std::vector<std::string> items;
    for (double x : v)
        items.push_back(norva::gen::float_literal(x));
    return items;
}

void emit_bytes(const std::string& decl, const std::vector<int>& v)
{
    std::vector<std::string> items;
    for (int x : v)
    {
        assert(x >= -127 && x <= 127);
        items.push_back(std::to_string(x));
    }
    emit(decl + " = {", items, 24);
    out += ";\n\n";
}

// ---------------------------------------------------------------------------
// Noise
// ---------------------------------------------------------------------------

struct Random
{
    uint64_t state;

    // splitmix64
    uint64_t next()
    {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // Uniform in [-1, 1).
    double bipolar() { return (double) (next() >> 11) * (2.0 / 9007199254740992.0) - 1.0; }
};

// One-pole low-pass y += (1 - a)(x - y), a = exp(-2 pi f / rate).
struct OnePole
{
    double y = 0.0;

    double low_pass(double x, double hz)
    {
        const double a = std::exp(-2.0 * kPi * hz / kRate);
        y += (1.0 - a) * (x - y);
        return y;
    }
};

// ---------------------------------------------------------------------------
// Filter table
// ---------------------------------------------------------------------------

void filter_table()
{
    const double xs[5] = {0, 64, 128, 192, 256};
    const double ys[5] = {630.0, 133.15, 28.150, 5.9888, 1.4674};
    std::vector<double> a, g, h;
    for (int i = 0; i <= 256; ++i)
    {
        // Lagrange form of the quartic through the five logarithms.
        double l = 0.0;
        for (int k = 0; k < 5; ++k)
        {
            double w = 1.0;
            for (int j = 0; j < 5; ++j)
                if (j != k)
                    w *= (i - xs[j]) / (xs[k] - xs[j]);
            l += w * std::log(ys[k]);
        }
        a.push_back(std::exp(l));
        assert(i == 0 || a[(size_t) i] < a[(size_t) i - 1]);
        const double f = std::pow(2.0, 5.0 + 0.035036 * i);
        g.push_back(std::tan(kPi * f / kRate));
        h.push_back(1.0 / ((1.0 + g.back()) * (1.0 + g.back())));
    }
    out += "const synth_dsp_exciter_filter_table_t synth_dsp_exciter_filter_table = {\n";
    emit("// amplitude\n{", float_items(a), 6);
    out += ",\n";
    emit("// g\n{", float_items(g), 6);
    out += ",\n";
    emit("// h\n{", float_items(h), 6);
    out += ",\n};\n\n";
}

// ---------------------------------------------------------------------------
// Strike hits
// ---------------------------------------------------------------------------

struct Partial
{
    double hz, amplitude, decay_s;
};

struct Hit
{
    const char* what;
    double attack_s; // one-pole rise time constant; 0 for an instant onset
    std::vector<Partial> partials;
    double pitch_drop; // partials start this fraction higher, settling in 50 ms
    double noise, noise_decay_s, noise_low_hz, noise_high_hz;
};

const uint64_t kStrikeOffsets[10] = {0, 8193, 9730, 14851, 30724, 40965, 46598, 50951, 55560, 62729};

const Hit kHits[9] = {
    {"metal bar, hard", 0.0, {{1750, 1.0, 0.045}, {4823, 0.8, 0.03}, {9457, 0.6, 0.02}, {15633, 0.4, 0.012}}, 0.0,
     0.8, 0.004, 2000, 12000},
    {"stick click", 0.0, {{3100, 0.6, 0.006}, {5200, 0.4, 0.004}}, 0.0, 1.0, 0.003, 1500, 10000},
    {"wood block", 0.0, {{900, 1.0, 0.03}, {2394, 0.5, 0.015}, {4230, 0.25, 0.008}}, 0.0, 0.4, 0.002, 1000, 8000},
    {"tom, hard stick", 0.0,
     {{150, 1.0, 0.07}, {239, 0.6, 0.05}, {320, 0.45, 0.04}, {344, 0.35, 0.035}, {398, 0.3, 0.03}, {438, 0.2, 0.025}},
     0.15, 0.5, 0.015, 500, 6000},
    {"frame drum with snares", 0.0, {{190, 1.0, 0.04}, {330, 0.5, 0.03}}, 0.05, 1.2, 0.045, 800, 7000},
    {"hand slap", 0.0005, {{260, 1.0, 0.025}, {520, 0.4, 0.015}}, 0.0, 0.8, 0.02, 300, 2500},
    {"felt on wood", 0.0015, {{420, 1.0, 0.02}, {1100, 0.3, 0.01}}, 0.0, 0.2, 0.008, 200, 1200},
    {"soft hand on skin", 0.0025, {{110, 1.0, 0.025}, {175, 0.5, 0.018}}, 0.05, 0.5, 0.015, 100, 700},
    {"felt mallet, low drum", 0.004, {{70, 1.0, 0.035}, {112, 0.5, 0.025}, {150, 0.25, 0.02}}, 0.03, 0.0, 0.01,
     50, 400},
};

std::vector<int> strike_hit(const Hit& hit, size_t length, Random& rng)
{
    std::vector<double> v(length);
    std::vector<double> phase(hit.partials.size(), 0.0);
    OnePole high, low1, low2;
    for (size_t n = 0; n < length; ++n)
    {
        const double t = (double) n / kRate;
        double x = 0.0;
        const double bend = 1.0 + hit.pitch_drop * std::exp(-t / 0.05);
        for (size_t k = 0; k < hit.partials.size(); ++k)
        {
            const Partial& p = hit.partials[k];
            x += p.amplitude * std::exp(-t / p.decay_s) * std::sin(phase[k]);
            phase[k] += 2.0 * kPi * p.hz * bend / kRate;
        }
        const double white = rng.bipolar();
        const double band = white - high.low_pass(white, hit.noise_low_hz);
        const double shaped = low2.low_pass(low1.low_pass(band, hit.noise_high_hz), hit.noise_high_hz);
        x += hit.noise * std::exp(-t / hit.noise_decay_s) * shaped;
        if (hit.attack_s > 0.0)
            x *= 1.0 - std::exp(-t / hit.attack_s);
        v[n] = x;
    }
    const size_t fade = length / 10;
    for (size_t n = length - fade; n < length; ++n)
    {
        const double u = (double) (n - (length - fade) + 1) / (double) fade; // reaches 1 at the last byte
        v[n] *= 0.5 * (1.0 + std::cos(kPi * u));
    }
    double peak = 0.0;
    for (double x : v)
        peak = std::max(peak, std::fabs(x));
    std::vector<int> bytes(length);
    for (size_t n = 0; n < length; ++n)
        bytes[n] = (int) std::lround(v[n] * 120.0 / peak);
    return bytes;
}

void strike_samples()
{
    Random rng{0x5EED0001u};
    std::vector<int> bank;
    for (int k = 0; k < 9; ++k)
    {
        const std::vector<int> hit = strike_hit(kHits[k], kStrikeOffsets[k + 1] - kStrikeOffsets[k], rng);
        bank.insert(bank.end(), hit.begin(), hit.end());
    }
    assert(bank.size() == kStrikeOffsets[9]);
    out += "// Hits, hard to soft:";
    for (const Hit& hit : kHits)
        out += std::string(" ") + hit.what + (&hit == &kHits[8] ? ".\n" : ";");
    emit_bytes("const int8_t synth_dsp_strike_sample_bank[SYNTH_STRIKE_SAMPLE_BANK_BYTES]", bank);
    std::vector<std::string> offsets;
    for (uint64_t o : kStrikeOffsets)
        offsets.push_back(std::to_string(o));
    emit("const uint64_t synth_dsp_strike_sample_offsets[SYNTH_STRIKE_SAMPLE_COUNT + 1] = {", offsets, 10);
    out += ";\n\n";
}

// ---------------------------------------------------------------------------
// Wind noise
// ---------------------------------------------------------------------------

void wind_noise()
{
    const size_t n_bytes = 41024;
    Random rng{0x5EED0002u};
    OnePole low1, low2;
    for (int n = 0; n < 4096; ++n) // settle the filters, so the table starts as it goes on
        low2.low_pass(low1.low_pass(rng.bipolar() + rng.bipolar() + rng.bipolar(), 150.0), 150.0);
    std::vector<double> y(n_bytes);
    for (size_t n = 0; n < n_bytes; ++n)
    {
        const double hz = 150.0 * std::pow(18000.0 / 150.0, (double) n / (double) (n_bytes - 1));
        const double white = rng.bipolar() + rng.bipolar() + rng.bipolar();
        y[n] = low2.low_pass(low1.low_pass(white, hz), hz);
    }
    std::vector<double> energy(n_bytes + 1, 0.0); // prefix sums of y^2
    for (size_t n = 0; n < n_bytes; ++n)
        energy[n + 1] = energy[n] + y[n] * y[n];
    const size_t half = 2048;
    std::vector<int> bytes(n_bytes);
    for (size_t n = 0; n < n_bytes; ++n)
    {
        const size_t from = n > half ? n - half : 0, to = std::min(n_bytes, n + half + 1);
        const double rms = std::sqrt((energy[to] - energy[from]) / (double) (to - from));
        bytes[n] = (int) std::clamp(std::lround(y[n] / rms * 32.0), -127l, 127l);
    }
    emit_bytes("const int8_t synth_dsp_wind_noise_table[SYNTH_WIND_NOISE_BYTES]", bytes);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <output.cpp>\n", argv[0]);
        return 2;
    }
    out = "// Generated by tools/exciter_data. Do not edit.\n#include \"dsp/osc/exciter_data.h\"\n\n";
    filter_table();
    strike_samples();
    wind_noise();

    return norva::gen::write_file(argv[1], out);
}
