// A note sounds the same whether its voice has run since the last reset or
// not. In poly mode only the display voice renders every block; the others
// start at their first note, which must play as it does on a voice that has
// been running idle all along: a chord struck on fresh voices (voice 0 is the
// display voice, the others have never rendered), released, and struck again
// once every voice has fallen silent, so that the same voices take it warmed;
// and a flam, whose main note takes a voice not heard before, against the same
// note alone on the display voice.
#include "processor_fixture.h"
#include "tools/common/factory_loudness.h"
#include "dsp/osc/exciters.h"
#include "patch/patch_file.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using norva::test::kFactoryBlock;
using norva::test::kFactoryPrerollBlocks;
using norva::test::kFactoryRate;

namespace
{
constexpr uint64_t kSeed = 0x5EED0F5Eull;
constexpr int kStrikeBlocks = 20;       // 200 ms measured from each strike
constexpr int kHeldBlocks = 30;         // then released
constexpr int kSilentWaitBlocks = 3000; // at most 30 s for the voices to fall silent

struct Strike
{
    double levelDb = -300.0; // power of both channels over the 200 ms
    double peakDb = -300.0;
};

Strike measure(const std::vector<float>& l, const std::vector<float>& r)
{
    double power = 0.0, peak = 0.0;
    for (size_t i = 0; i < l.size(); ++i)
    {
        power += (double) l[i] * l[i] + (double) r[i] * r[i];
        peak = std::max(peak, (double) std::max(std::fabs(l[i]), std::fabs(r[i])));
    }
    Strike s;
    s.levelDb = norva::gen::power_db(power / (2.0 * (double) l.size()));
    s.peakDb = norva::gen::amplitude_db(peak);
    return s;
}

struct Twice
{
    Strike first, second;
    bool comparable = false; // the second strike took the first strike's voices, all warmed
};

// `keys` struck on fresh voices, then again on the same voices once they have
// fallen silent. The random table starts from the same state at each strike.
Twice chordTwice(NorvaProcessor& p, const std::vector<int>& keys)
{
    juce::AudioBuffer<float> buffer(2, kFactoryBlock);
    juce::MidiBuffer midi;
    midi.ensureSize(256);
    std::vector<float> l, r;
    Twice t;
    const auto block = [&](bool on, bool off) {
        buffer.clear();
        midi.clear();
        for (int key : keys)
        {
            if (on)
                midi.addEvent(juce::MidiMessage::noteOn(1, key, (juce::uint8) 100), 0);
            if (off)
                midi.addEvent(juce::MidiMessage::noteOff(1, key), 0);
        }
        p.processBlock(buffer, midi);
        for (int i = 0; i < kFactoryBlock; ++i)
        {
            l.push_back(buffer.getSample(0, i));
            r.push_back(buffer.getSample(1, i));
        }
    };
    // The voices holding the strike's keys.
    const auto holding = [&] {
        uint32_t voices = 0;
        for (int v = 0; v < SYNTH_VOICE_COUNT; ++v)
            if (p.engine.voice_notes[v] >= 0)
                voices |= 1u << v;
        return voices;
    };
    const auto strike = [&](Strike& s) {
        synth_random_generator_set_state(kSeed);
        l.clear();
        r.clear();
        uint32_t voices = 0;
        for (int b = 0; b < kHeldBlocks; ++b)
        {
            block(b == 0, false);
            if (b == 0)
                voices = holding();
            if (b == kStrikeBlocks - 1)
                s = measure(l, r);
        }
        block(false, true);
        return voices;
    };
    for (int b = 0; b < kFactoryPrerollBlocks; ++b)
        block(false, false);
    const uint32_t firstVoices = strike(t.first);
    const auto quiet = [&] {
        for (int v = 1; v < SYNTH_VOICE_COUNT; ++v)
            if (p.engine.voice_active[v])
                return false;
        return true;
    };
    for (int b = 0; b < kSilentWaitBlocks && !quiet(); ++b)
        block(false, false);
    if (!quiet())
        return t;
    for (int b = 0; b < 10; ++b)
        block(false, false);
    const uint32_t secondVoices = strike(t.second);
    t.comparable = secondVoices == firstVoices;
    p.releaseResources();
    return t;
}

// A patch whose strike exciter stands at a constant level with no trigger of
// its own (found by the soak, patch 211 of its short run): a voice running
// idle has long finished any hit, so a chord plays nothing more on warmed
// voices. On fresh voices it must not play the hit either, in any of the
// strike's modes: not for a level that reads as a new gate at the first
// render, nor for a strike that starts its hit when built.
TEST(FreshVoices, AStrikeAtRestPlaysNoHitOnAChordsFreshVoices)
{
    norva::test::ensureMessageManager();
    const juce::File file(juce::String(NORVA_TEST_DATA_DIR) + "/strike_at_rest.norvaoxe-patch");
    juce::MemoryBlock data;
    ASSERT_TRUE(file.loadFileAsData(data));
    metapatch_patch_t patch{};
    ASSERT_TRUE(metapatch_read_patch_file(static_cast<const uint8_t*>(data.getData()), data.getSize(), patch));
    int strikes = 0;
    for (int k = 0; k < SYNTH_OSC_SLOTS; ++k)
        strikes += patch.slot(METAPATCH_SECTION_OSC, k)[0] == 3 ? 1 : 0;
    ASSERT_GT(strikes, 0);
    struct Case
    {
        const char* mode;
        uint8_t mallet;
    };
    const Case cases[] = { { "samples, hit 8", 0 }, { "samples, hits 4 and 5", 21 }, { "impulse", 64 },
                           { "particles", 127 } };
    for (const Case& c : cases)
        for (const bool poly : { true, false })
        {
            for (int k = 0; k < SYNTH_OSC_SLOTS; ++k)
                if (patch.slot(METAPATCH_SECTION_OSC, k)[0] == 3)
                    patch.slot(METAPATCH_SECTION_OSC, k)[synth_dsp_osc_strike::MALLET_BYTE] = c.mallet;
            const std::unique_ptr<NorvaProcessor> p =
                norva::test::factoryProcessor(0, poly, kSeed, kFactoryRate, kFactoryBlock, &patch);
            const Twice t = chordTwice(*p, { 50, 43, 60, 41, 54, 55, 53, 40, 46, 62, 42, 48, 58, 59 });
            std::printf("[fresh] %-22s %s: first strike %.2f dB, peak %.2f dBFS; second %.2f dB, peak %.2f dBFS\n",
                        c.mode, poly ? "poly" : "mono", t.first.levelDb, t.first.peakDb, t.second.levelDb,
                        t.second.peakDb);
            // Silence reads as -300 dB; anything under -60 dBFS counts as silent.
            EXPECT_LE(t.first.peakDb, std::max(t.second.peakDb, -60.0) + 1.0) << c.mode << (poly ? " poly" : " mono");
            EXPECT_LE(t.first.levelDb, std::max(t.second.levelDb, -60.0) + 1.0) << c.mode << (poly ? " poly" : " mono");
            EXPECT_TRUE(t.comparable) << c.mode << ": the second strike took other voices";
        }
}

struct TimedNote
{
    double ms;
    int key, velocity;
    double lengthMs;
};

// `notes` rendered after the start-up mute and fade-in, in device blocks of
// `block`, each message at its own sample; the left and right channels side
// by side, from the notes' time 0.
std::vector<float> renderNotes(int slot, bool poly, int block, const std::vector<TimedNote>& notes, int samples)
{
    const std::unique_ptr<NorvaProcessor> p = norva::test::factoryProcessor(slot, poly, kSeed, kFactoryRate, block);
    const int preroll = kFactoryPrerollBlocks * kFactoryBlock;
    const auto at = [preroll](double ms) { return preroll + (int) std::lround(ms * kFactoryRate / 1000.0); };
    std::vector<norva::test::TimedMessage> messages;
    for (const TimedNote& n : notes)
    {
        messages.push_back({ at(n.ms), juce::MidiMessage::noteOn(1, n.key, (juce::uint8) n.velocity) });
        messages.push_back({ at(n.ms + n.lengthMs), juce::MidiMessage::noteOff(1, n.key) });
    }
    std::vector<float> out = norva::test::renderTimeline(*p, block, messages, preroll + samples);
    p->releaseResources();
    out.erase(out.begin(), out.begin() + 2 * preroll);
    return out;
}

// The first frame where `a` and `b` differ by more than 0.001 (a -60 dBFS step).
int firstDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (std::fabs(a[i] - b[i]) > 0.001f)
            return (int) (i / 2);
    return -1;
}

// A flam in poly mode: two grace notes 0.2 ms long take voices 0 and 1, and
// the main note 3 ms later the first voice never rendered since the start-up.
// Its onset (where the render first differs from the grace notes alone) comes
// within one engine block of the same note alone on the display voice, which
// has run all along: a voice first heard after its mute ran out starts at its
// levels, not at zero. The voice's fade used to rise from zero at the note,
// 1.5 ms late on VA Lead.
TEST(FreshVoices, AFlamsMainNoteSoundsAsSoonAsTheSameNoteAlone)
{
    norva::test::ensureMessageManager();
    struct Case
    {
        const char* sound;
        int slot;
    };
    const Case sounds[] = { { "VA Lead", 8 }, { "Analog Kick", 51 } };
    const TimedNote grace[] = { { 100.1, 36, 100, 0.2 }, { 100.35, 38, 100, 0.2 } };
    const TimedNote main = { 103.1, 48, 110, 50.0 };
    const int samples = 200 * 48;
    for (const Case& c : sounds)
        for (const int block : { 64, 512 })
        {
            const std::vector<float> flam = renderNotes(c.slot, true, block, { grace[0], grace[1], main }, samples);
            const std::vector<float> graceOnly = renderNotes(c.slot, true, block, { grace[0], grace[1] }, samples);
            const std::vector<float> alone = renderNotes(c.slot, true, block, { main }, samples);
            const int flamOnset = firstDifference(flam, graceOnly);
            const int aloneOnset = firstDifference(alone, std::vector<float>(alone.size(), 0.0f));
            std::printf("[flam] %-12s block %3d: main note heard at %.2f ms, alone at %.2f ms\n", c.sound, block,
                        flamOnset / 48.0, aloneOnset / 48.0);
            ASSERT_GE(aloneOnset, 0) << c.sound;
            ASSERT_GE(flamOnset, 0) << c.sound;
            EXPECT_LE(std::abs(flamOnset - aloneOnset), SYNTH_BLOCK_SIZE) << c.sound << ", block " << block;
        }
}
} // namespace
