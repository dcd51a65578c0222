// A tempo-synced delay plays its synced time from the first engine block after
// a patch load: the first echo of a note soon after the load comes at the time
// and pitch of the echo long after it.
#include "processor_fixture.h"
#include "support/module_harness.h"

#include "dsp/fx/delays.h"
#include "dsp/fx/pingpong.h"

#include <cmath>
#include <cstdio>
#include <vector>

using norva::test::Harness;

namespace
{
constexpr double kRate = 48000.0;
constexpr int kKey = 60;

struct Echo
{
    double hz = 0.0;  // spectral peak of the first echo, 0.265-0.315 s after the note
    int lag = 0;      // samples from the note to its first echo, by cross-correlation
};

// Loads the slot, prepares, waits `afterLoadMs`, plays a 50 ms note and
// measures its first echo from the output.
Echo firstEcho(int slot, double afterLoadMs)
{
    Harness h(false);
    h.p().loadPatch((uint64_t) slot);
    h.prepare(kRate, SYNTH_BLOCK_SIZE);
    h.runMs(afterLoadMs);
    h.send(juce::MidiMessage::noteOn(1, kKey, (uint8_t) 100), 0);
    std::vector<float> out;
    const int blocks = (int) (0.6 * kRate) / SYNTH_BLOCK_SIZE;
    for (int b = 0; b < blocks; ++b)
    {
        if (b == (int) (0.05 * kRate) / SYNTH_BLOCK_SIZE)
            h.send(juce::MidiMessage::noteOff(1, kKey), 0);
        h.run(SYNTH_BLOCK_SIZE);
        h.midi.clear();
        for (int i = 0; i < SYNTH_BLOCK_SIZE; ++i)
            out.push_back(0.5f * (h.buffer.getSample(0, i) + h.buffer.getSample(1, i)));
    }
    Echo e;
    const double expected = 440.0 * std::pow(2.0, (kKey - 69) / 12.0);
    e.hz = norva::test::spectral_peak_hz(out, (size_t) (0.265 * kRate), (size_t) (0.05 * kRate), expected, 150.0);
    // The dry note against the output 0.2-0.32 s later.
    const int dry = (int) (0.06 * kRate);
    double best = -1.0;
    for (int lag = (int) (0.2 * kRate); lag <= (int) (0.32 * kRate); ++lag)
    {
        double s = 0.0;
        for (int i = 0; i < dry; ++i)
            s += (double) out[(size_t) i] * (double) out[(size_t) (i + lag)];
        if (s > best)
        {
            best = s;
            e.lag = lag;
        }
    }
    return e;
}

TEST(SyncedEcho, FirstEchoAfterAPatchLoadIsOnTimeAndInTune)
{
    norva::test::ensureMessageManager();
    struct Sound
    {
        int slot;
        const char* name;
    };
    const Sound sounds[] = { { 66, "Up Arp" }, { 67, "Random Arp" } };
    for (const Sound& s : sounds)
    {
        SCOPED_TRACE(s.name);
        const Echo settled = firstEcho(s.slot, 8000.0);
        std::printf("[echo] %-10s settled: %.3f Hz, %d samples\n", s.name, settled.hz, settled.lag);
        ASSERT_GT(settled.hz, 0.0);
        for (double ms : { 500.0, 1000.0 })
        {
            const Echo e = firstEcho(s.slot, ms);
            const double cents = norva::test::cents_between(e.hz, settled.hz);
            std::printf("[echo] %-10s %4.0f ms after the load: %+.2f cents, %+d samples\n", s.name, ms, cents,
                        e.lag - settled.lag);
            EXPECT_LT(std::fabs(cents), 3.0) << ms << " ms after the load";
            EXPECT_LE(std::abs(e.lag - settled.lag), SYNTH_BLOCK_SIZE) << ms << " ms after the load";
        }
    }
}

struct PlayHead : juce::AudioPlayHead
{
    double bpm = 0.0, ppq = 0.0;
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm(bpm);
        info.setIsPlaying(true);
        info.setPpqPosition(ppq);
        return info;
    }
};

// The smoothed delay length, in samples, of the synced delay in effect slot 1
// of voice 0 once it has run a block; -1 before.
double syncedDelayLength(const synth_voice_t& v)
{
    if (v.fx[0] == nullptr)
        return -1.0;
    if (v.fx_types[0] == 31)
    {
        const auto* d = static_cast<const synth_dsp_fx_delay_sync*>(v.fx[0]);
        return d->line.first ? -1.0 : (double) d->line.delay;
    }
    if (v.fx_types[0] == 33)
    {
        const auto* d = static_cast<const synth_dsp_fx_pingpong_delay_sync*>(v.fx[0]);
        return d->state.first ? -1.0 : (double) d->state.delay;
    }
    return -1.0;
}

// Whatever clock runs, the delay that a patch load or a prepare builds plays
// the division's length (an eighth: 12 ticks) from its first block on, within
// the one block by which successive measurements of a division differ.
TEST(SyncedEcho, DelayHoldsTheSyncedTimeFromItsFirstBlock)
{
    norva::test::ensureMessageManager();
    enum Clock
    {
        internal,
        host,
        midi
    };
    struct Case
    {
        const char* what;
        Clock clock;
        double bpm;
        int slot;
        double blocks; // the division's length in engine blocks
    };
    const Case cases[] = {
        { "internal clock, 120 BPM, Up Arp", internal, 120.0, 66, 250.0 },
        { "internal clock, 120 BPM, Random Arp", internal, 120.0, 67, 250.0 },
        { "internal clock, 130 BPM", internal, 130.0, 66, 12.0 * 60000.0 / (130.0 * 24.0) },
        { "internal clock, 25 BPM: longer than a second", internal, 25.0, 67, 1000.0 },
        { "host playing, 90 BPM", host, 90.0, 66, 12.0 * 60000.0 / (90.0 * 24.0) },
        { "MIDI clock, 100 BPM", midi, 100.0, 67, 300.0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Harness h(false);
        PlayHead head;
        if (c.clock == host)
        {
            head.bpm = c.bpm;
            h.p().setPlayHead(&head);
        }
        if (c.clock == internal)
            h.withDocument([&](synth_document_t& d) { d.internalClockTempo = (uint16_t) c.bpm; });
        h.prepare(kRate, SYNTH_BLOCK_SIZE);
        int block = 0;
        // One engine block with the clock running: the host's position moves
        // on, a MIDI clock byte comes every tick (25 ms at 100 BPM).
        auto step = [&] {
            if (c.clock == midi && block % 25 == 0)
                h.send(juce::MidiMessage::midiClock(), 0);
            h.run(SYNTH_BLOCK_SIZE);
            head.ppq += c.bpm / 60000.0;
            ++block;
        };
        auto holds = [&](int blocks, const char* when) {
            int checked = 0;
            double worst = 0.0;
            for (int b = 0; b < blocks; ++b)
            {
                step();
                const double d = syncedDelayLength(h.p().engine.voices[0]);
                if (d < 0.0)
                    continue;
                ++checked;
                worst = std::max(worst, std::fabs(d - c.blocks * SYNTH_BLOCK_SIZE));
            }
            EXPECT_GT(checked, blocks - 100) << when;
            EXPECT_LE(worst, (double) SYNTH_BLOCK_SIZE) << when;
        };
        for (int b = 0; b < 1000; ++b)
            step(); // the default patch, as the clock runs
        h.p().loadPatch((uint64_t) c.slot);
        holds(3000, "after the load");
        h.prepare(kRate, SYNTH_BLOCK_SIZE);
        holds(1500, "after prepare");
        h.p().setPlayHead(nullptr);
    }
}
} // namespace
