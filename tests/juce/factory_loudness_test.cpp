// Stepping through the factory bank, no sound jumps out or drops away, and the
// bank plays at a level that leaves the master volume room: the median loudness
// is -26 dB or more, every sound played as notes (held, plucked or sequenced)
// sits within 3 dB of it, every texture and percussion sound within 6 dB, and a
// chord of a held or plucked sound peaks at -1 dBFS or less before the output
// stage. The measure, the seeds and the class of each sound, with the reason,
// are in tools/common/factory_loudness.h, which norva_factory_loudness shares
// to set the sounds' levels; the tool writes each sound's figure into
// factory_loudness_figures.h, which the rules of the bank are checked on, and
// each sound's own test renders it again to hold the figure to the bank.
#include "processor_fixture.h"
#include "tools/common/factory_loudness.h"
#include "tools/common/sounding_pitch.h"

#include "factory_loudness_figures.h"
#include "patch/bank_file.h"
#include "patch/factory_bank.h"

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

using namespace norva::gen;

namespace
{

constexpr double kLeastMedianDb = -26.0;
// How far a sound's render may stand from its figure: the renders are the
// same from run to run, so any more means the sound changed since the tool set
// the levels.
constexpr double kFigureToleranceDb = 0.05;
constexpr const char* kRerun = "the bank changed since its levels were set: run norva_factory_loudness --apply";

std::vector<metapatch_patch_t> factoryBank()
{
    std::vector<metapatch_patch_t> bank(METAPATCH_BANK_SIZE);
    EXPECT_EQ(metapatch_load_factory_bank(bank.data()), METAPATCH_BANK_SIZE);
    return bank;
}

TEST(FactoryLoudness, TheClassTableNamesEveryFactorySoundInBankOrder)
{
    const std::vector<metapatch_patch_t> bank = factoryBank();
    ASSERT_EQ(kFactoryLoudnessCount, 71);
    ASSERT_EQ((int) (sizeof kFactoryLoudnessFigures / sizeof kFactoryLoudnessFigures[0]), kFactoryLoudnessCount);
    for (int i = 0; i < kFactoryLoudnessCount; ++i)
    {
        EXPECT_EQ(kFactoryLoudness[i].slot, i);
        EXPECT_STREQ(bank[(size_t) i].name(), kFactoryLoudness[i].name);
        EXPECT_EQ(kFactoryLoudness[i].lever == nullptr, kFactoryLoudness[i].lever_reason == nullptr)
            << kFactoryLoudness[i].name << ": a lever says why it is neutral";
    }
    EXPECT_STREQ(bank[(size_t) kFactoryLoudnessCount].name(), "(empty)");
}

// The bank's median and the spread of each class, on the figures each sound's
// own test holds to the bank.
TEST(FactoryLoudness, TheBanksMedianAndSpreadByClass)
{
    std::vector<double> all(kFactoryLoudnessFigures, kFactoryLoudnessFigures + kFactoryLoudnessCount);
    const double median = median_db(all);
    std::printf("[loudness] median %.2f dB\n", median);
    EXPECT_GE(median, kLeastMedianDb);
    for (LoudnessClass c : { LoudnessClass::Sustained, LoudnessClass::Plucked, LoudnessClass::Sequence,
                             LoudnessClass::Texture, LoudnessClass::Percussion })
    {
        double lo = 1e9, hi = -1e9;
        for (int i = 0; i < kFactoryLoudnessCount; ++i)
        {
            const FactoryLoudnessEntry& e = kFactoryLoudness[i];
            if (e.cls != c)
                continue;
            const double l = kFactoryLoudnessFigures[i];
            lo = std::min(lo, l);
            hi = std::max(hi, l);
            EXPECT_TRUE(loudness_within(c, l, median))
                << l << " dB against the median " << median << " dB: " << e.name << " (" << loudness_class_name(c)
                << ": " << e.reason << ")";
        }
        std::printf("[loudness] %-10s %+5.1f to %+5.1f dB from the median\n", loudness_class_name(c), lo - median,
                    hi - median);
    }
}

// Each sound measured over the seeds: its figure, a single note that stays
// under full scale, and for a held or plucked sound the chord's peak.
class FactorySoundLevel : public ::testing::TestWithParam<int>
{
};

TEST_P(FactorySoundLevel, HoldsItsFigureAndItsChordStaysUnderTheLimit)
{
    norva::test::ensureMessageManager();
    const FactoryLoudnessEntry& e = kFactoryLoudness[GetParam()];
    const metapatch_patch_t patch = factoryBank()[(size_t) e.slot];
    std::vector<double> perSeed;
    const LoudnessFigures f = measure_factory_sound(patch, &perSeed);
    std::printf("[loudness] %2d %-15s %-10s %6.2f dB (seeds", e.slot, e.name, loudness_class_name(e.cls),
                f.loudness_db);
    for (double l : perSeed)
        std::printf(" %.1f", l);
    std::printf(")  peak %6.1f dBFS\n", f.peak_db);
    EXPECT_NEAR(f.loudness_db, kFactoryLoudnessFigures[e.slot], kFigureToleranceDb) << kRerun;
    EXPECT_LE(f.peak_db, 0.0);
    if (loudness_chord_rule(e.cls))
    {
        const double chord = measure_chord_peak_db(patch);
        std::printf("[loudness] %2d %-15s chord %6.2f dBFS before the output stage\n", e.slot, e.name, chord);
        EXPECT_LE(chord, kChordPeakLimitDb);
    }
}

INSTANTIATE_TEST_SUITE_P(Bank, FactorySoundLevel, ::testing::Range(0, kFactoryLoudnessCount),
                         [](const ::testing::TestParamInfo<int>& info) {
                             std::string n = std::to_string(info.param) + "_";
                             for (const char* c = kFactoryLoudness[info.param].name; *c; ++c)
                                 n += std::isalnum((unsigned char) *c) ? *c : '_';
                             return n;
                         });

// Kalimba is its tine: nothing of its strike below 20 Hz beyond a trace, and
// once the strike has passed the tine's fundamental is its strongest partial,
// low and high on the keyboard, soft and hard.
TEST(FactoryLoudness, KalimbaSoundsItsTineNotASubsonicPulse)
{
    norva::test::ensureMessageManager();
    constexpr int kKalimba = 35;
    ASSERT_STREQ(kFactoryLoudness[kKalimba].name, "Kalimba");
    const metapatch_patch_t patch = factoryBank()[kKalimba];
    for (int key : { 48, 60, 72 })
        for (int velocity : { 64, 127 })
        {
            SCOPED_TRACE("key " + std::to_string(key) + ", velocity " + std::to_string(velocity));
            const FactoryRender r =
                render_factory_sound(patch, { key }, false, false, kLoudnessSeeds[0], 150, 150, velocity);
            const double share = low_frequency_share(r.left, r.right, 20.0);
            EXPECT_LT(share, 0.01);
            // 0.25 s to 0.75 s after the strike, the mean of the channels.
            std::vector<float> mid;
            for (size_t i = 12000; i < 36000 + 4000; ++i)
                mid.push_back(0.5f * (r.left[i] + r.right[i]));
            const double hz = 440.0 * std::pow(2.0, (key - 69) / 12.0);
            const SoundingPitch s = measure_sounding(mid.data(), 24000, 48000.0, hz);
            EXPECT_EQ(s.partial, 1) << "strongest partial at " << s.strongest_hz << " Hz";
            EXPECT_LT(std::fabs(cents_between(s.fundamental_hz, hz)), 3.0);
            std::printf("[kalimba] key %d velocity %3d: %.4f %% below 20 Hz, fundamental %.1f Hz, peak %.1f dBFS\n",
                        key, velocity, 100.0 * share, s.fundamental_hz, amplitude_db(r.peak));
        }
}

// The measure hears a short hit by its sounding part and the weighting as the
// ear does: a 1 kHz tone in both channels reads its peak level, a tone burst with
// silence around it reads as the tone, and a 40 Hz tone reads quieter. The
// low-frequency share tells a 10 Hz pulse from a tone.
TEST(FactoryLoudness, TheMeasureGatesSilenceAndWeightsByFrequency)
{
    const auto tone = [](double hz, double amplitude, size_t from, size_t to) {
        std::vector<float> x((size_t) 48000 * 3, 0.0f);
        for (size_t i = from; i < to && i < x.size(); ++i)
            x[i] = (float) (amplitude * std::sin(2.0 * 3.14159265358979323846 * hz * (double) i / 48000.0));
        return x;
    };
    const std::vector<float> held = tone(1000.0, 0.1, 0, 144000);
    const double heldDb = gated_loudness_db(held, held);
    // Amplitude 0.1: -23 dB of power per channel, +3 for the two, and the weighting's
    // +0.69 dB at 1 kHz cancels the -0.691 dB offset.
    EXPECT_NEAR(heldDb, -20.0, 0.2);
    const std::vector<float> burst = tone(1000.0, 0.1, 48000, 52800); // 100 ms in 3 s
    EXPECT_NEAR(gated_loudness_db(burst, burst), heldDb, 0.5);
    const std::vector<float> low = tone(40.0, 0.1, 0, 144000);
    EXPECT_LT(gated_loudness_db(low, low), heldDb - 2.0);
    const std::vector<float> silence((size_t) 48000, 0.0f);
    EXPECT_LT(gated_loudness_db(silence, silence), -200.0);

    const std::vector<float> pulse = tone(10.0, 0.5, 0, 144000), tine = tone(262.0, 0.5, 0, 144000);
    EXPECT_GT(low_frequency_share(pulse, pulse, 20.0), 0.95);
    EXPECT_LT(low_frequency_share(tine, tine, 20.0), 0.001);
}

} // namespace
