// The engine block renders its voices staged with the engine's render; a
// render installed in its place makes it render them one by one. For patches
// without a grouped oscillator both give the same device output, feedback
// snapshot, meters and voice states, bit for bit, through notes, releases,
// the display voice, a monitor point and a patch change.
#include "processor_fixture.h"
#include "support/random_state.h"
#include "support/voice_scenarios.h"

#include <cstring>

using norva::test::Harness;
using norva::test::RandomState;

namespace
{
bool oneByOne(void* user, synth_voice_t* voice, const synth_voice_input_t* input, const float* inLeft,
              const float* inRight, float* outLeft, float* outRight, float gain, uint8_t* patchImage, bool fading,
              uint32_t blockCounter, const synth_tuning_t* tuning, float* meterState, uint8_t monitorPoint)
{
    return NorvaProcessor::engineVoiceRender(user, voice, input, inLeft, inRight, outLeft, outRight, gain,
                                             patchImage, fading, blockCounter, tuning, meterState, monitorPoint);
}

void setUp(Harness& h, const metapatch_patch_t& patch)
{
    h.withDocument([&](synth_document_t& d) {
        d.polyMode = 1;
        d.polyphony = 16;
        d.currentPatch = patch;
    });
    h.prepare(48000.0, 200);
}

template <typename T> bool sameBits(const T& a, const T& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
} // namespace

TEST(ProcessorStagedVoices, SameBitsAsTheOneByOneRender)
{
    // Building an LFO modulator or a chorus draws random values: the builds
    // after the patch change must stay where the one-by-one render has them.
    metapatch_patch_t patches[2];
    voice_scenario_all_mappings(&patches[0]);
    patches[0].bytes[288] = 2;  // modulator 1: lfo
    patches[0].bytes[188] = 25; // effect 1: chorus
    voice_scenario_random(&patches[1], 0x5EED);
    for (const metapatch_patch_t& patch : patches)
    {
        Harness staged(false), single(false);
        single.p().voiceRender = &oneByOne;
        setUp(staged, patch);
        setUp(single, patch);
        RandomState random;
        synth_feedback_frame_t store[2];
        uint64_t swaps = 0;
        for (int b = 0; b < 260; ++b)
        {
            for (Harness* h : { &staged, &single })
            {
                if (b == 100)
                    for (int v = 0; v < 10; ++v)
                        h->send(juce::MidiMessage::noteOn(1, 45 + 4 * v, (uint8_t) (50 + 6 * v)), 15 * v);
                if (b == 140)
                    for (int v = 0; v < 10; v += 3)
                        h->send(juce::MidiMessage::noteOff(1, 45 + 4 * v));
                if (b == 170)
                    h->p().monitorPoint.store(SYNTH_MONITOR_MAIN);
                if (b == 190)
                    h->p().monitorPoint.store(SYNTH_MONITOR_NONE);
                if (b == 200)
                    h->p().requestPatchChange();
                if (h->p().patchSwapsDone != swaps && swaps != 0) // new voices, some not built yet
                    for (int v = 0; v < 14; ++v)
                        h->send(juce::MidiMessage::noteOn(1, 40 + 2 * v, (uint8_t) 90), v);
            }
            swaps = staged.p().patchSwapsDone;
            random.save();
            staged.run(200);
            random.restore();
            single.run(200);
            staged.p().readFeedbackSnapshot(store[0]);
            single.p().readFeedbackSnapshot(store[1]);
            for (int c = 0; c < 2; ++c)
                ASSERT_EQ(0, std::memcmp(staged.buffer.getReadPointer(c), single.buffer.getReadPointer(c),
                                         sizeof(float) * 200))
                    << "block " << b << " channel " << c;
            // The snapshot holds each processor's own level pointers.
            for (auto& f : store)
            {
                f.snapshot.mappingLevels = nullptr;
                f.snapshot.signalLevels = nullptr;
            }
            ASSERT_TRUE(sameBits(store[0], store[1])) << "feedback, block " << b;
            const synth_engine_t& x = staged.p().engine;
            const synth_engine_t& y = single.p().engine;
            ASSERT_TRUE(sameBits(x.voice_active, y.voice_active)) << "block " << b;
            ASSERT_TRUE(sameBits(x.voice_sounding, y.voice_sounding)) << "block " << b;
            ASSERT_TRUE(sameBits(x.last_loud_times, y.last_loud_times)) << "block " << b;
        }
        EXPECT_GT(staged.p().patchSwapsDone, 1u);
    }
}
