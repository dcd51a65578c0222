// The default patch through the whole processor and the engine's voice
// render: note 69 sounds 440 Hz at several device rates.
#include "processor_fixture.h"

#include "patch/default_patch.h"

#include <cmath>

using norva::test::Harness;

using norva::test::measureFrequency;

TEST(ProcessorSine, DefaultPatchNote69Is440HzAtEveryDeviceRate)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE(rate);
        Harness h(false); // the engine's own voice render
        // The default patch (a sine), whatever the factory bank holds in slot 0.
        h.withDocument([](synth_document_t& d) { metapatch_make_empty_patch(&d.currentPatch); });
        h.prepare(rate, 512);
        h.runMs(600);
        // The first engine block rebuilt every voice's modules from the patch.
        const uint8_t oscType = h.p().document.currentPatch.bytes[128];
        ASSERT_NE(0, oscType);
        for (int v = 0; v < SYNTH_VOICE_COUNT; ++v)
        {
            EXPECT_NE(nullptr, h.p().engine.voices[v].osc[0]) << v;
            EXPECT_EQ(oscType, h.p().engine.voices[v].osc_types[0]) << v;
        }
        h.send(juce::MidiMessage::noteOn(1, 69, (uint8_t) 100), 0);
        std::vector<float> left, right;
        const int blocks = (int) std::ceil(rate * 0.8 / 512.0);
        for (int b = 0; b < blocks; ++b)
        {
            h.run(512);
            for (int i = 0; i < 512; ++i)
            {
                left.push_back(h.buffer.getSample(0, i));
                right.push_back(h.buffer.getSample(1, i));
            }
        }
        // Skip the attack; measure over the next half second.
        const size_t from = (size_t) (rate * 0.2), to = (size_t) (rate * 0.7);
        float peak = 0.0f;
        for (size_t i = from; i < to; ++i)
            peak = std::max(peak, std::fabs(left[i]));
        ASSERT_GT(peak, 0.01f) << "the note sounds";
        const double f = measureFrequency(left, rate, from, to);
        const double cents = 1200.0 * std::log2(f / 440.0);
        EXPECT_LT(std::fabs(cents), 1.0) << f << " Hz";
        EXPECT_NEAR(440.0, measureFrequency(right, rate, from, to), 0.26);
    }
}

TEST(ProcessorSine, ReleasedVoiceIsFreedOnceSilent)
{
    Harness h(false);
    h.withDocument([](synth_document_t& d) { d.polyMode = 1; });
    h.prepare(48000.0, 48);
    h.runMs(600);
    h.runWith(juce::MidiMessage::noteOn(1, 69, (uint8_t) 100), 0, 48);
    h.runMs(100);
    int v = 0;
    while (v < SYNTH_VOICE_COUNT && h.p().engine.voice_notes[v] != 69)
        ++v;
    ASSERT_LT(v, SYNTH_VOICE_COUNT);
    ASSERT_EQ(1, h.p().engine.voice_sounding[v]);
    h.runWith(juce::MidiMessage::noteOff(1, 69), 0, 48);
    int ms = 0;
    while (h.p().engine.voice_active[v] && ms < 3000)
    {
        h.run(48);
        ++ms;
    }
    EXPECT_LT(ms, 3000) << "the voice is released";
    EXPECT_GT(ms, 200) << "not before 200 ms of silence";
    const uint32_t now = (uint32_t) h.p().msClock;
    EXPECT_GT(now - h.p().engine.last_loud_times[v], 200u);
    EXPECT_LT(h.buffer.getMagnitude(0, 48), 0.005f);
}
