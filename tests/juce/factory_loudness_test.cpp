// Stepping through the factory bank, no sound jumps out or drops away: every
// sound played as notes (held, plucked or sequenced) sits within 3 dB of the
// bank's median loudness, every texture and percussion sound within 6 dB, and
// the one sound its Volume byte cannot raise far enough no more than 3 dB over
// it. The
// measure and the class of each sound, with the reason, are in
// tools/common/factory_loudness.h, which norva_factory_loudness shares to set
// the sounds' Volume bytes. A fresh processor renders each sound, so the
// figures are the same on every run.
#include "processor_fixture.h"
#include "tools/common/factory_loudness.h"

#include "patch/bank_file.h"
#include "patch/factory_bank.h"

#include <cstdio>
#include <vector>

using namespace norva::gen;

namespace
{

TEST(FactoryLoudness, TheClassTableNamesEveryFactorySoundInBankOrder)
{
    std::vector<metapatch_patch_t> bank(METAPATCH_BANK_SIZE);
    ASSERT_EQ(metapatch_load_factory_bank(bank.data()), METAPATCH_BANK_SIZE);
    ASSERT_EQ(kFactoryLoudnessCount, 71);
    for (int i = 0; i < kFactoryLoudnessCount; ++i)
    {
        EXPECT_EQ(kFactoryLoudness[i].slot, i);
        EXPECT_STREQ(bank[(size_t) i].name(), kFactoryLoudness[i].name);
    }
    EXPECT_STREQ(bank[(size_t) kFactoryLoudnessCount].name(), "(empty)");
}

TEST(FactoryLoudness, EverySoundSitsWithinItsDistanceOfTheBanksMedian)
{
    norva::test::ensureMessageManager();
    std::vector<double> loudness;
    std::vector<LoudnessFigures> figures;
    for (int i = 0; i < kFactoryLoudnessCount; ++i)
    {
        figures.push_back(measure_factory_sound(kFactoryLoudness[i].slot));
        loudness.push_back(figures.back().loudness_db);
    }
    const double median = median_db(loudness);
    std::printf("[loudness] median %.2f dB\n", median);
    for (int i = 0; i < kFactoryLoudnessCount; ++i)
    {
        const FactoryLoudnessEntry& e = kFactoryLoudness[i];
        const LoudnessFigures& f = figures[(size_t) i];
        std::printf("[loudness] %2d %-15s %-10s %6.1f dB (%+5.1f)  peak %6.1f dBFS\n", e.slot, e.name,
                    loudness_class_name(e.cls), f.loudness_db, f.loudness_db - median, f.peak_db);
        EXPECT_TRUE(loudness_within(e.cls, f.loudness_db, median))
            << f.loudness_db << " dB against the median " << median << " dB: " << e.name << " (" << loudness_class_name(e.cls) << ": " << e.reason << ")";
        EXPECT_LE(f.peak_db, 0.0) << e.name;
    }
}

// The measure hears a short hit by its sounding part and the weighting as the
// ear does: a 1 kHz tone in both channels reads its peak level, a tone burst with
// silence around it reads as the tone, and a 40 Hz tone reads quieter.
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
}

} // namespace
