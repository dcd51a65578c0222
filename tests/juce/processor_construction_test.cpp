// Construction: default document, engine state, scratch pool, buses, host
// parameter order; prepare, release and the bus layout answers.
#include "processor_fixture.h"

#include "patch/default_patch.h"

using norva::test::Harness;

TEST(ProcessorConstruction, DefaultDocumentAndEmptyUndoRing)
{
    Harness h;
    const synth_document_t& d = h.p().document;
    for (const auto& t : d.tunings)
    {
        EXPECT_EQ(0, std::memcmp(t.note, synth_tuning_default_table.note, sizeof t.note));
        EXPECT_EQ(0, std::memcmp(t.fraction, synth_tuning_default_table.fraction, sizeof t.fraction));
        EXPECT_EQ(0, t.name[0]);
    }
    EXPECT_EQ(0u, d.bankIndex);
    EXPECT_EQ(0, std::memcmp(&d.currentPatch, &d.bank[0], sizeof d.currentPatch));
    EXPECT_EQ(0, d.polyMode);
    EXPECT_EQ(16, d.polyphony);
    EXPECT_EQ(160, d.masterVolume);
    EXPECT_EQ(120, d.internalClockTempo);
    EXPECT_EQ(0, std::memcmp(&d.midiMapping, &synth_midi_mapping_default, sizeof d.midiMapping));

    EXPECT_EQ(0u, h.p().undoRing.count);
    EXPECT_EQ(0u, h.p().undoRing.redoLimit);
    const auto before = h.p().copyCurrentPatch();
    h.p().undo();
    h.p().redo();
    EXPECT_EQ(0u, h.p().undoRing.count);
    EXPECT_EQ(0, std::memcmp(&before, &h.p().document.currentPatch, sizeof before));
    EXPECT_EQ(h.p().getProgramName(0), h.p().getCurrentPatchName());
    EXPECT_EQ(SYNTH_BANK_SIZE, h.p().getNumPrograms());
}

TEST(ProcessorConstruction, EngineStartsAsSpecifiedAndFirstBlockRebuildsEveryVoice)
{
    Harness h;
    const synth_engine_t& e = h.p().engine;
    EXPECT_EQ(SYNTH_POLY_MODE_POLY, e.midi_mode);
    EXPECT_EQ(1.0f, e.midi_volume);
    EXPECT_EQ(127, e.sysex_device_id);
    EXPECT_EQ(120u, e.tempo_word);
    EXPECT_EQ(16u, e.polyphony);
    EXPECT_EQ(SYNTH_MONITOR_NONE, e.monitor_point);
    EXPECT_EQ(0u, e.polyphony_in_use);
    EXPECT_EQ(SYNTH_POLY_MODE_NONE, e.last_applied_mode);
    EXPECT_EQ(208333u, e.tick_period);
    EXPECT_EQ(-1.0, e.previous_clock_time);
    EXPECT_EQ(1, e.voice_active[0]);
    for (int v = 1; v < SYNTH_VOICE_COUNT; ++v)
        EXPECT_EQ(0, e.voice_active[v]);
    EXPECT_EQ(&h.p().document.midiMapping == e.midi_mapping, false) << "the interpreter reads the audio thread's copy";
    EXPECT_EQ(0, std::memcmp(e.midi_mapping, &h.p().document.midiMapping, sizeof(synth_midi_mapping_t)));
    EXPECT_EQ(0, std::memcmp(e.tuning_note, synth_tuning_default_table.note, 128));
    EXPECT_EQ(h.p().engine.program_change_callback != nullptr, true);
    EXPECT_EQ(h.p().engine.callback_user, &h.p());
    EXPECT_TRUE(h.p().isPatchChangePending());
    EXPECT_EQ(8u, h.p().activeTuningIndex.load());
    EXPECT_EQ(SYNTH_POLY_MODE_NONE, h.p().midiSelectedMode.load());
    EXPECT_EQ(0, h.p().clockSource.load());
    EXPECT_EQ(120u, h.p().tempoWord.load());
    EXPECT_EQ(1.0f, h.p().hostRate);

    // The first engine block after prepare resets every voice at once and
    // copies the current patch, rendering nothing.
    h.prepare(48000.0, 48);
    h.run(48);
    EXPECT_EQ(1u, h.p().engineBlocksRun);
    EXPECT_EQ(1u, h.p().patchSwapsDone);
    EXPECT_EQ(0, h.render->callCount);
    EXPECT_FALSE(h.p().isPatchChangePending());
    EXPECT_EQ(16u, h.p().engine.polyphony_in_use);
    EXPECT_EQ(0, std::memcmp(h.p().engine.live_patch, h.p().document.currentPatch.bytes, SYNTH_LIVE_PATCH_SIZE));
}

TEST(ProcessorConstruction, StorageIsAlignedForTheClass)
{
    norva::test::ensureMessageManager();
    // The engine's voice scratch asks for 64 bytes; the default is 16.
    static_assert(alignof(NorvaProcessor) >= 64);
    auto aligned = [](const void* p) { return reinterpret_cast<std::uintptr_t>(p) % alignof(NorvaProcessor) == 0; };
    {
        NorvaProcessor* p = new NorvaProcessor();
        EXPECT_TRUE(aligned(p));
        EXPECT_TRUE(aligned(&p->engine.scratch_pool[0]));
        delete p;
    }
    const auto p = std::make_unique<NorvaProcessor>();
    EXPECT_TRUE(aligned(p.get()));
}

TEST(ProcessorConstruction, ScratchSharesFollowEachOtherWithoutOverlap)
{
    Harness h;
    const synth_engine_t& e = h.p().engine;
    const auto* pool = reinterpret_cast<const uint8_t*>(e.scratch_pool);
    const uint8_t* expected = pool;
    for (int v = 0; v < SYNTH_VOICE_COUNT; ++v)
    {
        const synth_voice_t& voice = e.voices[v];
        for (int i = 0; i < SYNTH_OSC_SLOTS; ++i, expected += 32768)
            EXPECT_EQ(expected, voice.osc_scratch[i]) << "voice " << v << " osc " << i;
        for (int i = 0; i < SYNTH_FX_SLOTS; ++i, expected += 393216)
            EXPECT_EQ(expected, voice.fx_scratch[i]) << "voice " << v << " fx " << i;
        for (int i = 0; i < SYNTH_MOD_SLOTS; ++i, expected += 16384)
            EXPECT_EQ(expected, voice.mod_scratch[i]) << "voice " << v << " mod " << i;
        EXPECT_EQ(expected, reinterpret_cast<const uint8_t*>(voice.reverb_ring));
        expected += 65536;
        for (int i = 0; i < SYNTH_OSC_SLOTS; ++i)
            EXPECT_EQ(nullptr, voice.osc[i]);
        EXPECT_EQ(64, voice.note_history[0]);
        EXPECT_EQ(1, voice.sync_pending);
        EXPECT_EQ(16u, voice.gate_delay.delay);
    }
    EXPECT_EQ(expected, pool + sizeof e.scratch_pool);
    // Cleared once: spot checks at both ends.
    EXPECT_EQ(0, pool[0]);
    EXPECT_EQ(0, pool[sizeof e.scratch_pool - 1]);
}

TEST(ProcessorConstruction, BusesAndFixedAnswers)
{
    Harness h;
    NorvaProcessor& p = h.p();
    ASSERT_EQ(1, p.getBusCount(false));
    ASSERT_EQ(1, p.getBusCount(true));
    EXPECT_EQ("Output", p.getBus(false, 0)->getName());
    EXPECT_EQ("Input", p.getBus(true, 0)->getName());
    EXPECT_EQ(juce::AudioChannelSet::stereo(), p.getBus(false, 0)->getCurrentLayout());
    EXPECT_EQ(juce::AudioChannelSet::stereo(), p.getBus(true, 0)->getCurrentLayout());
    EXPECT_EQ("Norva V", p.getName());
    EXPECT_TRUE(p.acceptsMidi());
    EXPECT_FALSE(p.producesMidi());
    EXPECT_TRUE(p.supportsMPE());
    EXPECT_FALSE(p.isMidiEffect());
    EXPECT_EQ(0.0, p.getTailLengthSeconds());
    EXPECT_TRUE(p.hasEditor());
    EXPECT_EQ(0, p.getLatencySamples());

    struct Case
    {
        juce::AudioChannelSet out, in;
        bool supported;
    };
    const Case cases[] = {
        { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), true },
        { juce::AudioChannelSet::mono(), juce::AudioChannelSet::create5point1(), true },
        { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::disabled(), true },
        { juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::stereo(), false },
        { juce::AudioChannelSet::disabled(), juce::AudioChannelSet::stereo(), false },
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add(c.out);
        layout.inputBuses.add(c.in);
        EXPECT_EQ(c.supported, p.isBusesLayoutSupported(layout)) << c.out.getDescription();
    }
}

TEST(ProcessorPrepare, ConvertersAndFifosAreSizedForTheDeviceRate)
{
    struct Case
    {
        double rate;
        bool inputConverting, outputConverting;
        uint64_t fifoCapacity;
    };
    const Case cases[] = {
        { 48000.0, false, false, 5120 },
        { 44100.0, true, true, 5580 },
        { 96000.0, true, true, 10240 },
    };
    for (const auto& c : cases)
    {
        Harness h;
        h.prepare(c.rate, 512);
        const synth_resampler_pair_t& rs = *h.p().resamplers;
        EXPECT_EQ(c.inputConverting, rs.input.converting) << c.rate;
        EXPECT_EQ(c.outputConverting, rs.output.converting) << c.rate;
        EXPECT_FALSE(rs.input.failed);
        EXPECT_FALSE(rs.output.failed);
        EXPECT_EQ(c.fifoCapacity, rs.fifoLeft.capacity) << c.rate;
        EXPECT_EQ(c.fifoCapacity, rs.fifoRight.capacity) << c.rate;
        EXPECT_EQ(512u, rs.input.maxInputFrames);
        EXPECT_EQ(48u, rs.output.maxInputFrames);
        EXPECT_EQ(3, h.p().scratchBuffer.getNumChannels());
        EXPECT_EQ(512, h.p().scratchBuffer.getNumSamples());
        EXPECT_EQ((float) c.rate, h.p().hostRate);
    }
    Harness h;
    h.prepare(44100.0, 512);
    EXPECT_NEAR(1.08844, 48000.0f / 44100.0f, 1e-5);
    EXPECT_EQ(45u, h.p().resamplers->output.maxOutputFrames); // ceil(48 * 0.91875)
    h.p().releaseResources();
    EXPECT_EQ(0, h.p().scratchBuffer.getNumChannels());
    EXPECT_EQ(0, h.p().scratchBuffer.getNumSamples());
}

TEST(ProcessorPrepare, SecondPrepareForgetsKeysAndSilencesAgain)
{
    Harness h;
    h.render->output = norva::test::TestRender::whileHeld;
    h.prepare(48000.0, 480);
    h.runMs(600);
    h.runWith(juce::MidiMessage::noteOn(1, 60, (uint8_t) 100), 0, 480);
    h.runMs(20);
    EXPECT_GT(std::fabs(h.buffer.getSample(0, 479)), 0.1f);
    h.prepare(48000.0, 480);
    h.runMs(240);
    EXPECT_EQ(0.0f, h.buffer.getMagnitude(0, 480));
    EXPECT_EQ(0, h.p().engine.voice_inputs[0].held_count);
    EXPECT_EQ(-1, h.p().engine.voice_notes[0]);
    EXPECT_EQ(0.0, std::floor(h.p().msClock - 240.0));
}
