// No factory sound carries a constant offset or subsonic energy to the
// output: a held note's offset stays under 1 % of its power and under 1 % of
// its energy lies below 20 Hz, as an instrument's AC-coupled outputs give it.
// An offset eats the headroom a chord needs and thumps where a note starts
// and stops. Each sound plays key 60 at velocity 100 as the loudness measure
// plays it (tools/common/factory_loudness.h), through the processor and the
// standalone application's output stage; `[dc]` lines table the figures.
#include "processor_fixture.h"
#include "tools/common/factory_loudness.h"

#include "patch/bank_file.h"
#include "patch/factory_bank.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

using namespace norva::gen;

namespace
{

constexpr double kMostOffsetShare = 0.01;
constexpr double kMostSubsonicShare = 0.01;
constexpr double kSubsonicHz = 20.0;
constexpr int kHeldBlocks = 150; // 10 ms blocks: 1.5 s held, then as long released
constexpr size_t kAttackSamples = 24000;


metapatch_patch_t factorySound(int slot)
{
    std::vector<metapatch_patch_t> bank(METAPATCH_BANK_SIZE);
    EXPECT_EQ(metapatch_load_factory_bank(bank.data()), METAPATCH_BANK_SIZE);
    return bank[(size_t) slot];
}

// The larger of the two channels' offset over [from, to), as a share of the
// channel's power there.
double offsetShare(const FactoryRender& r, size_t from, size_t to)
{
    double most = 0.0;
    for (const std::vector<float>* x : { &r.left, &r.right })
    {
        double sum = 0.0, power = 0.0;
        const size_t end = std::min(to, x->size());
        for (size_t i = from; i < end; ++i)
        {
            sum += (*x)[i];
            power += (double) (*x)[i] * (*x)[i];
        }
        if (power > 0.0)
            most = std::max(most, sum * sum / ((double) (end - from) * power));
    }
    return most;
}

class FactoryOffset : public ::testing::TestWithParam<int>
{
};

TEST_P(FactoryOffset, NoOffsetOrSubsonicEnergyInAHeldNote)
{
    norva::test::ensureMessageManager();
    const int slot = GetParam();
    const metapatch_patch_t patch = factorySound(slot);
    const FactoryRender r = render_factory_sound(patch, { 60 }, false, true, kLoudnessSeeds[0], kHeldBlocks);
    const double offset = offsetShare(r, kAttackSamples, (size_t) kHeldBlocks * 480);
    const double subsonic = low_frequency_share(r.left, r.right, kSubsonicHz);
    std::printf("[dc] %2d %-15s offset %8.4f %% of the held power, %8.4f %% of the energy below 20 Hz\n", slot,
                patch.name(), 100.0 * offset, 100.0 * subsonic);
    EXPECT_LT(offset, kMostOffsetShare);
    EXPECT_LT(subsonic, kMostSubsonicShare);
}

INSTANTIATE_TEST_SUITE_P(Bank, FactoryOffset, ::testing::Range(0, kFactoryLoudnessCount),
                         [](const ::testing::TestParamInfo<int>& info) {
                             std::string n = std::to_string(info.param) + "_";
                             for (const char* c = kFactoryLoudness[info.param].name; *c; ++c)
                                 n += std::isalnum((unsigned char) *c) ? *c : '_';
                             return n;
                         });

// A noisy hit is under the subsonic bound every time, not only with the one
// seed above: Snare Model struck for 20 ms, 0.2 s and 1.5 s, each render with
// its own random table. With a single high-pass its share ran from 0.33 % to
// 1.02 % over these renders (median 0.63 %).
TEST(FactoryOffsetSeeds, EverySnareModelHitStaysUnderTheSubsonicBound)
{
    norva::test::ensureMessageManager();
    constexpr int kSnareModel = 52;
    constexpr uint64_t kSeeds[] = { kLoudnessSeeds[0], kLoudnessSeeds[1], kLoudnessSeeds[2], kLoudnessSeeds[3],
                                    kLoudnessSeeds[4], 0x6D3FE87,         0x7F6BB3C,         0x91A75D5,
                                    0xA3D2E72 };
    constexpr int kHolds[] = { 2, 20, kHeldBlocks }; // blocks of 10 ms
    const metapatch_patch_t patch = factorySound(kSnareModel);
    ASSERT_STREQ(patch.name(), "Snare Model");
    for (int held : kHolds)
        for (uint64_t seed : kSeeds)
        {
            const FactoryRender r = render_factory_sound(patch, { 60 }, false, true, seed, held, 150);
            const double subsonic = low_frequency_share(r.left, r.right, kSubsonicHz);
            std::printf("[dc] Snare Model held %4d ms, seed %#llx: %.4f %% of the energy below 20 Hz\n", held * 10,
                        (unsigned long long) seed, 100.0 * subsonic);
            EXPECT_LT(subsonic, kMostSubsonicShare) << "held " << held * 10 << " ms, seed " << seed;
        }
}

// The loudest case of all: Brass Section's chord struck hard.
TEST(FactoryOffsetChord, BrassSectionsHardChordCarriesNoOffset)
{
    norva::test::ensureMessageManager();
    constexpr int kBrassSection = 38;
    const metapatch_patch_t patch = factorySound(kBrassSection);
    ASSERT_STREQ(patch.name(), "Brass Section");
    const FactoryRender r =
        render_factory_sound(patch, kChordKeys, true, true, kLoudnessSeeds[0], kHeldBlocks, 50, 127);
    const double offset = offsetShare(r, kAttackSamples, (size_t) kHeldBlocks * 480);
    std::printf("[dc] Brass Section chord at velocity 127: offset %.4f %% of the held power, peak %.3f\n",
                100.0 * offset, r.peak);
    EXPECT_LT(offset, kMostOffsetShare);
}

} // namespace
