// Writes the loop corrections of the bowed string and the flute
// (resources/generated/zarni_loop_tuning.cpp), found by rendering the real
// classes.
//
// Rule: for each pitch k that a model plays without halving its lines (the
// bowed string from 10, the flute from 22, up to the highest it sounds at),
// the correction c (samples taken off the loop) is the one at which the
// note, rendered held at the model's tuning setting, plays pitch k: its
// fundamental (the strongest of partials 1..4 near k, divided by its number)
// is measured on the steady part by the peak of a 65536-point windowed
// spectrum (golden-section search of the magnitude, cross-checked by the
// phase advance between the window's halves). c starts from the previous
// pitch's value (the first pitch from the loop filters' delay) and is found
// by secant steps until the error is below 0.2 cent (for the flute, whose
// partial can change from one pitch to the next, where the steps end above a
// cent: a scan of 25 points over 5 percent of the loop either way of the
// previous value, and steps again from its best). The bowed string's
// stick-slip locks its period to a ratio of whole samples, so its error
// moves in steps as c moves; when the steps end above 0.5 cent, c is scanned
// in 1/100 samples over +-0.3 around the best value and the value whose own
// error and its two neighbours' worst is least wins (the middle of an
// in-tune step, not its edge). A pitch that no c near the previous pitch's
// (within 2 percent of the loop) brings within a cent keeps the previous c
// (the flute only where that plays closer than the best found). Pitches below the first hold
// its value (their halved loops read the entry of the pitch they play);
// pitches where the model falls silent hold the last value.
//
// Tuning settings: the bowed string at friction 76 and position 80 (near
// where the factory cello bows), level 0.8 (a held note's bow speed: the
// pitch falls by a few cents at the top as the bow speeds up to full level);
// the flute at its default geometry and full level, one column
// for each pressure of synth_dsp_zarni_flute_tuning_pressures, averaged over
// three random sequences (where some of them overblow and others play the
// fundamental, over those that play the fundamental), each note after 100
// blocks at rest (the smoothers settled, as in a voice that has played). The
// flute starts every note on its fundamental (a sine at the note's period in
// the bore); where it still overblows to its third partial (below about
// pitch 48), the partial it plays is tuned.
//
// Then the flute's geometry scales (see calibrate_geometry).
//
// Usage: norva_zarni_pitch_calibration OUT.cpp   writes the tables
//        norva_zarni_pitch_calibration --report  prints the cents played
//        across pitches and parameter values, before and after
#include "tools/common/generated_source.h"
#include "tools/zarni_pitch_calibration/zarni_pitch_render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace zarni_pitch;

constexpr int kEntries = SYNTH_DSP_ZARNI_TUNING_ENTRIES;
// Room for the largest table a model reads (the flute's pressure columns).
constexpr int kTableSize = SYNTH_DSP_ZARNI_FLUTE_PRESSURES * kEntries;

struct Model
{
    const char* name;
    uint8_t type;
    int seeds;
    int first;           // lowest pitch played without halving
    double loop_periods; // loop length in periods (the correction's lever)
    double first_guess;  // samples
};

const Model kBow{"bowed string", 17, 1, 10, 1.0, 1.22};
constexpr float kBowLevel = 0.8f;
// The flute's notes follow a moment at rest, as in a voice that has played:
// its geometry smoother has settled (from 0 it sweeps the jet's share
// through the onset).
const Preceding kFluteBefore{0.0f, 0, 100};
const Model kFlute{"flute", 19, 3, 22, 2.0, 2.0};

struct Result
{
    double cents = 0.0;
    double phase_cents = 0.0;
    int partial = 0; // the partial measured; 0 when silent
    double level = 0.0;
    int overblown = 0; // seeds that played a higher partial while others played the fundamental
};

// Mean over `seeds` random sequences of the pitch played at `pitch` with
// setting s and corrections `table` (null: the committed ones). Where some
// sequences play the fundamental and others overblow (the flute's noisy
// breath tips it either way), the fundamental's are averaged.
Result play(const Model& model, float pitch, const Setting& s, const int32_t* table, int seeds,
            const uint32_t* geometry = nullptr)
{
    const double expected = note_hz(pitch);
    std::vector<Measured> ms;
    int lowest = 0;
    for (int k = 0; k < seeds; ++k)
    {
        const uint64_t seed = 0x5eed0000ull + (uint64_t) k;
        const std::vector<float> y = model.type == 17
                                         ? render_note<synth_dsp_osc_zarni_bowd>(model.type, pitch, s, seed, table)
                                         : render_note<synth_dsp_osc_zarni_flut>(model.type, pitch, s, seed, table,
                                                                                 geometry, kSettle + kWindow,
                                                                                 kFluteBefore);
        ms.push_back(measure(y, expected));
        if (ms.back().partial == 0)
            return Result{};
        lowest = lowest == 0 ? ms.back().partial : std::min(lowest, ms.back().partial);
    }
    Result r;
    r.partial = lowest;
    int n = 0;
    for (const Measured& m : ms)
    {
        if (m.partial != lowest)
        {
            ++r.overblown;
            continue;
        }
        r.cents += cents(m.hz, expected);
        r.phase_cents += cents(m.phase_hz, expected);
        r.level += m.level;
        ++n;
    }
    r.cents /= n;
    r.phase_cents /= n;
    r.level /= n;
    return r;
}

int32_t fixed(double samples)
{
    return (int32_t) std::lround(samples * 65536.0);
}

// The geometry scales that change nothing: the pitch columns are measured
// at the default geometry with these.
const std::vector<uint32_t> kPlainGeometry(SYNTH_DSP_ZARNI_FLUTE_SHARES, 65536u);

Result play_with(const Model& model, int pitch, const Setting& s, double correction)
{
    std::vector<int32_t> table(kTableSize, fixed(correction));
    return play(model, (float) pitch, s, table.data(), model.seeds, kPlainGeometry.data());
}

// The correction at which `pitch` plays in tune, from `guess`.
double solve(const Model& model, int pitch, const Setting& s, double guess, Result* out)
{
    const double period = kRate / note_hz(pitch) * model.loop_periods;
    // Cents per sample taken off the loop.
    const double lever = 1200.0 / std::log(2.0) / period;
    double c0 = guess;
    Result r0 = play_with(model, pitch, s, c0);
    if (r0.partial == 0)
    {
        *out = r0;
        return guess;
    }
    double best = c0;
    Result best_r = r0;
    // Secant steps from c0, at most 2 samples from the best point each.
    const auto steps = [&](double c0, Result r0) {
        double c1 = std::clamp(c0 - r0.cents / lever, c0 - 2.0, c0 + 2.0);
        for (int step = 0; step < 8 && std::fabs(best_r.cents) > 0.2; ++step)
        {
            const Result r1 = play_with(model, pitch, s, c1);
            if (r1.partial != 0 && std::fabs(r1.cents) < std::fabs(best_r.cents))
            {
                best = c1;
                best_r = r1;
            }
            double slope = r1.cents != r0.cents ? (r1.cents - r0.cents) / (c1 - c0) : lever;
            // A step that lands on the same plateau or the wrong side: trust the lever.
            if (!(slope > 0.2 * lever && slope < 5.0 * lever))
                slope = lever;
            c0 = c1;
            r0 = r1;
            c1 = c1 - r1.cents / slope;
            c1 = std::clamp(c1, best - 2.0, best + 2.0);
        }
    };
    steps(c0, r0);
    if (model.seeds > 1 && std::fabs(best_r.cents) > 1.0)
    {
        // The flute changes the partial it plays between neighbouring
        // pitches (the twelfth low down, the fundamental above), and the
        // other partial's correction lies further off than the steps reach:
        // a scan over 5 percent of the loop either way, then steps from the
        // best point of it.
        const int n = 25;
        const double reach = 0.05 * period;
        double from = best;
        Result from_r = best_r;
        for (int i = 0; i < n; ++i)
        {
            const double c = guess - reach + 2.0 * reach * i / (n - 1);
            const Result r = play_with(model, pitch, s, c);
            if (r.partial != 0 && std::fabs(r.cents) < std::fabs(from_r.cents))
            {
                from = c;
                from_r = r;
            }
        }
        if (std::fabs(from_r.cents) < std::fabs(best_r.cents))
        {
            best = from;
            best_r = from_r;
        }
        steps(from, from_r);
    }
    if (model.seeds == 1 && std::fabs(best_r.cents) > 0.5)
    {
        // Scan for the middle of an in-tune step.
        std::vector<double> e;
        std::vector<Result> rs;
        const int n = 61;
        const double from = best - 0.3;
        for (int i = 0; i < n; ++i)
        {
            rs.push_back(play_with(model, pitch, s, from + 0.01 * i));
            e.push_back(rs.back().partial == 0 ? 1e9 : std::fabs(rs.back().cents));
        }
        double worst_best = std::fabs(best_r.cents) + 0.001;
        for (int i = 1; i + 1 < n; ++i)
        {
            const double w = std::max({e[i - 1], e[i], e[i + 1]});
            if (w < worst_best)
            {
                worst_best = w;
                best = from + 0.01 * i;
                best_r = rs[i];
            }
        }
    }
    // Where no correction near the previous pitch's brings the note in tune
    // (a register that does not follow its loop), keep that one.
    // The flute's scan looks further, for the other partial's correction:
    // there the previous value is kept only when it plays closer.
    if (std::fabs(best_r.cents) > 1.0 && std::fabs(best - guess) > 0.02 * period)
    {
        const Result at_guess = play_with(model, pitch, s, guess);
        if (model.seeds == 1 || at_guess.partial == 0 || std::fabs(at_guess.cents) <= std::fabs(best_r.cents))
        {
            best = guess;
            best_r = at_guess;
        }
    }
    *out = best_r;
    return best;
}

std::vector<int32_t> calibrate(const Model& model, const Setting& s, FILE* log)
{
    std::vector<double> c(kEntries, model.first_guess);
    double guess = model.first_guess;
    int last = model.first;
    for (int k = model.first; k < 128; ++k)
    {
        Result r;
        const double v = solve(model, k, s, guess, &r);
        if (r.partial == 0)
        {
            c[k] = c[last];
            if (log)
                std::fprintf(log, "%s %3d silent, holds %.4f\n", model.name, k, c[k]);
            continue;
        }
        c[k] = v;
        guess = v;
        last = k;
        if (log)
            std::fprintf(log, "%s p%d %3d correction %+8.4f samples: %+6.2f cents (phase %+6.2f), partial %d%s, rms %.3f\n",
                         model.name, s.byte4, k, v, r.cents, r.phase_cents, r.partial,
                         r.overblown ? " (some overblown)" : "", r.level);
    }
    for (int k = 0; k < model.first; ++k)
        c[k] = c[model.first];
    c[128] = c[127];
    std::vector<int32_t> t(kEntries);
    for (int k = 0; k < kEntries; ++k)
        t[k] = fixed(c[k]);
    return t;
}

// The geometry byte whose settled value gives jet share `share` (48..79):
// the middle of the bytes that give it.
uint8_t geometry_byte(int share)
{
    int first = -1, last = -1;
    for (int b = 0; b < 128; ++b)
        if (((int) ((float) b / 127.0f * 32767.0f) >> 10) + 48 == share)
        {
            first = first < 0 ? b : first;
            last = b;
        }
    return (uint8_t) ((first + last) / 2);
}

// Scales of the flute's loop by jet share: for each share, the scale at
// which pitches 72, 84 and 96 (full pressure, where the breath is steadiest
// and the fundamental sounds at every share) play in tune on average, with
// the pitch columns `flute` in place. Found by steps on the cents measured
// (a loop longer by a cent plays a cent lower) until within 0.2 cent.
std::vector<uint32_t> calibrate_geometry(const std::vector<int32_t>& flute, FILE* log)
{
    std::vector<uint32_t> scales(SYNTH_DSP_ZARNI_FLUTE_SHARES, 65536u);
    // Outward from the default share, so that each share's neighbour toward
    // it is done first.
    std::vector<int> order;
    for (int share = 63; share >= 48; --share)
        order.push_back(share);
    for (int share = 65; share < 48 + SYNTH_DSP_ZARNI_FLUTE_SHARES; ++share)
        order.push_back(share);
    for (int share : order)
    {
        const Setting s{127, geometry_byte(share), 1.0f};
        double scale = 1.0, best_error = 1e9;
        uint32_t best = 65536u;
        std::vector<uint32_t> g(SYNTH_DSP_ZARNI_FLUTE_SHARES);
        for (int step = 0; step < 6; ++step)
        {
            for (uint32_t& v : g)
                v = (uint32_t) std::lround(scale * 65536.0);
            double error = 0.0;
            for (int p : {72, 84, 96})
                error += play(kFlute, (float) p, s, flute.data(), kFlute.seeds, g.data()).cents / 3.0;
            if (std::fabs(error) < std::fabs(best_error))
            {
                best_error = error;
                best = g[0];
            }
            if (std::fabs(error) < 0.2)
                break;
            scale *= std::pow(2.0, error / 1200.0);
        }
        // Near the ends of the range some pitches overblow and the steps
        // need not settle: the best of them is kept, or where even that is
        // far off (the flute overblows at most pitches), the neighbour's.
        const int neighbour = share < 64 ? share + 1 : share - 1;
        scales[share - 48] = std::fabs(best_error) < 5.0 ? best : scales[neighbour - 48];
        if (log)
            std::fprintf(log, "flute share %d (geometry %d) scale %.5f: %+6.2f cents%s\n", share, s.byte5,
                         scales[share - 48] / 65536.0, best_error,
                         scales[share - 48] == best ? "" : " (the neighbour's scale)");
    }
    return scales;
}

int write(const char* path)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::vector<int32_t> bow = calibrate(kBow, Setting{76, 80, kBowLevel}, stdout);
    std::vector<int32_t> flute;
    for (int32_t pressure : synth_dsp_zarni_flute_tuning_pressures)
    {
        const std::vector<int32_t> column = calibrate(kFlute, Setting{(uint8_t) pressure, 64, 1.0f}, stdout);
        flute.insert(flute.end(), column.begin(), column.end());
    }
    const std::vector<uint32_t> geometry = calibrate_geometry(flute, stdout);
    auto list = [](const auto& values) {
        std::vector<std::string> items;
        for (const auto v : values)
            items.push_back(std::to_string(v));
        return items;
    };
    std::string text = "// Generated by tools/zarni_pitch_calibration. Do not edit.\n"
                       "#include \"dsp/osc/zarni_loop_tuning.h\"\n\n";
    norva::gen::append_list(text, "const int32_t synth_dsp_zarni_bow_tuning_table[SYNTH_DSP_ZARNI_TUNING_ENTRIES] = {",
                            list(bow), 8);
    text += ";\n\n// One column per pressure of synth_dsp_zarni_flute_tuning_pressures.\n";
    norva::gen::append_list(text,
                            "const int32_t\n    synth_dsp_zarni_flute_tuning_table[SYNTH_DSP_ZARNI_FLUTE_PRESSURES * "
                            "SYNTH_DSP_ZARNI_TUNING_ENTRIES] = {",
                            list(flute), 8);
    text += ";\n\n";
    norva::gen::append_list(
        text, "const uint32_t synth_dsp_zarni_flute_geometry_table[SYNTH_DSP_ZARNI_FLUTE_SHARES] = {", list(geometry), 8);
    text += ";\n";
    return norva::gen::write_file(path, text);
}

const int kReportPitches[] = {24, 30, 36, 42, 48, 54, 60, 66, 69, 72, 78, 84, 90, 96, 102, 108};

// Cents played at a row of pitches (each moved by `offset` semitones) for one
// setting, with `table` (null: the committed corrections).
void report_row(const Model& model, const char* label, const Setting& s, float offset, const int32_t* table,
                const uint32_t* geometry, int seeds)
{
    std::printf("%-13s %-23s", model.name, label);
    for (int p : kReportPitches)
    {
        const Result r = play(model, (float) p + offset, s, table, seeds, geometry);
        if (r.partial == 0)
            std::printf("      - ");
        else
            std::printf(" %+6.1f%s", r.cents, r.partial > 1 ? "*" : r.overblown ? "~" : " ");
    }
    std::printf("\n");
}

int report()
{
    std::printf("Cents from the grid. * a higher partial is the strongest (its pitch over its number is shown);\n"
                "~ some of the random sequences overblow (the others are shown); - silent.\n%-37s",
                "pitch");
    for (int p : kReportPitches)
        std::printf(" %6d ", p);
    std::printf("\n");
    // The loops before the calibration: the flute two samples off its loop,
    // the bowed string the phase delay of its bridge low-pass.
    std::vector<int32_t> flute_before(kTableSize, 0x20000), bow_before(kEntries);
    for (int k = 0; k < kEntries; ++k)
    {
        const double a = 18022.0 / 32768.0, w = 2.0 * kPi * note_hz(k) / kRate;
        bow_before[k] = fixed(std::atan2(a * std::sin(w), 1.0 - a * std::cos(w)) / w);
    }
    struct Row
    {
        const Model* model;
        const char* label;
        Setting s;
        float offset;
    };
    const Row rows[] = {
        {&kBow, "defaults", {64, 64, kBowLevel}, 0.0f},
        {&kBow, "defaults, pitch +0.5", {64, 64, kBowLevel}, 0.5f},
        {&kBow, "friction 0", {0, 64, kBowLevel}, 0.0f},
        {&kBow, "friction 32", {32, 64, kBowLevel}, 0.0f},
        {&kBow, "friction 96", {96, 64, kBowLevel}, 0.0f},
        {&kBow, "friction 127", {127, 64, kBowLevel}, 0.0f},
        {&kBow, "position 0", {64, 0, kBowLevel}, 0.0f},
        {&kBow, "position 32", {64, 32, kBowLevel}, 0.0f},
        {&kBow, "position 96", {64, 96, kBowLevel}, 0.0f},
        {&kBow, "position 127", {64, 127, kBowLevel}, 0.0f},
        {&kBow, "level 1", {64, 64, 1.0f}, 0.0f},
        {&kBow, "level 0.5", {64, 64, 0.5f}, 0.0f},
        {&kFlute, "defaults (pressure 0)", {0, 64, 1.0f}, 0.0f},
        {&kFlute, "defaults, pitch +0.5", {0, 64, 1.0f}, 0.5f},
        {&kFlute, "pressure 16", {16, 64, 1.0f}, 0.0f},
        {&kFlute, "pressure 32", {32, 64, 1.0f}, 0.0f},
        {&kFlute, "pressure 64", {64, 64, 1.0f}, 0.0f},
        {&kFlute, "pressure 127", {127, 64, 1.0f}, 0.0f},
        {&kFlute, "geometry 0", {0, 0, 1.0f}, 0.0f},
        {&kFlute, "geometry 32", {0, 32, 1.0f}, 0.0f},
        {&kFlute, "geometry 96", {0, 96, 1.0f}, 0.0f},
        {&kFlute, "geometry 127", {0, 127, 1.0f}, 0.0f},
        {&kFlute, "level 0.5", {0, 64, 0.5f}, 0.0f},
    };
    for (const char* when : {"before", "after"})
    {
        std::printf("%s:\n", when);
        for (const Row& r : rows)
        {
            const bool before = std::strcmp(when, "before") == 0;
            report_row(*r.model, r.label, r.s, r.offset,
                       !before                 ? nullptr
                       : r.model->type == 17 ? bow_before.data()
                                             : flute_before.data(),
                       before ? kPlainGeometry.data() : nullptr, r.model->type == 19 ? 4 : 1);
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--report") == 0)
        return report();
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: norva_zarni_pitch_calibration OUT.cpp | --report\n");
        return 2;
    }
    return write(argv[1]);
}
