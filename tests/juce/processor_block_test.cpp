// Block processing and the engine block, with a stand-in voice render: engine
// block pacing at several device rates, sample exactness at 48 kHz, the
// start-up mute and fade-in, MIDI timing, patch changes, polyphony and mode
// changes, the silence release, the feedback snapshot, host tempo and
// transport, the output stage (DC blocker and clipper) and converter failure.
#include "processor_fixture.h"

#include "processor/output_stage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using norva::test::Harness;
using norva::test::TestRender;

namespace
{
struct Broadcasts : juce::ChangeListener
{
    explicit Broadcasts(NorvaProcessor& proc) : p(proc)
    {
        for (auto* b : all())
            b->addChangeListener(this);
    }
    ~Broadcasts() override
    {
        for (auto* b : all())
            b->removeChangeListener(this);
    }
    std::vector<juce::ChangeBroadcaster*> all()
    {
        return { &p.patchReplacedBroadcaster, &p.bankChangedBroadcaster, &p.polyModeBroadcaster,
                 &p.tuningBroadcaster,        &p.tempoBroadcaster,       &p.documentBroadcaster };
    }
    void changeListenerCallback(juce::ChangeBroadcaster* b) override
    {
        if (b == &p.patchReplacedBroadcaster) ++patchReplaced;
        if (b == &p.bankChangedBroadcaster) ++bankChanged;
        if (b == &p.polyModeBroadcaster) ++polyMode;
        if (b == &p.tuningBroadcaster) ++tuning;
        if (b == &p.tempoBroadcaster) ++tempo;
        if (b == &p.documentBroadcaster) ++document;
    }
    // What the message thread's timer would deliver now.
    void collect()
    {
        p.deliverPendingNotifications();
        for (auto* b : all())
            b->dispatchPendingMessages();
    }
    NorvaProcessor& p;
    int patchReplaced = 0, bankChanged = 0, polyMode = 0, tuning = 0, tempo = 0, document = 0;
};

struct TestPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> position;
    juce::Optional<PositionInfo> getPosition() const override { return position; }
    void set(juce::Optional<double> bpm, bool playing, double ppq = 0.0)
    {
        PositionInfo info;
        info.setBpm(bpm);
        info.setIsPlaying(playing);
        info.setPpqPosition(ppq);
        position = info;
    }
};

int callsInEngineBlock(const TestRender& r, uint64_t engineBlock)
{
    int n = 0;
    for (int i = 0; i < r.callCount; ++i)
        n += r.calls[i].engineBlock == engineBlock;
    return n;
}
} // namespace

TEST(ProcessorBlock, At48kEngineBlocksPassThroughSampleExact)
{
    Harness h;
    h.render->output = TestRender::ramp;
    h.prepare(48000.0, 512);
    std::vector<float> out;
    for (int b = 0; b < 100; ++b)
    {
        const uint64_t before = h.p().engineBlocksRun;
        h.run(512, 0.125f);
        const uint64_t ran = h.p().engineBlocksRun - before;
        EXPECT_TRUE(ran == 10 || ran == 11) << "block " << b << " ran " << ran;
        for (int i = 0; i < 512; ++i)
            out.push_back(h.buffer.getSample(0, i));
        EXPECT_EQ((h.samplesRun + 47) / 48, h.p().engineBlocksRun);
    }
    // After the fade-in the output is the engine's output, frame for frame:
    // the first engine block resets the voices and renders nothing.
    for (size_t s = 24000; s < out.size(); ++s)
        ASSERT_EQ((float) ((s - 48) % 997) / 997.0f, out[s]) << "sample " << s;
    // The device input reaches the engine once 48 frames are buffered.
    EXPECT_EQ(0.125f, h.render->calls[h.render->callCount - 1].inLeft0);
    EXPECT_EQ(0, h.p().getLatencySamples());
}

TEST(ProcessorBlock, At441And96kFrameCountsFollowTheRate)
{
    for (const double rate : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE(rate);
        Harness h;
        h.render->output = TestRender::constant;
        h.render->level = 0.5f;
        h.prepare(rate, 512);
        h.runMs(1000);
        // One engine block per 48 engine frames: 1000 per second of device time.
        EXPECT_NEAR(1000.0, (double) h.p().engineBlocksRun, 2.0);
        const auto& out = h.p().resamplers->output;
        EXPECT_TRUE(out.converting);
        // Frames per engine block: rate / 1000, rounded either way.
        const double perBlock = rate / 1000.0;
        EXPECT_GE((double) h.p().resamplers->available, std::floor(perBlock) - 1);
        EXPECT_LE((double) h.p().resamplers->available, std::ceil(perBlock) + 1);
        // DC passes the converter; the converter's latency is not reported.
        EXPECT_NEAR(0.5f, h.buffer.getSample(0, 511), 2e-3f);
        EXPECT_NEAR(0.5f, h.buffer.getSample(1, 200), 2e-3f);
        EXPECT_EQ(0, h.p().getLatencySamples());
        // The input converter feeds the engine 48 kHz frames.
        EXPECT_LT(synth_fifo_used(&h.p().resamplers->fifoLeft), 48u + (uint64_t) (512 * 48000.0 / rate) + 1);
    }
}

TEST(ProcessorBlock, SilentFor250msThenSquaredFadeIn)
{
    Harness h;
    h.render->output = TestRender::constant;
    h.render->level = 1.0f;
    h.prepare(48000.0, 480);
    float previousTarget = 0.0f;
    for (int b = 1; b <= 60; ++b)
    {
        h.run(480);
        const double t = b * 10.0;
        if (t <= 250.0)
        {
            EXPECT_EQ(0.0f, h.buffer.getMagnitude(0, 480)) << t;
            continue;
        }
        if (t < 500.0)
        {
            const float root = (float) ((t - 250.0) * 0.004);
            const float target = root * root;
            EXPECT_NEAR(target, h.buffer.getSample(0, 479), 4e-5f) << t;
            EXPECT_NEAR(previousTarget + (target - previousTarget) / 480.0f, h.buffer.getSample(0, 0), 1e-6f) << t;
            EXPECT_EQ(h.buffer.getSample(0, 100), h.buffer.getSample(1, 100));
            previousTarget = target;
            continue;
        }
        EXPECT_EQ(1.0f, h.buffer.getSample(0, 0)) << t;
        EXPECT_EQ(1.0f, h.buffer.getSample(1, 479)) << t;
    }
}

TEST(ProcessorBlock, MidiTimeStampsLandInTheEngineBlockThatCoversThem)
{
    Harness h;
    h.render->output = TestRender::whileHeld;
    h.prepare(48000.0, 512);
    h.runMs(300);
    const uint64_t start = h.samplesRun;
    const double msBefore = h.p().msClock;
    h.runWith(juce::MidiMessage::noteOn(1, 60, (uint8_t) 100), 300, 512);
    int first = -1;
    for (int i = 0; i < h.render->callCount; ++i)
        if (h.render->calls[i].heldCount > 0)
        {
            first = i;
            break;
        }
    ASSERT_GE(first, 0);
    EXPECT_EQ((start + 300) / 48, h.render->calls[first].engineBlock - 1);
    EXPECT_EQ((uint32_t) (300 * 1000.0 / 48000.0 + msBefore), h.p().engine.voice_note_on_times[0]);
    EXPECT_TRUE(h.midi.isEmpty()) << "the host receives no MIDI";

    // A device block in which no engine block runs delivers nothing; its
    // events arrive at the next block's start, each at its own instant.
    h.runMs(500);
    h.run(48 - (int) (h.samplesRun % 48)); // the output position is at a block boundary
    h.run(40);
    h.runWith(juce::MidiMessage::noteOff(1, 60), 2, 5);
    EXPECT_EQ(1, h.p().engine.voice_inputs[0].held_count);
    EXPECT_FALSE(h.p().carryOverMidi.isEmpty());
    const double nextStart = h.p().msClock;
    h.run(48);
    EXPECT_EQ(0, h.p().engine.voice_inputs[0].held_count);
    EXPECT_TRUE(h.p().carryOverMidi.isEmpty());
    (void) nextStart;

    // An empty block runs nothing and keeps its events for the next block.
    const uint64_t blocks = h.p().engineBlocksRun;
    h.runWith(juce::MidiMessage::noteOn(1, 64, (uint8_t) 90), 0, 0);
    EXPECT_EQ(blocks, h.p().engineBlocksRun);
    EXPECT_EQ(0, h.p().engine.voice_inputs[0].held_count);
    h.run(48);
    EXPECT_EQ(1, h.p().engine.voice_inputs[0].held_count);
}

// A device block that reaches no engine block keeps its MIDI for the next
// block: a burst of any size, every message, in order, at its position (the
// processor appends them without MidiBuffer's search from the start, which
// made a burst cost its square).
TEST(ProcessorBlock, ABurstKeptForTheNextBlockKeepsEveryMessageInOrder)
{
    Harness h;
    h.prepare(48000.0, 512);
    h.runMs(600);
    const synth_resampler_pair_t& rs = h.p().resamplers[0];
    while (rs.available < rs.read + 16)
        h.run(1); // the next 16 samples need no engine block
    struct Sent
    {
        std::vector<uint8_t> bytes;
        int position;
    };
    std::vector<Sent> sent;
    for (int i = 0; i < 3000; ++i)
    {
        const int position = i * 16 / 3000;
        std::vector<uint8_t> m;
        if (i % 500 == 7)
            m = { 0xF0, 0x7D, (uint8_t) (i & 0x7F), 0x01, 0xF7 }; // a SysEx among them
        else if (i % 3 == 0)
            m = { (uint8_t) (0xD0 | (i % 16)), (uint8_t) (i & 0x7F) };
        else
            m = { (uint8_t) (0xB0 | (i % 16)), (uint8_t) (1 + i % 100), (uint8_t) (i & 0x7F) };
        h.midi.addEvent(m.data(), (int) m.size(), position);
        sent.push_back({ m, position });
    }
    const uint64_t blocks = h.p().engineBlocksRun;
    h.run(16);
    ASSERT_EQ(blocks, h.p().engineBlocksRun);
    std::vector<Sent> kept;
    for (const auto m : h.p().carryOverMidi)
        kept.push_back({ std::vector<uint8_t>(m.data, m.data + m.numBytes), m.samplePosition });
    ASSERT_EQ(kept.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i)
    {
        EXPECT_EQ(kept[i].bytes, sent[i].bytes) << i;
        EXPECT_EQ(kept[i].position, sent[i].position) << i;
    }
    h.run(512);
    EXPECT_TRUE(h.p().carryOverMidi.isEmpty());
}

TEST(ProcessorBlock, ProgramChangeFadesSwapsAndRebuilds)
{
    Harness h;
    Broadcasts heard(h.p());
    h.render->fadeBlocks = 3;
    h.prepare(48000.0, 48);
    h.withDocument([](synth_document_t& d) { d.bank[5].bytes[100] = 77; });
    h.runMs(50);
    ASSERT_EQ(1u, h.p().patchSwapsDone);

    h.runWith(juce::MidiMessage::programChange(1, 5), 0, 48);
    EXPECT_EQ(5u, h.p().document.bankIndex);
    EXPECT_EQ(77, h.p().document.currentPatch.bytes[100]);
    EXPECT_EQ(1u, h.p().undoRing.count);
    EXPECT_TRUE(h.p().isPatchChangePending());
    heard.collect();
    EXPECT_EQ(1, heard.patchReplaced);

    // While pending the live image stays frozen, even against edits.
    h.withDocument([](synth_document_t& d) { d.currentPatch.bytes[101] = 55; });
    h.run(48);
    h.run(48);
    EXPECT_NE(77, h.p().engine.live_patch[100]);
    EXPECT_TRUE(h.render->calls[h.render->callCount - 1].fading);
    EXPECT_EQ(1u, h.p().patchSwapsDone);
    h.run(48); // the fourth fading call reports faded: swap
    EXPECT_EQ(2u, h.p().patchSwapsDone);
    EXPECT_FALSE(h.p().isPatchChangePending());
    EXPECT_EQ(77, h.p().engine.live_patch[100]);
    EXPECT_EQ(55, h.p().engine.live_patch[101]);
    EXPECT_EQ(1, h.p().engine.voice_active[0]);
    EXPECT_EQ(0.5f, h.p().engine.soft_clip_envelope);

    // The same program again loads it again, with its own undo step.
    h.run(48);
    h.runWith(juce::MidiMessage::programChange(1, 5), 0, 48);
    EXPECT_EQ(2u, h.p().undoRing.count);
    EXPECT_NE(55, h.p().document.currentPatch.bytes[101]) << "the stored slot replaces the edit";
    EXPECT_TRUE(h.p().isPatchChangePending());

    // Edits without a patch change reach the live image at the next engine block.
    h.runMs(10);
    h.withDocument([](synth_document_t& d) { d.currentPatch.bytes[102] = 33; });
    h.run(48);
    EXPECT_EQ(33, h.p().engine.live_patch[102]);
}

TEST(ProcessorBlock, PolyphonyChangeResetsAtOnce)
{
    Harness h;
    h.prepare(48000.0, 48);
    h.runMs(20);
    const uint64_t swaps = h.p().patchSwapsDone;
    h.withDocument([](synth_document_t& d) { d.polyphony = 8; });
    h.run(48);
    EXPECT_EQ(swaps + 1, h.p().patchSwapsDone);
    EXPECT_EQ(0, callsInEngineBlock(*h.render, h.p().engineBlocksRun)) << "the block that sees it renders nothing";
    EXPECT_EQ(8u, h.p().engine.polyphony_in_use);
    h.run(48);
    EXPECT_EQ(1, callsInEngineBlock(*h.render, h.p().engineBlocksRun));
}

TEST(ProcessorBlock, MidiModeMessageOverridesTheDocumentWithoutAnUndoStep)
{
    Harness h;
    Broadcasts heard(h.p());
    h.prepare(48000.0, 48);
    h.runMs(20);
    ASSERT_EQ(SYNTH_POLY_MODE_MONO, h.p().engine.midi_mode);
    const uint64_t swaps = h.p().patchSwapsDone;
    h.runWith(juce::MidiMessage::controllerEvent(1, 127, 0), 0, 48); // poly on
    EXPECT_EQ(SYNTH_POLY_MODE_POLY, h.p().midiSelectedMode.load());
    h.run(48);
    EXPECT_EQ(SYNTH_POLY_MODE_POLY, h.p().engine.midi_mode);
    EXPECT_EQ(0, h.p().document.polyMode);
    EXPECT_EQ(0u, h.p().undoRing.count);
    EXPECT_GT(h.p().patchSwapsDone, swaps) << "a mode change fades and rebuilds";
    heard.collect();
    EXPECT_EQ(1, heard.polyMode);
}

TEST(ProcessorBlock, SilentReleasedVoiceIsFreedAfterMoreThan200ms)
{
    Harness h;
    h.render->output = TestRender::whileHeld;
    h.withDocument([](synth_document_t& d) { d.polyMode = 1; });
    h.prepare(48000.0, 48);
    h.runMs(20);
    h.runWith(juce::MidiMessage::noteOn(1, 60, (uint8_t) 100), 0, 48);
    h.runMs(30);
    int v = 0;
    while (v < SYNTH_VOICE_COUNT && h.p().engine.voice_notes[v] != 60)
        ++v;
    ASSERT_LT(v, SYNTH_VOICE_COUNT);
    ASSERT_EQ(1, h.p().engine.voice_active[v]);
    ASSERT_EQ(1, h.p().engine.voice_sounding[v]);
    const uint32_t lastLoud = h.p().engine.last_loud_times[v];
    h.runWith(juce::MidiMessage::noteOff(1, 60), 0, 48);
    int freedAfter = -1;
    for (int ms = 0; ms < 400 && freedAfter < 0; ++ms)
    {
        h.run(48);
        if (h.p().engine.voice_active[v] == 0)
            freedAfter = (int) (h.render->calls[h.render->callCount - 1].blockCounter - lastLoud);
    }
    EXPECT_EQ(201, freedAfter);

    // Held keys and a latched arpeggiator keep a silent voice.
    for (const bool latch : { false, true })
    {
        Harness k;
        k.render->output = TestRender::silent;
        k.withDocument([&](synth_document_t& d) {
            d.polyMode = 1;
            if (latch)
                d.currentPatch.bytes[METAPATCH_GENERAL_ARP * 16 + 7] = 2;
        });
        k.prepare(48000.0, 48);
        k.runMs(20);
        k.runWith(juce::MidiMessage::noteOn(1, 60, (uint8_t) 100), 0, 48);
        if (latch)
            k.runWith(juce::MidiMessage::noteOff(1, 60), 0, 48);
        k.runMs(400);
        int kv = 0;
        while (kv < SYNTH_VOICE_COUNT && k.p().engine.voice_inputs[kv].latched_count + k.p().engine.voice_inputs[kv].held_count == 0
               && k.p().engine.voice_notes[kv] != 60)
            ++kv;
        ASSERT_LT(kv, SYNTH_VOICE_COUNT);
        EXPECT_EQ(1, k.p().engine.voice_active[kv]) << (latch ? "latched" : "held");
        EXPECT_EQ(0, k.p().engine.voice_sounding[kv]);
        if (!latch && kv != 0)
        {
            EXPECT_EQ(0, k.p().engine.voice_active[0]) << "the idle silent voice is released";
        }
    }
}

TEST(ProcessorBlock, FeedbackSnapshotFollowsTheMonitoredVoice)
{
    static_assert(sizeof(synth_feedback_t) == 440);
    Harness h;
    h.withDocument([](synth_document_t& d) { d.polyMode = 1; });
    h.prepare(48000.0, 48);
    h.runMs(20);

    synth_feedback_frame_t frame;
    h.p().readFeedbackSnapshot(frame);
    // With no note held in poly mode voice 0 is rendered for display.
    EXPECT_EQ(1.0f, frame.snapshot.sources[SYNTH_SOURCE_CONSTANT]);
    EXPECT_EQ(0.0f, frame.snapshot.sources[SYNTH_SOURCE_RANDOM]);
    ASSERT_EQ(frame.signalLevels, frame.snapshot.signalLevels);
    ASSERT_EQ(frame.mappingLevels, frame.snapshot.mappingLevels);
    EXPECT_EQ(0.25f, frame.snapshot.signalLevels[0]);
    EXPECT_EQ(0.75f, frame.snapshot.mappingLevels[31]);
    EXPECT_EQ(h.render->calls[h.render->callCount - 1].blockCounter, frame.snapshot.renderTime);

    // Two notes: voice 1 has the latest note-on and is monitored; voice 0 renders detached.
    h.render->output = TestRender::whileHeld;
    h.send(juce::MidiMessage::noteOn(1, 60, (uint8_t) 100), 0);
    h.send(juce::MidiMessage::noteOn(1, 64, (uint8_t) 100), 0);
    h.run(48);
    h.run(48);
    const int monitored = (int) h.p().engine.monitored_voice;
    EXPECT_EQ(64, h.p().engine.voice_notes[monitored]);
    const int last = h.render->callCount;
    int attached = 0, detached = 0;
    for (int i = last - 6; i < last; ++i)
    {
        const auto& c = h.render->calls[i];
        if (c.engineBlock != h.p().engineBlocksRun)
            continue;
        if (c.voice == monitored)
            attached += c.levelsAttached;
        else
            detached += !c.levelsAttached;
    }
    EXPECT_EQ(1, attached);
    EXPECT_GE(detached, 1);
    h.p().readFeedbackSnapshot(frame);
    EXPECT_EQ((float) monitored, frame.snapshot.sources[SYNTH_SOURCE_RANDOM]);
    EXPECT_EQ(0.25f + (float) monitored, frame.snapshot.signalLevels[0]);
    for (int v = 0; v < SYNTH_VOICE_COUNT; ++v)
    {
        EXPECT_EQ(nullptr, h.p().engine.voices[v].signal_levels);
        EXPECT_EQ(nullptr, h.p().engine.voices[v].mapping_levels);
    }

    // A patch swap clears the level arrays.
    h.withDocument([](synth_document_t& d) { d.polyphony = 4; });
    h.run(48);
    h.p().readFeedbackSnapshot(frame);
    EXPECT_EQ(0.0f, frame.snapshot.signalLevels[0]);
    EXPECT_EQ(0.0f, frame.snapshot.mappingLevels[31]);
}

TEST(ProcessorBlock, HostTempoIsTakenOnlyWhenUsable)
{
    Harness h;
    Broadcasts heard(h.p());
    TestPlayHead head;
    h.p().setPlayHead(&head);
    h.prepare(48000.0, 48);

    struct Case
    {
        const char* what;
        juce::Optional<double> bpm;
        bool playing;
        uint8_t clock;
        bool available;
        uint32_t tempo;
    };
    const Case cases[] = {
        { "JUCE 7 standalone: no tempo", juce::nullopt, false, 1, false, 120 },
        { "host tempo", 133.7, false, 1, true, 133 },
        { "host playing", 90.0, true, 3, true, 90 },
        { "1024 BPM is clamped", 1024.0, false, 1, true, 500 },
        { "2048 BPM is clamped", 2048.0, false, 1, true, 500 },
        { "very slow", 3.0, false, 1, true, 5 },
        { "NaN is ignored", std::nan(""), false, 1, false, 120 },
        { "infinity is ignored", INFINITY, false, 1, false, 120 },
        { "zero keeps the internal tempo", 0.0, false, 1, true, 120 },
    };
    for (const auto& c : cases)
    {
        head.set(c.bpm, c.playing, 8.0);
        h.run(48);
        h.run(48); // the engine takes the tempo word one block later
        EXPECT_EQ(c.clock, h.p().clockSource.load()) << c.what;
        EXPECT_EQ(c.available, h.p().hostPositionAvailable.load()) << c.what;
        EXPECT_EQ(c.tempo, h.p().tempoWord.load()) << c.what;
        EXPECT_EQ(600000000u / (c.tempo * 24u), h.p().engine.tick_period) << c.what;
    }
    heard.collect();
    EXPECT_EQ(1, heard.tempo);

    // The host playing sets the clock position from its position in quarter notes.
    head.set(120.0, true, 2.0);
    h.run(48);
    h.run(48);
    EXPECT_EQ(1, h.p().engine.host_clock);

    // Forced internal clock: the document's tempo while the host plays.
    h.withDocument([](synth_document_t& d) {
        d.forceInternalClock = 1;
        d.internalClockTempo = 77;
    });
    head.set(150.0, true);
    h.run(48);
    EXPECT_EQ(1, h.p().clockSource.load());
    EXPECT_EQ(77u, h.p().tempoWord.load());
    h.p().setPlayHead(nullptr);
}

TEST(ProcessorBlock, TransportStopClearsKeysOnce)
{
    Harness h;
    TestPlayHead head;
    h.p().setPlayHead(&head);
    h.prepare(48000.0, 48);
    head.set(120.0, true);
    h.runMs(20);
    h.p().keyboardState.noteOn(1, 62, 1.0f);
    h.runWith(juce::MidiMessage::noteOn(1, 60, (uint8_t) 100), 0, 48);
    EXPECT_TRUE(h.p().keyboardState.isNoteOn(1, 62));
    EXPECT_EQ(2, h.p().engine.voice_inputs[0].held_count);
    head.set(120.0, false);
    h.run(48);
    EXPECT_EQ(0, h.p().engine.voice_inputs[0].held_count);
    EXPECT_FALSE(h.p().keyboardState.isNoteOn(1, 62));
    // Stopped stays stopped: a new key is kept.
    h.runWith(juce::MidiMessage::noteOn(1, 65, (uint8_t) 100), 0, 48);
    h.run(48);
    EXPECT_EQ(1, h.p().engine.voice_inputs[0].held_count);
    h.p().setPlayHead(nullptr);
}

TEST(ProcessorBlock, OutputClipperIsTheSharedSoftClip)
{
    float env = 0.5f;
    float l[3] = { 1.0f, 0.0f, 10.0f }, r[3] = { 1.0f, 0.0f, -10.0f };
    synth_output_soft_clip(&env, l, r, 1);
    EXPECT_NEAR(0.67497f, l[0], 1e-5f);
    EXPECT_EQ(l[0], r[0]);
    env = 0.5f;
    synth_output_soft_clip(&env, l + 1, r + 1, 1);
    EXPECT_EQ(0.0f, l[1]);
    // Far beyond 3 the shared clipper gives the sign, not the rational formula's 1.2.
    env = 0.5f;
    synth_output_soft_clip(&env, l + 2, r + 2, 1);
    EXPECT_EQ(1.0f, l[2]);
    EXPECT_EQ(-1.0f, r[2]);

    // The processor's output stage: the DC blocker, then the clipper, on the
    // mix it leaves alone without the stage. The start-up fade-in comes after
    // the stage, so the two agree once what it left in the stage's memory has
    // died away (the blocker's within a tenth of a second).
    std::vector<float> mix, staged;
    for (uint8_t standalone : { 0, 1 })
    {
        Harness h;
        h.render->output = TestRender::ramp;
        h.prepare(48000.0, 480);
        h.p().engine.standalone = standalone;
        for (int b = 0; b < 200; ++b)
        {
            h.run(480);
            const float* x = h.buffer.getReadPointer(0);
            (standalone ? staged : mix).insert((standalone ? staged : mix).end(), x, x + 480);
        }
    }
    ASSERT_EQ(mix.size(), staged.size());
    synth_output_dc_blocker_t dc[2];
    env = 0.5f;
    for (size_t i = 0; i < mix.size(); ++i)
    {
        float left = mix[i], right = mix[i];
        synth_output_block_dc(&dc[0], &left, 1);
        synth_output_block_dc(&dc[1], &right, 1);
        synth_output_soft_clip(&env, &left, &right, 1);
        if (i >= 72000)
        {
            ASSERT_NEAR(left, staged[i], 1e-5f) << i;
        }
    }
}

// The outputs' DC blocker is the AC coupling of a hardware output: it takes
// out an offset, passes the audible range and lets its tail end at exact 0.
TEST(ProcessorBlock, OutputDcBlockerTakesOutTheOffsetAndPassesTheAudibleRange)
{
    struct Case
    {
        double hz;          // 0: a constant
        double least, most; // the steady gain after a second
    };
    const Case cases[] = {
        { 0.0, 0.0, 1e-3 }, { 10.0, 0.69, 0.73 }, { 30.0, 0.94, 0.96 }, { 100.0, 0.994, 1.001 }, { 1000.0, 0.9999, 1.001 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.hz);
        synth_output_dc_blocker_t dc;
        std::vector<float> x(96000);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = (float) (0.5 + 0.5 * std::sin(2.0 * 3.14159265358979323846 * c.hz * (double) i / 48000.0 + 0.5));
        for (size_t i = 0; i < x.size(); i += SYNTH_BLOCK_SIZE)
            synth_output_block_dc(&dc, x.data() + i, SYNTH_BLOCK_SIZE);
        // The second second: its mean and its peak against the input's 0.5.
        double mean = 0.0, peak = 0.0;
        for (size_t i = 48000; i < x.size(); ++i)
            mean += x[i];
        mean /= 48000.0;
        for (size_t i = 48000; i < x.size(); ++i)
            peak = std::max(peak, std::fabs(x[i] - mean));
        EXPECT_LT(std::fabs(mean), 1e-3);
        if (c.hz > 0.0)
        {
            EXPECT_GE(peak / 0.5, c.least);
            EXPECT_LE(peak / 0.5, c.most);
        }
        else
        {
            EXPECT_LE(peak, c.most);
        }
        // Silence after it: the tail falls to exact 0 within a second.
        std::vector<float> quiet(48000, 0.0f);
        for (size_t i = 0; i < quiet.size(); i += SYNTH_BLOCK_SIZE)
            synth_output_block_dc(&dc, quiet.data() + i, SYNTH_BLOCK_SIZE);
        EXPECT_EQ(quiet.back(), 0.0f);
        EXPECT_EQ(dc.y1, 0.0f);
    }
}

// The program runs both channels' blockers side by side; each channel must
// come out as its own blocker gives it, bit for bit, the quiet tail's end at
// exact 0 included (a signal, then silence; a block of every odd length).
TEST(ProcessorBlock, OutputDcBlockerOfBothChannelsIsEachChannelsOwn)
{
    std::vector<float> left(48000), right(48000);
    uint32_t seed = 74;
    for (size_t i = 0; i < left.size(); ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        const bool quiet = i >= 24000;
        left[i] = quiet ? 0.0f : (float) (seed >> 8) / 16777216.0f - 0.3f;
        right[i] = quiet ? 0.0f : 0.25f * std::sin((float) i * 0.001f);
    }
    std::vector<float> l1 = left, r1 = right, l2 = left, r2 = right;
    synth_output_dc_blocker_t mono[2], stereo[2];
    size_t at = 0;
    for (int count = 1; at < left.size(); count = count % 97 + 2)
    {
        const int n = (int) std::min<size_t>((size_t) count, left.size() - at);
        synth_output_block_dc(&mono[0], l1.data() + at, n);
        synth_output_block_dc(&mono[1], r1.data() + at, n);
        synth_output_block_dc_stereo(stereo, l2.data() + at, r2.data() + at, n);
        at += (size_t) n;
        ASSERT_EQ(std::memcmp(&mono[0], &stereo[0], sizeof mono[0]), 0) << at;
        ASSERT_EQ(std::memcmp(&mono[1], &stereo[1], sizeof mono[1]), 0) << at;
    }
    EXPECT_EQ(std::memcmp(l1.data(), l2.data(), l1.size() * sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(r1.data(), r2.data(), r1.size() * sizeof(float)), 0);
    EXPECT_EQ(stereo[0].y1, 0.0f);
    EXPECT_EQ(stereo[1].y1, 0.0f);
}

TEST(ProcessorBlock, UnusableConverterGivesSilenceAtNormalCost)
{
    Harness h;
    h.render->output = TestRender::constant;
    h.render->level = 1.0f;
    h.prepare(20000000.0, 512); // ratios beyond 256: the converters reject them
    EXPECT_TRUE(h.p().resamplers->output.failed);
    EXPECT_TRUE(h.p().resamplers->input.failed);
    for (int b = 0; b < 48; ++b)
    {
        h.run(512);
        EXPECT_EQ(0.0f, h.buffer.getMagnitude(0, 512));
    }
    // 256 output frames per engine frame at most: 48 x 256 frames per engine block.
    EXPECT_LE(h.p().engineBlocksRun, (uint64_t) (48 * 512) / (48 * 256) + 1);
    EXPECT_GE(h.p().engineBlocksRun, 1u);
}

TEST(ProcessorBlock, MonoOutputGetsTheLeftSignalAndMissingInputsReadSilence)
{
    Harness h;
    h.render->output = TestRender::constant;
    h.render->level = 0.5f;
    juce::AudioProcessor::BusesLayout layout;
    layout.outputBuses.add(juce::AudioChannelSet::mono());
    layout.inputBuses.add(juce::AudioChannelSet::disabled());
    ASSERT_TRUE(h.p().setBusesLayout(layout));
    h.prepare(48000.0, 480);
    h.buffer.setSize(1, 480);
    for (int b = 0; b < 60; ++b)
    {
        juce::FloatVectorOperations::fill(h.buffer.getWritePointer(0), 0.9f, 480); // not an input
        h.p().processBlock(h.buffer, h.midi);
    }
    EXPECT_EQ(0.5f, h.buffer.getSample(0, 0));
    EXPECT_EQ(0.5f, h.buffer.getSample(0, 479));
    EXPECT_EQ(0.0f, h.render->calls[h.render->callCount - 1].inLeft0) << "a disabled input reads silence";
}

TEST(ProcessorBlock, PatchChangeBuildsTheSoundingVoiceAtOnceAndTheOthersBeforeTheyRender)
{
    // Building a voice clears its modules' memory; building all of them in the
    // swap block took longer than a short device block. Voice 0 is built at
    // once, a voice that starts to sound is built before it renders, and the
    // rest a couple per block.
    constexpr int kDelayType = 30, kFxTypeByte = 188;
    Harness h;
    h.withDocument([](synth_document_t& d) {
        d.polyMode = 1;
        d.polyphony = 16;
        d.currentPatch.bytes[kFxTypeByte] = kDelayType;
    });
    h.prepare(48000.0, 48);
    auto built = [&](int v) { return h.p().engine.voices[v].fx_types[0] == kDelayType; };
    h.run(48); // the first engine block resets and builds
    ASSERT_EQ(1u, h.p().patchSwapsDone);
    EXPECT_TRUE(built(0));
    for (int v = 1; v < 16; ++v)
        EXPECT_FALSE(built(v)) << v;

    h.run(48); // the display voice, then two more
    int count = 0;
    for (int v = 0; v < 16; ++v)
        count += built(v) ? 1 : 0;
    EXPECT_EQ(4, count);

    // A chord: every voice it takes is built before its first render.
    for (int k = 0; k < 6; ++k)
        h.send(juce::MidiMessage::noteOn(1, 60 + k, (uint8_t) 100));
    h.run(48);
    h.run(48);
    int sounding = 0;
    for (int v = 0; v < 16; ++v)
        if (h.p().engine.voice_active[v])
        {
            ++sounding;
            EXPECT_TRUE(built(v)) << v;
        }
    EXPECT_GE(sounding, 6);
    for (int b = 0; b < 8; ++b)
        h.run(48);
    for (int v = 0; v < 16; ++v)
        EXPECT_TRUE(built(v)) << v;
}
