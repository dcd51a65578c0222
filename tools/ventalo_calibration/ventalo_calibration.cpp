// Writes the reed model's preset records with their six key tables
// (resources/generated/ventalo_presets.cpp).
//
// T1..T5 are smooth curves over the key, s = (key - 32) / 72 clamped to 0..1,
// t = (key - 80) / 24 clamped to 0..1:
//   T1 end-reflection adjustment  0.15 s^2 (a firmer reflection for the short
//                                 top bores, which otherwise lose their tone)
//   T2 growl offset               0 (growl is left to the control)
//   T3 length-modulation shaping  0.1 (s - 0.5)
//   T4 loss-filter offset         0.4 (1 - s)^2 + 4 t^2 (brighter low notes;
//                                 at the top the least filter delay, so the
//                                 short bores reach as high as they can)
//   T5 output level offset        the preset's level trim, falling as a
//                                 square over five keys to -1 (mute) above
//                                 the preset's highest playable key, and -1
//                                 at key 104 in every preset
// T0 is the tuning correction, in semitones, solved through the real class:
// each key from 32 up is rendered held at breath 0.8 with the other tables in
// place, from a fresh object (the state every note starts from: a note
// trigger puts the voice it moves to at rest), and its steady part measured
// from 0.6 s on (the lowest keys of some presets glide by several cents
// before): the spectral peak of its fundamental (Hann window zero-padded
// eightfold, parabolic interpolation), which must agree with the
// autocorrelation's period within 3 cents. A note whose autocorrelation
// repeats at a fraction of the key's period, or whose fundamental lies more
// than 30 dB under its strongest partial, does not play the key (it sounds an
// octave or more up, or in a regime of inharmonic partials) and counts as
// untuned. T0 is the root of the error in cents, found by secant steps from
// the previous key's correction (the first key from 0) until the error is
// below 0.3 cent. When the steps leave the note's regime (the bore overblows
// to another mode, or a clamped bore pitch stops responding) or end outside
// -6..+9.5, a scan of T0 over -12..+14 in half semitones looks for
// continuous crossings and keeps the one nearest 0, the bore's usual regime.
// The result is kept to 0.001 semitone.
//
// A key that cannot be brought within 2 cents playing its fundamental is
// muted (T5 -1) and holds the previous key's T0. From key 84 up the first
// such key ends the preset's playable range: the bore pitch is held to 116
// and each line to at least 4 samples, so a preset's loop cannot get shorter
// than its two lines' minimum plus its filter delay, and above some key the
// bore cannot reach the note. From there on T5 mutes, as the instrument does
// at the ends of its range, and T0 holds the last playable key's value. When
// the lowest keys are muted, T5 rises from -1 to the trim as a square over
// the five keys above them, as it falls at the top. Keys below 32 repeat key
// 32.
//
// The pitch a bore pitch plays moves with the breath (by tens of cents from
// breath 0.5 to 1 at the low keys, and not in a straight line), so the
// correction is also solved at breaths 0.5, 0.85, 0.9 and 1 (`level_tuning`;
// the model interpolates between the five): each sounding key by secant steps
// from its T0, without the scan; a key the steps cannot bring within 2 cents
// there keeps T0.
//
// Usage: norva_ventalo_calibration OUT.cpp
// The report of the worst key per preset is written into OUT.cpp's header
// and to standard output.
#include "tools/ventalo_calibration/presets.h"
#include "tools/ventalo_calibration/ventalo_render.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

using namespace ventalo_calibration;

const char* const preset_names[SYNTH_VENTALO_PRESETS] = {"Reed One", "Flute", "Duduk", "Corvinet"};
// Output level trims (T5 below key 96) that bring the four instruments to
// similar loudness.
constexpr float level_trim[SYNTH_VENTALO_PRESETS] = {0.0f, -0.2f, -0.5f, -0.6f};

constexpr int lowest = SYNTH_VENTALO_LOWEST_KEY, highest = SYNTH_VENTALO_HIGHEST_KEY;

float key_position(int k)
{
    const float s = (float) (k - lowest) / (float) (highest - lowest);
    return s < 0.0f ? 0.0f : s > 1.0f ? 1.0f : s;
}

void fill_shape_tables(synth_dsp_ventalo_preset_t& p)
{
    for (int k = 0; k < 128; ++k)
    {
        const float s = key_position(k);
        p.key[SYNTH_VENTALO_REFLECTION][k] = 0.15f * s * s;
        p.key[SYNTH_VENTALO_GROWL][k] = 0.0f;
        p.key[SYNTH_VENTALO_SHAPING][k] = 0.1f * (s - 0.5f);
        const float top = k > 80 ? (float) (k - 80) / 24.0f : 0.0f;
        p.key[SYNTH_VENTALO_LOSS][k] = 0.4f * (1.0f - s) * (1.0f - s) + 4.0f * top * top;
    }
}

// T5: the preset's trim, falling as a square over the five keys above
// top - 4 to -1 (mute) from key top + 1 on, and, when the keys below
// `bottom` are muted, rising likewise over the five keys from bottom - 1.
// Key 104 is always muted, and so is every key of `muted`.
void fill_level_table(synth_dsp_ventalo_preset_t& p, int preset, int bottom, int top, const bool* muted)
{
    const float trim = level_trim[preset];
    for (int k = 0; k < 128; ++k)
    {
        float r = 0.0f;
        if (k > top - 4)
            r = std::min(1.0f, (float) (k - (top - 4)) / 5.0f);
        if (bottom > lowest && k < bottom + 4)
            r = std::max(r, std::min(1.0f, (float) (bottom + 4 - k) / 5.0f));
        const float t5 = trim + (-1.0f - trim) * r * r;
        p.key[SYNTH_VENTALO_LEVEL][k] = k >= highest || muted[k] ? -1.0f : t5;
    }
}

// A key from which on the first untuned key ends the range.
constexpr int range_end_search = 84;

struct KeyResult
{
    double error_cents;
    double clarity;
};

// Error in cents of the key's sounding pitch with T0[k] = t; 1e9 without a
// steady pitch.
// The correction of key k at breath `level` (one of synth_dsp_ventalo_tuning_levels).
float& tuning_entry(synth_dsp_ventalo_preset_t& p, int k, float level)
{
    int i = 0;
    while (synth_dsp_ventalo_tuning_levels[i] != level)
        ++i;
    return const_cast<float*>(synth_dsp_ventalo_tuning_column(p, i))[k];
}

double error_at(synth_dsp_ventalo_preset_t* presets, int preset, int k, float t, float level = kLevel,
                double* clarity = nullptr)
{
    tuning_entry(presets[preset], k, level) = t;
    const KeyPitch m = measure_key(render_note(presets, preset, (float) k, level), k);
    if (clarity != nullptr)
        *clarity = m.sounding.clarity;
    return m.cents;
}

// Below this error (cents) a key counts as tuned: the measured pitch of a
// render moves in steps of about 0.3 cent as T0 moves smoothly.
constexpr double tuned = 0.3;
// Corrections outside this range (semitones) are taken only when the bore
// has no crossing nearer 0 (at the low end, where the bore pitch is held).
constexpr double usual_low = -6.0, usual_high = 9.5;
// A key that cannot be brought within this (cents) ends the playable range.
constexpr double playable = 2.0;

// Secant steps from two starting points; *result is the best point seen,
// true when its error is below `tuned`. A step that lands in another regime
// (error growing past 150 cents) gives up.
bool secant(synth_dsp_ventalo_preset_t* presets, int preset, int k, float level, double t0, double e0, double t1,
            double e1, double* result)
{
    double best_t = std::fabs(e0) < std::fabs(e1) ? t0 : t1, best_e = std::min(std::fabs(e0), std::fabs(e1));
    for (int round = 0; round < 10 && best_e >= tuned; ++round)
    {
        double slope = (e1 - e0) / (t1 - t0);
        if (!(slope > 10.0 && slope < 400.0)) // cents per semitone, rising
            slope = 100.0;
        double t2 = t1 - e1 / slope;
        t2 = std::max(-12.0, std::min(14.0, t2));
        const double e2 = error_at(presets, preset, k, (float) t2, level);
        if (!(std::fabs(e2) < 150.0))
            break;
        if (std::fabs(e2) < best_e)
        {
            best_e = std::fabs(e2);
            best_t = t2;
        }
        t0 = t1;
        e0 = e1;
        t1 = t2;
        e1 = e2;
    }
    *result = best_t;
    return best_e < tuned;
}

// Solves T0[k] at breath `level` near `start`; returns the error of the
// kept value. Without `scan` the steps alone search.
KeyResult calibrate_key(synth_dsp_ventalo_preset_t* presets, int preset, int k, float start, float level = kLevel,
                        bool scan = true)
{
    double solved = start;
    const double e_start = error_at(presets, preset, k, start, level);
    bool ok = false;
    if (std::fabs(e_start) < 150.0)
    {
        const double t1 = start - e_start / 100.0;
        const double e1 = error_at(presets, preset, k, (float) t1, level);
        ok = std::fabs(e1) < 150.0 && secant(presets, preset, k, level, start, e_start, t1, e1, &solved);
    }
    if (scan && (!ok || solved < usual_low || solved > usual_high))
    {
        // Scan for a continuous crossing; the one nearest 0 (the bore's
        // usual regime) wins over the one the steps found.
        constexpr int n = 53;
        double grid_t[n], grid_e[n];
        for (int i = 0; i < n; ++i)
        {
            grid_t[i] = -12.0 + 0.5 * i;
            grid_e[i] = error_at(presets, preset, k, (float) grid_t[i], level);
        }
        double best = ok ? std::fabs(solved) : 1e9;
        for (int i = 0; i + 1 < n; ++i)
        {
            const double a = grid_e[i], b = grid_e[i + 1];
            if (!(std::fabs(a) < 150.0 && std::fabs(b) < 150.0) || (a > 0.0) == (b > 0.0))
                continue;
            double t = 0.0;
            if (std::fabs(0.5 * (grid_t[i] + grid_t[i + 1])) < best &&
                secant(presets, preset, k, level, grid_t[i], a, grid_t[i + 1], b, &t) && std::fabs(t) < best)
            {
                best = std::fabs(t);
                solved = t;
                ok = true;
            }
        }
    }
    if (!ok && scan)
        std::fprintf(stderr, "%s key %d: no tuning found\n", preset_names[preset], k);
    const float kept = (float) (std::round(solved * 1000.0) / 1000.0);
    double clarity = 0.0;
    const double e = error_at(presets, preset, k, kept, level, &clarity);
    return {e, clarity};
}

std::string number(float v)
{
    char b[32];
    std::snprintf(b, sizeof b, "%.9g", (double) v);
    std::string s = b;
    if (s.find_first_of(".e") == std::string::npos)
        s += ".0";
    return s + "f";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s OUT.cpp\n", argv[0]);
        return 2;
    }
    static synth_dsp_ventalo_preset_t presets[SYNTH_VENTALO_PRESETS] = {};
    for (int p = 0; p < SYNTH_VENTALO_PRESETS; ++p)
    {
        for (const ventalo_param_column_t& c : ventalo_param_columns)
            presets[p].param[c.index] = c.value[p];
        fill_shape_tables(presets[p]);
    }

    std::string report;
    bool ok = true;
    for (int p = 0; p < SYNTH_VENTALO_PRESETS; ++p)
    {
        float* t0 = presets[p].key[SYNTH_VENTALO_TUNING];
        // Each key starts from the previous key's correction, the first from 0.
        float start = 0.0f;
        int worst_key = lowest, top = highest - 1, bottom = -1;
        double worst = 0.0, lowest_clarity = 1.0;
        bool muted[128] = {};
        std::string muted_list;
        for (int k = lowest; k < highest; ++k)
        {
            const KeyResult r = calibrate_key(presets, p, k, start);
            if (!(std::fabs(r.error_cents) < playable))
            {
                if (k >= range_end_search)
                {
                    // The bore is at its shortest: this key and those above are muted.
                    top = k - 1;
                    break;
                }
                muted[k] = true;
                t0[k] = start;
                muted_list += (muted_list.empty() ? "" : ", ") + std::to_string(k);
                continue;
            }
            if (bottom < 0)
                bottom = k;
            start = t0[k];
            if (std::fabs(r.error_cents) >= std::fabs(worst))
            {
                worst = r.error_cents;
                worst_key = k;
            }
            lowest_clarity = std::min(lowest_clarity, r.clarity);
        }
        for (int k = top + 1; k < 128; ++k)
            t0[k] = t0[top];
        for (int k = 0; k < lowest; ++k)
            t0[k] = t0[lowest];
        // Muted keys below the range hold its first key's correction.
        if (bottom < 0)
            bottom = lowest;
        for (int k = lowest; k < bottom; ++k)
            t0[k] = t0[bottom];
        fill_level_table(presets[p], p, bottom, top, muted);

        // The other breaths, each key from its T0; a key they cannot tune
        // (another regime there) keeps T0.
        std::string level_report;
        for (int column = 0; column < SYNTH_VENTALO_TUNING_LEVELS - 1; ++column)
        {
            const float level = synth_dsp_ventalo_tuning_levels[column == 0 ? 0 : column + 1];
            float* row = presets[p].level_tuning[column];
            for (int k = 0; k < 128; ++k)
                row[k] = t0[k];
            int held = 0, worst_at = lowest;
            double worst_here = 0.0;
            for (int k = bottom; k <= top; ++k)
            {
                if (muted[k])
                    continue;
                const KeyResult r = calibrate_key(presets, p, k, t0[k], level, false);
                if (!(std::fabs(r.error_cents) < playable))
                {
                    row[k] = t0[k];
                    ++held;
                    continue;
                }
                if (std::fabs(r.error_cents) >= std::fabs(worst_here))
                {
                    worst_here = r.error_cents;
                    worst_at = k;
                }
            }
            for (int k = top + 1; k < 128; ++k)
                row[k] = row[top];
            for (int k = 0; k < bottom; ++k)
                row[k] = row[bottom];
            char line[160];
            std::snprintf(line, sizeof line, "%9s at breath %.2f worst key %3d: %+.3f cents; %d keys keep T0\n", "",
                          (double) level, worst_at, worst_here, held);
            level_report += line;
        }
        float t0_min = t0[lowest], t0_max = t0[lowest];
        for (int k = lowest; k <= top; ++k)
        {
            t0_min = std::min(t0_min, t0[k]);
            t0_max = std::max(t0_max, t0[k]);
        }
        char line[256];
        std::snprintf(line, sizeof line,
                      "%-9s keys %d..%d in tune, worst key %3d: %+.3f cents, lowest clarity %.3f; T0 %+.3f .. %+.3f; "
                      "muted from key %d\n",
                      preset_names[p], bottom, top, worst_key, worst, lowest_clarity, (double) t0_min,
                      (double) t0_max, top + 1);
        report += line;
        if (!muted_list.empty())
            report += std::string(9, ' ') + " not playing their fundamental, muted: " + muted_list + "\n";
        report += level_report;
        ok = ok && std::fabs(worst) < 5.0;
    }
    std::fputs(report.c_str(), stdout);

    FILE* f = std::fopen(argv[1], "w");
    if (f == nullptr)
    {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(f, "// Generated by tools/ventalo_calibration; do not edit. The rules are stated there.\n");
    std::fprintf(f, "// Tuning after calibration, keys %d..%d held at breath %.1f (and the other breaths below):\n",
                 lowest, highest - 1, (double) kLevel);
    size_t from = 0;
    while (from < report.size())
    {
        const size_t to = report.find('\n', from);
        std::fprintf(f, "//   %s\n", report.substr(from, to - from).c_str());
        from = to + 1;
    }
    std::fprintf(f, "#include \"dsp/osc/ventalo.h\"\n\n");
    std::fprintf(f, "const synth_dsp_ventalo_preset_t synth_dsp_ventalo_presets[SYNTH_VENTALO_PRESETS] = {\n");
    for (int p = 0; p < SYNTH_VENTALO_PRESETS; ++p)
    {
        std::fprintf(f, "    // %s\n    {{", preset_names[p]);
        for (int i = 0; i < SYNTH_VENTALO_PARAMS; ++i)
            std::fprintf(f, "%s%s", i ? ", " : "", number(presets[p].param[i]).c_str());
        std::fprintf(f, "},\n     {");
        for (int t = 0; t < SYNTH_VENTALO_KEY_TABLES; ++t)
        {
            std::fprintf(f, "%s{", t ? ",\n      " : "");
            for (int k = 0; k < 128; ++k)
                std::fprintf(f, "%s%s", k == 0 ? "" : k % 8 == 0 ? ",\n       " : ", ",
                             number(presets[p].key[t][k]).c_str());
            std::fprintf(f, "}");
        }
        std::fprintf(f, "},\n     {");
        for (int t = 0; t < SYNTH_VENTALO_TUNING_LEVELS - 1; ++t)
        {
            std::fprintf(f, "%s{", t ? ",\n      " : "");
            for (int k = 0; k < 128; ++k)
                std::fprintf(f, "%s%s", k == 0 ? "" : k % 8 == 0 ? ",\n       " : ", ",
                             number(presets[p].level_tuning[t][k]).c_str());
            std::fprintf(f, "}");
        }
        std::fprintf(f, "}},\n");
    }
    std::fprintf(f, "};\n");
    std::fclose(f);
    return ok ? 0 : 1;
}
