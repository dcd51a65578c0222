// Writes resources/generated/dsp_tables.cpp: every computed lookup table of
// base/tables.h. Run: norva_dsp_tables_gen <output file>.
//
// Values are computed in double precision and stored as the nearest float
// (printed with nine significant digits, which reads back exactly). Integer
// tables state their rounding with the rule.
//
// Tables known only by a few values are completed by monotone piecewise-cubic
// Hermite interpolation (Fritsch-Carlson tangents), which passes exactly
// through every given value and never overshoots between them:
//  - envelope time table: through its eight values, in the logarithm;
//  - slow LFO rate table: through its three values, in the logarithm;
//  - LFO shaping table: 32767 x^7 times a correction factor that is
//    interpolated through the factors the given values require;
//  - LFO folding table: through its given values directly.

#include "common/generated_source.h"

#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const double kPi = 3.14159265358979323846;

// ---------------------------------------------------------------------------
// Monotone cubic interpolation
// ---------------------------------------------------------------------------

struct Pchip
{
    std::vector<double> x, y, m;

    Pchip(std::vector<double> xs, std::vector<double> ys) : x(std::move(xs)), y(std::move(ys))
    {
        const size_t n = x.size();
        assert(n >= 2 && y.size() == n);
        std::vector<double> h(n - 1), d(n - 1);
        for (size_t k = 0; k + 1 < n; ++k)
        {
            h[k] = x[k + 1] - x[k];
            d[k] = (y[k + 1] - y[k]) / h[k];
        }
        m.assign(n, 0.0);
        if (n == 2)
        {
            m[0] = m[1] = d[0];
            return;
        }
        for (size_t k = 1; k + 1 < n; ++k)
        {
            if (d[k - 1] * d[k] <= 0.0)
                m[k] = 0.0;
            else
            {
                const double w1 = 2.0 * h[k] + h[k - 1], w2 = h[k] + 2.0 * h[k - 1];
                m[k] = (w1 + w2) / (w1 / d[k - 1] + w2 / d[k]);
            }
        }
        m[0] = end_slope(h[0], h[1], d[0], d[1]);
        m[n - 1] = end_slope(h[n - 2], h[n - 3], d[n - 2], d[n - 3]);
    }

    // Three-point end tangent, limited so that the end interval stays monotone.
    static double end_slope(double h0, double h1, double d0, double d1)
    {
        double s = ((2.0 * h0 + h1) * d0 - h0 * d1) / (h0 + h1);
        if (s * d0 <= 0.0)
            s = 0.0;
        else if (d0 * d1 <= 0.0 && std::fabs(s) > std::fabs(3.0 * d0))
            s = 3.0 * d0;
        return s;
    }

    double operator()(double t) const
    {
        size_t k = 0;
        while (k + 2 < x.size() && t > x[k + 1])
            ++k;
        const double h = x[k + 1] - x[k];
        const double s = (t - x[k]) / h;
        const double s2 = s * s, s3 = s2 * s;
        return (2 * s3 - 3 * s2 + 1) * y[k] + (s3 - 2 * s2 + s) * h * m[k] + (-2 * s3 + 3 * s2) * y[k + 1]
            + (s3 - s2) * h * m[k + 1];
    }
};

// ---------------------------------------------------------------------------
// Output
// ---------------------------------------------------------------------------

std::string out;

using norva::gen::float_literal;

void emit(const char* decl, const std::vector<std::string>& items, int per_line)
{
    norva::gen::append_list(out, std::string(decl) + " = {", items, per_line);
    out += ";\n\n";
}

void emit_float(const char* decl, const std::vector<double>& v)
{
    std::vector<std::string> items;
    for (double x : v)
        items.push_back(float_literal(x));
    emit(decl, items, 6);
}

template <typename T>
void emit_int(const char* decl, const std::vector<T>& v, const char* suffix = "")
{
    std::vector<std::string> items;
    for (T x : v)
    {
        // INT32_MIN and friends never occur in these tables.
        items.push_back(std::to_string((long long) x) + suffix);
    }
    emit(decl, items, 8);
}

double note_hz(double p) { return 440.0 * std::pow(2.0, (p - 69.0) / 12.0); }

// ---------------------------------------------------------------------------
// Tables
// ---------------------------------------------------------------------------

void pitch_tables()
{
    std::vector<double> v;
    for (int n = 0; n <= 128; ++n)
        v.push_back(note_hz(n) / 48000.0);
    emit_float("const float synth_dsp_note_increment_table[129]", v);

    v.clear();
    for (int i = 0; i < 256; ++i)
        v.push_back(std::pow(2.0, i / (255.0 * 12.0)));
    emit_float("const float synth_dsp_fine_ratio_table[256]", v);

    v.clear();
    for (int i = 0; i < 256; ++i)
        v.push_back(std::pow(2.0, (i - 128) / 12.0));
    emit_float("const float synth_dsp_ratio_semitone_table[256]", v);

    v.clear();
    for (int i = 0; i < 256; ++i)
        v.push_back(std::pow(2.0, i / 3072.0));
    emit_float("const float synth_dsp_ratio_fine_table[256]", v);

    v.clear();
    for (int i = 0; i <= 256; ++i)
        v.push_back(std::pow(10.0, i / 64.0));
    v.push_back(v.back());
    emit_float("const float synth_dsp_decades_table[258]", v);
}

void sine_tables()
{
    std::vector<double> v;
    for (int i = 0; i <= 1280; ++i)
        v.push_back(std::sin(2.0 * kPi * i / 1024.0));
    v.push_back(v.back());
    emit_float("const float synth_dsp_sine_table[1282]", v);

    v.clear();
    for (int i = 0; i <= 128; ++i)
        v.push_back(std::sin(2.0 * kPi * i / 128.0));
    v.push_back(v.back());
    emit_float("const float synth_dsp_sine128_table[130]", v);
}

void curve_tables()
{
    std::vector<double> e, l, lin;
    for (int i = 0; i < 64; ++i)
        e.push_back((std::pow(10000.0, i / 63.0) - 1.0) / 9999.0);
    for (int i = 0; i < 64; ++i)
        l.push_back(1.0 - e[(size_t) (63 - i)]);
    for (int i = 0; i < 64; ++i)
        lin.push_back(i / 63.0);
    e.push_back(1.0);
    l.push_back(1.0);
    lin.push_back(1.0);
    emit_float("const float synth_dsp_curve_exp_table[65]", e);
    emit_float("const float synth_dsp_curve_log_table[65]", l);
    emit_float("const float synth_dsp_curve_linear_table[65]", lin);
}

// Piecewise linear in x = i / 127 through (0, 0), (0.25, 100), (0.5, 250),
// (0.75, 500), (1, 5000).
double smoothing_time(int i)
{
    static const double px[] = {0.0, 0.25, 0.5, 0.75, 1.0};
    static const double py[] = {0.0, 100.0, 250.0, 500.0, 5000.0};
    const double x = i >= 127 ? 1.0 : i / 127.0;
    int k = 0;
    while (k < 3 && x > px[k + 1])
        ++k;
    return py[k] + (py[k + 1] - py[k]) * (x - px[k]) / (px[k + 1] - px[k]);
}

void smoothing_tables()
{
    std::vector<double> t, r, g;
    for (int i = 0; i <= 128; ++i)
    {
        const double s = smoothing_time(i);
        t.push_back(s);
        r.push_back(i == 0 ? 1.0 : 1.0 / s);
        g.push_back(i == 0 ? 0.0 : std::pow(0.001, 1.0 / s));
    }
    emit_float("const float synth_dsp_smoothing_time_table[129]", t);
    emit_float("const float synth_dsp_smoothing_recip_table[129]", r);
    emit_float("const float synth_dsp_glide_coef_table[129]", g);
}

// Only these values are given; the rest follows them smoothly in the
// logarithm (segment times grow geometrically between the anchors).
void envelope_time_table()
{
    const std::vector<double> xs = {0, 32, 64, 96, 127, 200, 255, 256};
    const std::vector<double> ys = {0.5, 0.0705726, 0.0164621, 0.0051655, 0.0020271, 0.0003564, 0.0001272, 0.000125};
    std::vector<double> logs;
    for (double y : ys)
        logs.push_back(std::log(y));
    const Pchip p(xs, logs);
    std::vector<double> v;
    for (int i = 0; i <= 256; ++i)
        v.push_back(std::exp(p(i)));
    for (size_t k = 0; k < xs.size(); ++k)
        v[(size_t) xs[k]] = ys[k]; // exact at the anchors
    v.push_back(v.back());
    emit_float("const float synth_dsp_envelope_time_table[258]", v);
}

void rate_tables()
{
    // f(i) = (1/15 Hz) * 2250^(i/256); increment per 1 ms block of a 2^32
    // cycle, truncated.
    std::vector<int64_t> lfo;
    for (int i = 0; i <= 256; ++i)
        lfo.push_back((int64_t) std::floor(4294967296.0 / 15000.0 * std::pow(2250.0, i / 256.0)));
    lfo[256] = (int64_t) std::floor(4294967296.0 * 0.150); // 150 Hz exactly
    emit_int("const int32_t synth_dsp_lfo_rate_table[257]", lfo);

    // Slow LFO: 49 at 0, 14611 at 128, 4294967 (one cycle per second) at 256;
    // monotone cubic in the logarithm between them, rounded.
    const Pchip p({0, 128, 256}, {std::log(49.0), std::log(14611.0), std::log(4294967.0)});
    std::vector<int64_t> slow;
    for (int i = 0; i <= 256; ++i)
        slow.push_back(std::llround(std::exp(p(i))));
    emit_int("const uint32_t synth_dsp_slow_lfo_rate_table[257]", slow, "u");
}

void envelope_curve_tables()
{
    std::vector<double> lin, cvx, ccv;
    for (int i = 0; i <= 256; ++i)
    {
        const double x = i / 256.0;
        lin.push_back(x);
        cvx.push_back(std::pow(x, 3.32));
        ccv.push_back((1.0 - std::exp(-4.0 * x)) / (1.0 - std::exp(-4.0)));
    }
    lin.push_back(lin.back());
    cvx.push_back(cvx.back());
    ccv.push_back(ccv.back());
    emit_float("const float synth_dsp_envelope_linear_table[258]", lin);
    emit_float("const float synth_dsp_envelope_convex_table[258]", cvx);
    emit_float("const float synth_dsp_envelope_concave_table[258]", ccv);
}

void lfo_wave_tables()
{
    // Sine: 32767 sin(2 pi i / 1024), truncated toward zero.
    std::vector<int> sine;
    for (int i = 0; i <= 1024; ++i)
        sine.push_back((int) std::trunc(32767.0 * std::sin(2.0 * kPi * i / 1024.0)));
    emit_int("const int16_t synth_dsp_lfo_sine_table[1025]", sine);

    // Shaping: odd about 512, -32767 at 0, 32322 at 1023 and 1024. Between,
    // 32767 x^7 (x = (i - 512) / 512) times a factor r(|x|) interpolated
    // through (0, ra), (257/512, ra), (511/512, rb), (1, 1), where ra and rb
    // are the factors that put entries 255 and 1 exactly on -256 and -32322.
    // r rises with |x| except for a 0.004 % dip over the last step, which
    // x^7 outgrows, so the table rises monotonically.
    const double xa = 257.0 / 512.0, xb = 511.0 / 512.0;
    const double ra = 256.0 / (32767.0 * std::pow(xa, 7.0));
    const double rb = 32322.0 / (32767.0 * std::pow(xb, 7.0));
    const Pchip r({0.0, xa, xb, 1.0}, {ra, ra, rb, 1.0});
    std::vector<int> shaping(1025);
    shaping[512] = 0;
    for (int k = 1; k < 512; ++k)
    {
        const double ax = k / 512.0;
        const int v = (int) std::lround(32767.0 * std::pow(ax, 7.0) * r(ax));
        shaping[(size_t) (512 + k)] = v;
        shaping[(size_t) (512 - k)] = -v;
    }
    shaping[0] = -32767;
    shaping[1024] = shaping[1023];
    emit_int("const int16_t synth_dsp_lfo_shaping_table[1025]", shaping);

    // Folding: odd about 512 (0 there), -32767 at 0, 32746 at 1024, passing
    // through the given values of the lower half (-1290 at 511, -10051 at
    // 504, -25803 at 480, -844 at 448, -5292 at 384, -20079 at 256); the
    // curve between them rises and falls with them without overshoot.
    const Pchip f({0, 1, 8, 32, 64, 128, 256, 512}, {0, 1290, 10051, 25803, 844, 5292, 20079, 32767});
    std::vector<int> folding(1025);
    folding[512] = 0;
    for (int k = 1; k <= 512; ++k)
    {
        const int v = (int) std::lround(f(k));
        if (512 + k <= 1024)
            folding[(size_t) (512 + k)] = v;
        folding[(size_t) (512 - k)] = -v;
    }
    folding[1024] = 32746;
    emit_int("const int16_t synth_dsp_lfo_folding_table[1025]", folding);
}

void resonator_tables()
{
    // Stiffness: compressed partials below 64, harmonic 64..76, an
    // exponential stretch 77..230, then these values up to 2.0. The stretch
    // exponent is 401/120 = 3.341666...: the listed stretch values (e.g.
    // 0.9894904 at 230) follow it to all their digits, its six-digit form
    // 3.34166 only to five.
    static const double top[] = {1.0000007, 1.0000377, 1.0002625, 1.0009646, 1.0025700, 1.0056392, 1.0108612,
        1.0190440, 1.0310971, 1.0480053, 1.0707910, 1.1004618, 1.1379426, 1.1839906, 1.2390941, 1.3033565,
        1.3763721, 1.4571013, 1.5437583, 1.6337260, 1.7235202, 1.8088237, 1.8846129, 1.9453988, 2.0, 2.0};
    static_assert(sizeof top / sizeof top[0] == 26, "entries 231..256");
    std::vector<double> s;
    for (int i = 0; i <= 256; ++i)
    {
        if (i < 64)
            s.push_back(-0.0625 + i / 1024.0);
        else if (i <= 76)
            s.push_back(0.0);
        else if (i <= 230)
            s.push_back(0.01 * (std::pow(10.0, 401.0 / 120.0 * (i / 256.0 - 0.3)) - 1.0));
        else
            s.push_back(top[i - 231]);
    }
    s.push_back(s.back());
    emit_float("const float synth_dsp_stiffness_table[258]", s);

    std::vector<double> d;
    for (int i = 0; i <= 256; ++i)
        d.push_back(std::atan(std::pow(2.0, -i / 12.0)) / kPi);
    d.push_back(d.back());
    emit_float("const float synth_dsp_string_filter_delay_table[258]", d);
}

void zarni_tables()
{
    // Truncated (the family's listed values, e.g. 1886 at entry 69, are the
    // truncations), limited to trunc(32767 * 2 sin(pi / 8)) = 25078.
    std::vector<int> cutoff;
    for (int i = 0; i <= 256; ++i)
    {
        const double v = std::trunc(32767.0 * 2.0 * std::sin(kPi * note_hz(i) / 48000.0));
        cutoff.push_back(i >= 115 || v > 25078.0 ? 25078 : (int) v);
    }
    emit_int("const uint16_t synth_dsp_zarni_svf_cutoff_table[257]", cutoff);

    std::vector<int64_t> delay;
    for (int i = 0; i <= 96; ++i)
        delay.push_back((int64_t) std::floor(134217728.0 * 48000.0 / note_hz(116.0 + i / 8.0)));
    emit_int("const uint32_t synth_dsp_zarni_delay_table[97]", delay, "u");

    // Truncated toward zero; entry 0 is -32766 and entry 256 repeats 255.
    std::vector<int> clip;
    for (int i = 0; i <= 256; ++i)
    {
        const double x = (i - 128) / 128.0;
        clip.push_back((int) std::trunc(32767.0 * std::tanh(2.0 * x) / std::tanh(2.0)));
    }
    clip[0] = -32766;
    clip[256] = clip[255];
    emit_int("const int16_t synth_dsp_zarni_soft_clip_table[257]", clip);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <output.cpp>\n", argv[0]);
        return 2;
    }
    out = "// Generated by tools/dsp_tables. Do not edit.\n#include \"base/tables.h\"\n\n";
    pitch_tables();
    sine_tables();
    curve_tables();
    smoothing_tables();
    envelope_time_table();
    rate_tables();
    envelope_curve_tables();
    lfo_wave_tables();
    resonator_tables();
    zarni_tables();

    return norva::gen::write_file(argv[1], out);
}
