// The real modulators in a voice: modulator i sees this block's values of
// lower-numbered modulators and the previous block's of itself and higher
// ones; a raised trigger flag reaches higher-numbered modulators in the same
// block, not lower-numbered ones.
#include "voice_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace voicetest;

constexpr uint8_t kPolarize = 16, kLatch = 37, kCompare = 40;

TEST(ModulatorOrder, ValuesAndTriggersThroughTheVoice)
{
    VoiceRig rig(false); // the real module factories
    // MOD1 and MOD2 each halve the other into 0.5..1 (x / 2 + 0.5).
    rig.at(mod(0, 0)) = kPolarize;
    rig.at(mod(0, 1)) = SYNTH_SOURCE_MODULATOR_1 + 1;
    rig.at(mod(0, 2)) = 1;
    rig.at(mod(1, 0)) = kPolarize;
    rig.at(mod(1, 1)) = SYNTH_SOURCE_MODULATOR_1;
    rig.at(mod(1, 2)) = 1;
    // MOD4 raises trigger channel 1 when the constant first passes its
    // threshold; the latches MOD3 (lower) and MOD5 (higher) hold the constant
    // on that channel.
    for (int i : {2, 4})
    {
        rig.at(mod(i, 0)) = kLatch;
        rig.at(mod(i, 1)) = SYNTH_SOURCE_CONSTANT;
        rig.at(mod(i, 2)) = SYNTH_TRIGGER_CHANNEL_1;
    }
    rig.at(mod(3, 0)) = kCompare;
    rig.at(mod(3, 1)) = SYNTH_SOURCE_CONSTANT;
    rig.at(mod(3, 6)) = 1;

    const float* s = rig.voice->sources;
    const int m = SYNTH_SOURCE_MODULATOR_1;
    rig.render();
    EXPECT_FLOAT_EQ(s[m], 0.5f);      // from MOD2's previous 0
    EXPECT_FLOAT_EQ(s[m + 1], 0.75f); // from MOD1's 0.5 of this block
    EXPECT_EQ(s[m + 2], 0.0f);        // the flag is raised after MOD3 ran
    EXPECT_EQ(s[m + 3], 1.0f);
    EXPECT_EQ(s[m + 4], 1.0f);        // seen in the same block
    rig.render();
    EXPECT_FLOAT_EQ(s[m], 0.875f);
    EXPECT_FLOAT_EQ(s[m + 1], 0.9375f);
}

} // namespace
