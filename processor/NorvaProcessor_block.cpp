// Prepare, release, bus layout, block processing and the engine block.
#include "processor/NorvaProcessor.h"

#include "engine/midi_interpreter.h"
#include "processor/output_stage.h"
#include "engine/voice_modules.h"
#include "engine/voice_render.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <emmintrin.h>

namespace
{
constexpr size_t kTuningByte = 6;
// The arpeggiator's `enabled` byte (general slot 5, parameter 7); 2 is latch.
constexpr size_t kArpEnabledByte = metapatch_section_offset[METAPATCH_SECTION_GENERAL]
                                   + METAPATCH_GENERAL_ARP * METAPATCH_GENERAL_STRIDE + 7;
constexpr uint8_t kArpLatch = 2;
constexpr float kSilenceThreshold = 0.005f;
constexpr uint32_t kSilenceReleaseMs = 200;
// Silent voices built ahead per engine block after a patch change.
constexpr int kVoicesBuiltPerBlock = 2;
// MIDI bytes kept for the next block without reallocating.
constexpr size_t kCarryOverReserve = 65536;
// Blocks a voice's render stays muted after its last fading block.
constexpr uint32_t kFadeMuteBlocks = 16;

// Appends an event after the buffer's last one. MidiBuffer::addEvent searches
// for its place from the start, so a burst added event by event costs the
// square of its size; these come in order already. The layout written is the
// buffer's own (position, size, bytes); a test reads it back through JUCE.
void appendInOrder(juce::MidiBuffer& buffer, const uint8_t* bytes, int size, int samplePosition)
{
    const int32_t position = samplePosition;
    const uint16_t length = (uint16_t) size;
    buffer.data.addArray(reinterpret_cast<const juce::uint8*>(&position), (int) sizeof position);
    buffer.data.addArray(reinterpret_cast<const juce::uint8*>(&length), (int) sizeof length);
    buffer.data.addArray(bytes, size);
}

} // namespace

bool NorvaProcessor::engineVoiceRender(void*, synth_voice_t* voice, const synth_voice_input_t* input,
                                       const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                                       float gain, uint8_t* patchImage, bool fading, uint32_t blockCounter,
                                       const synth_tuning_t* tuning, float* meterState, uint8_t monitorPoint)
{
    return synth_voice_render(voice, input, inLeft, inRight, outLeft, outRight, gain, patchImage, fading,
                              blockCounter, tuning->note, tuning->fraction, meterState, monitorPoint);
}

// ---------------------------------------------------------------------------
// Prepare, release, layout
// ---------------------------------------------------------------------------
void NorvaProcessor::prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock)
{
    juce::ScopedNoDenormals noDenormals;
    hostRate = (float) sampleRate;
    carryOverMidi.clear();
    carryOverMidi.ensureSize(kCarryOverReserve);
    midiTimeline.clear();
    keyboardEvents.clear();
    keyboardEvents.ensureSize(4096);
    hostTransportPlaying = false;
    resetVoicesNow.store(true);
    engine.hold_pedal = 0;
    synth_engine_reset_keys(&engine);
    notifyFromAudioThread(notifyPrepare);
    startClock(0.0);
    carriedFrom = 0;
    // The device time starts again at 0, and so does the clock: its count
    // from 0 at the first block, no MIDI clock seen yet. (A previous clock
    // time left from before would make the first elapsed time negative and
    // hold the internal clock back as long as the device had run.)
    synth_engine_reset_clock(&engine);
    fadeGain = 0.0f;

    const uint64_t maxBlock = (uint64_t) std::max(1, maximumExpectedSamplesPerBlock);
    synth_resampler_pair_t* rs = resamplers;
    const float ratioIn = synth_resampler_set_ratio(&rs->input, maxBlock, (float) sampleRate, 48000.0f);
    const float ratioOut = synth_resampler_set_ratio(&rs->output, 48, 48000.0f, (float) sampleRate);
    float widest = std::max(ratioIn, ratioOut);
    if (!(widest <= 256.0f)) // also NaN: such a rate converts nothing anyway
        widest = widest != widest ? 1.0f : 256.0f;
    const uint64_t capacity = (uint64_t) (std::ceil(widest * (float) maxBlock) * 10.0f);
    synth_fifo_allocate(&rs->fifoLeft, capacity);
    synth_fifo_allocate(&rs->fifoRight, capacity);
    std::memset(rs->mixLeft, 0, sizeof rs->mixLeft);
    std::memset(rs->mixRight, 0, sizeof rs->mixRight);
    rs->read = 0;
    rs->available = 0;
    dcBlockers[0] = dcBlockers[1] = synth_output_dc_blocker_t{};

    scratchBuffer = juce::AudioBuffer<float>(3, (int) maxBlock);
    scratchClear = false;
    const bool clip = outputStage == OutputStage::always
                      || (outputStage == OutputStage::standaloneOnly && juce::JUCEApplicationBase::isStandaloneApp());
    engine.standalone = clip ? 1 : 0;
    prepared = true;
}

void NorvaProcessor::releaseResources()
{
    scratchBuffer = juce::AudioBuffer<float>();
    prepared = false;
}

bool NorvaProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo();
}

// ---------------------------------------------------------------------------
// Document copies of the audio thread
// ---------------------------------------------------------------------------
void NorvaProcessor::resolveAudioTuningLocked()
{
    const uint8_t b = document.currentPatch.bytes[kTuningByte];
    uint64_t index = 8;
    if (b >= 1 && b <= 8)
        index = b - 1u;
    else if (b == 0 && document.globalTuningIndex < SYNTH_TUNING_SLOTS)
        index = document.globalTuningIndex;
    if (index < SYNTH_TUNING_SLOTS)
    {
        std::memcpy(&activeTuning, &document.tunings[index], sizeof activeTuning);
        activeTuningName.store(document.tunings[index].name, std::memory_order_relaxed);
    }
    else
    {
        std::memcpy(activeTuning.note, synth_tuning_default_table.note, sizeof activeTuning.note);
        std::memcpy(activeTuning.fraction, synth_tuning_default_table.fraction, sizeof activeTuning.fraction);
        std::memset(activeTuning.name, 0, sizeof activeTuning.name);
        activeTuningName.store(nullptr, std::memory_order_relaxed);
    }
    activeTuningIndex.store(index, std::memory_order_relaxed);
}

void NorvaProcessor::refreshFromDocument()
{
    if (!beginDocumentAccess())
        return; // busy: this block keeps the previous copies
    blockSettings = { document.internalClockTempo, document.polyMode, document.polyphony, document.masterVolume,
                      document.forceInternalClock };
    audioMapping = document.midiMapping;
    resolveAudioTuningLocked();
    endDocumentAccess();
}

uint32_t NorvaProcessor::instantAt(uint64_t frame) const
{
    const double t = clockStartMs + (double) frame * 1000.0 / (double) hostRate;
    return t > 0.0 ? (uint32_t) (uint64_t) t : 0u;
}

void NorvaProcessor::deliverMidi(const juce::MidiMessageMetadata& m, uint32_t time)
{
    if (m.data != nullptr && m.numBytes > 0)
        midiTimeline.offer(engine, m.data, (size_t) m.numBytes, time);
}

// ---------------------------------------------------------------------------
// MIDI waits while a patch change is on its way
// ---------------------------------------------------------------------------
bool NorvaProcessor::patchChangeAhead() const
{
    if (isPatchChangePending())
        return true;
    // A program change parked while the document was busy starts one at the next block.
    for (int i = 0; i < parkedCount; ++i)
        if (parked[(parkedHead + i) % parkedCapacity].kind == ParkedRequest::programChange)
            return true;
    return false;
}

bool NorvaProcessor::patchChangeAheadThunk(void* user)
{
    return static_cast<const NorvaProcessor*>(user)->patchChangeAhead();
}

void NorvaProcessor::applyModeAndPolyphony()
{
    const uint8_t selected = midiSelectedMode.load(std::memory_order_relaxed);
    effectiveMode = selected < SYNTH_POLY_MODE_NONE ? selected : std::min<uint8_t>(blockSettings.polyMode, 2);
    engine.midi_mode = (synth_poly_mode_t) effectiveMode;
    engine.midi_selected_mode = selected;

    // A polyphony change resets at once.
    if (engine.polyphony != engine.polyphony_in_use)
    {
        engine.polyphony_in_use = engine.polyphony;
        resetVoicesNow.store(true, std::memory_order_relaxed);
        engine.hold_pedal = 0;
        synth_engine_reset_keys(&engine);
        requestPatchChange();
        synth_engine_release_keys(&engine);
    }
    // A mode change fades the voices and rebuilds them; every key is let go
    // (the pedal sustains what it holds). The MIDI after it waits for the swap.
    if (effectiveMode != engine.last_applied_mode)
    {
        engine.last_applied_mode = effectiveMode;
        requestPatchChange();
        synth_engine_release_keys(&engine);
    }
}

// ---------------------------------------------------------------------------
// Block processing
// ---------------------------------------------------------------------------
void NorvaProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    const int n = buffer.getNumSamples();
    if (!prepared || n > scratchBuffer.getNumSamples() || resamplers == nullptr)
    {
        // Not prepared, or a block longer than prepare allowed: not accepted.
        buffer.clear();
        midi.clear();
        return;
    }
    synth_resampler_pair_t* rs = resamplers;

    refreshFromDocument();

    // Host position and the clock shown in the toolbar. Under JUCE 7 the
    // standalone player's play head always answers, without a tempo: only a
    // position with a usable tempo counts as a host position.
    int clock = engine.clock_seen ? 2 : 1;
    uint32_t tempo = blockSettings.internalClockTempo;
    double hostTempo = 0.0, hostPosition = 0.0;
    bool answered = false;
    if (auto* playHead = getPlayHead())
    {
        if (const auto position = playHead->getPosition())
        {
            const auto bpm = position->getBpm();
            if (bpm.hasValue() && std::isfinite(*bpm))
            {
                answered = true;
                const bool playing = position->getIsPlaying();
                if (hostTransportPlaying && !playing)
                {
                    synth_engine_reset_keys(&engine);
                    keyboardState.reset();
                }
                hostTransportPlaying = playing;
                if (!blockSettings.forceInternalClock)
                {
                    if (*bpm > 0.0)
                    {
                        // Outside tempos are clamped to the document's range.
                        const double t = std::clamp(std::trunc(*bpm), 5.0, 500.0);
                        tempo = (uint32_t) t;
                        hostTempo = t;
                    }
                    if (playing || position->getIsRecording())
                    {
                        clock = 3;
                        const double ppq = position->getPpqPosition().orFallback(0.0);
                        hostPosition = std::isfinite(ppq) ? ppq : 0.0;
                    }
                }
            }
        }
    }
    if (clock != clockSource.load(std::memory_order_relaxed) || answered != hostPositionAvailable.load(std::memory_order_relaxed)
        || tempo != tempoWord.load(std::memory_order_relaxed))
    {
        clockSource.store((uint8_t) clock, std::memory_order_relaxed);
        hostPositionAvailable.store(answered, std::memory_order_relaxed);
        notifyFromAudioThread(notifyTempo);
    }
    blockClock = clock;
    blockHostTempo = hostTempo;
    blockHostPosition = hostPosition;

    // Channels: missing inputs read silence, missing outputs write scratch.
    if (!scratchClear)
    {
        for (int c = 0; c < scratchBuffer.getNumChannels(); ++c)
            juce::FloatVectorOperations::clear(scratchBuffer.getWritePointer(c), scratchBuffer.getNumSamples());
        scratchClear = true;
    }
    const int channels = buffer.getNumChannels();
    const int numIn = getMainBusNumInputChannels(), numOut = getMainBusNumOutputChannels();
    const float* silence = scratchBuffer.getReadPointer(2);
    const float* inLeft = numIn >= 1 && channels >= 1 ? buffer.getReadPointer(0) : silence;
    const float* inRight = numIn >= 2 && channels >= 2 ? buffer.getReadPointer(1) : (numIn == 1 ? inLeft : silence);
    float* outLeft;
    float* outRight;
    if (numOut >= 1 && channels >= 1)
        outLeft = buffer.getWritePointer(0);
    else
    {
        outLeft = scratchBuffer.getWritePointer(0);
        scratchClear = false;
    }
    if (numOut >= 2 && channels >= 2)
        outRight = buffer.getWritePointer(1);
    else
    {
        outRight = scratchBuffer.getWritePointer(1);
        scratchClear = false;
    }

    // Incoming channel messages reach the on-screen keyboard's display, then
    // its own notes join the block's MIDI (under its lock). Messages are
    // passed one by one rather than as the whole buffer: JUCE copies each into
    // a juce::MidiMessage, and one longer than a few bytes (a SysEx) would
    // live on the heap.
    for (const auto m : midi)
        if (m.numBytes <= 3)
            keyboardState.processNextMidiEvent(m.getMessage());
    keyboardEvents.clear();
    keyboardState.processNextMidiBuffer(keyboardEvents, 0, n, true);
    if (!keyboardEvents.isEmpty())
        midi.addEvents(keyboardEvents, 0, n, 0);

    // Engine settings for this block, before any of its MIDI: a change of
    // polyphony or mode is answered first, so the MIDI after it waits for
    // the swap instead of playing on voices it resets.
    engine.tempo_word = tempoWord.load(std::memory_order_relaxed);
    engine.midi_volume = (float) blockSettings.masterVolume * 0.003921569f;
    engine.polyphony = std::clamp<uint64_t>(blockSettings.polyphony, 1, SYNTH_VOICE_COUNT);
    engine.monitor_point = monitorPoint.load(std::memory_order_relaxed);
    applyModeAndPolyphony();

    // MIDI the previous block did not reach, at this block's start: what the
    // last engine block kept back first, then the rest in order, each at its
    // own instant.
    if (!carryOverMidi.isEmpty() || midiTimeline.keptMessages() > 0)
    {
        beginDocumentAccess();
        midiTimeline.beginBlock(engine, instantAt(clockFrames));
        const int carriedBlock = (int) (clockFrames - carriedFrom);
        for (const auto m : carryOverMidi)
            deliverMidi(m, instantAt(carriedFrom + (uint64_t) std::clamp(m.samplePosition, 0, carriedBlock)));
        endDocumentAccess();
    }

    // Device input to 48000 Hz, into the FIFOs (what does not fit is dropped).
    const int64_t converted = synth_resampler_process(&rs->input, inLeft, inRight, (uint64_t) n);
    if (converted > 0)
    {
        synth_fifo_push(&rs->fifoLeft, rs->input.outLeft,
                        std::min<uint64_t>((uint64_t) converted, synth_fifo_free_space(&rs->fifoLeft)));
        synth_fifo_push(&rs->fifoRight, rs->input.outRight,
                        std::min<uint64_t>((uint64_t) converted, synth_fifo_free_space(&rs->fifoRight)));
    }

    // Output: an engine block whenever its converted frames are used up.
    midiCursor = midi.cbegin();
    deliveryLimit = 0;
    deliveredEvents = 0;
    for (int j = 0; j < n; ++j)
    {
        if (rs->read >= rs->available)
            runEngineBlock(j, n, midi);
        if (rs->read < rs->available)
        {
            outLeft[j] = rs->output.outLeft[rs->read];
            outRight[j] = rs->output.outRight[rs->read];
        }
        else
        {
            outLeft[j] = 0.0f;
            outRight[j] = 0.0f;
        }
        rs->read += 1;
    }

    msClock += (double) n * 1000.0 / (double) hostRate;
    carriedFrom = clockFrames;
    clockFrames += (uint64_t) n;

    // Silence for 250 ms after prepare, then a squared fade-in over 250 ms.
    static_assert(startupMs == 500.0, "the fade-in's slope is 1 / 250 ms");
    const double t = msClock;
    if (t < 250.0)
    {
        juce::FloatVectorOperations::clear(outLeft, n);
        juce::FloatVectorOperations::clear(outRight, n);
        fadeGain = 0.0f;
    }
    else if (t < 500.0 && n > 0)
    {
        const float root = (float) ((t - 250.0) * 0.004);
        const float target = root * root;
        const float step = (target - fadeGain) / (float) n;
        float gain = fadeGain;
        for (int k = 0; k < n; ++k)
        {
            gain += step;
            outLeft[k] *= gain;
            outRight[k] *= gain;
        }
        fadeGain = target;
    }

    // MIDI hand-over: the host gets nothing back; what the engine blocks did
    // not reach waits for the next block. Copied into the storage reserved by
    // prepare rather than erased in place, which could reallocate.
    carryOverMidi.clear();
    int index = 0;
    for (const auto m : midi)
        if (index++ >= deliveredEvents && m.numBytes > 0 && m.numBytes <= 0xFFFF)
            appendInOrder(carryOverMidi, m.data, m.numBytes, m.samplePosition);
    midi.clear();

    tempoWord.store(tempo, std::memory_order_relaxed);

    // Publish the feedback snapshot.
    synth_feedback_frame_t& frame = feedbackSnapshot.back();
    std::memcpy(&frame.snapshot, &stagedSnapshot, sizeof frame.snapshot);
    std::memcpy(frame.mappingLevels, mappingLevels, sizeof frame.mappingLevels);
    std::memcpy(frame.signalLevels, signalLevels, sizeof frame.signalLevels);
    feedbackSnapshot.publish();
}

// ---------------------------------------------------------------------------
// Engine block
// ---------------------------------------------------------------------------
void NorvaProcessor::runEngineBlock(int j, int n, juce::MidiBuffer& midi)
{
    synth_resampler_pair_t* rs = resamplers;
    ++engineBlocksRun;

    // 1. Input: 48 frames when the FIFO holds them, else silence.
    float inLeft[SYNTH_BLOCK_SIZE] = {}, inRight[SYNTH_BLOCK_SIZE] = {};
    if (synth_fifo_used(&rs->fifoLeft) >= (uint64_t) SYNTH_BLOCK_SIZE)
    {
        synth_fifo_pop(&rs->fifoLeft, inLeft, SYNTH_BLOCK_SIZE);
        synth_fifo_pop(&rs->fifoRight, inRight,
                       std::min<uint64_t>(SYNTH_BLOCK_SIZE, synth_fifo_used(&rs->fifoRight)));
    }

    // 2. MIDI due before the frames this block's output covers. The document
    // lock is held (when free) from here to the live image copy, so that the
    // engine callbacks can write the document directly.
    const bool locked = beginDocumentAccess();
    const double offset = (double) j * 1000.0 / (double) hostRate;
    const double now = msClock + offset;
    // The block's instant on the MIDI's clock: a note struck in it is
    // stamped with the block's own time.
    const uint32_t blockTime = instantAt(clockFrames + (uint64_t) j);
    midiTimeline.beginBlock(engine, blockTime);
    const int limit = (int) std::min<uint64_t>((uint64_t) j + rs->available, (uint64_t) n);
    for (; midiCursor != midi.cend(); ++midiCursor)
    {
        const auto m = *midiCursor;
        if (m.samplePosition >= limit)
            break;
        deliverMidi(m, instantAt(clockFrames + (uint64_t) std::max(m.samplePosition, 0)));
        ++deliveredEvents;
    }
    deliveryLimit = limit;
    // Every instant before the one the block's frames reach has had all its
    // messages; the later part of that one comes with the next device block.
    midiTimeline.endMessages(engine, instantAt(clockFrames + (uint64_t) limit));
    synth_engine_apply_due_releases(&engine, blockTime);

    // 3. Block time: milliseconds of device time (worked out above).
    bool hostTicksUsed = false;
    double hostTicks = 0.0;
    if (blockClock == 3 && !blockSettings.forceInternalClock)
    {
        hostTicks = ((blockHostTempo / 60000.0) * offset + blockHostPosition) * 24.0;
        hostTicksUsed = std::isfinite(hostTicks);
    }

    // 4-5. Polyphony and mode changes were answered before the block's MIDI
    // (applyModeAndPolyphony).

    // 6. Tick period in tenths of a microsecond. The whole 16-bit tempo is
    // used, so no tempo can divide by zero.
    if (engine.tempo_word != engine.tempo_seen)
    {
        engine.tempo_seen = engine.tempo_word;
        const uint32_t bpm = engine.tempo_word & 0xFFFFu;
        engine.tick_period = bpm == 0 ? 0xFFFFFFFFu : 600000000u / (bpm * 24u);
    }

    // 7. Clock.
    const double elapsed = engine.previous_clock_time < 0.0 ? 0.0 : (now - engine.previous_clock_time) * 1000.0;
    engine.previous_clock_time = now;
    engine.interpreter_tempo = engine.tempo_seen;
    if (engine.last_clock_time > blockTime)
        engine.last_clock_time = blockTime;
    if (engine.clock_restart || elapsed > 1000000.0)
    {
        engine.clock_restart = 0;
        engine.clock_count = 0.0;
    }
    // The internal clock runs unless a MIDI clock byte came within the last
    // second. Until the first byte after prepare no clock counts as seen, so
    // the internal clock runs from the first block rather than a second later.
    bool internalClock = false;
    if ((!engine.clock_seen || (uint32_t) (blockTime - engine.last_clock_time) > 1000u) && engine.tick_period != 0)
    {
        engine.clock_seen = 0;
        engine.clock_count += elapsed / ((double) engine.tick_period * 0.1);
        internalClock = true;
    }
    const uint32_t clockPosition =
        hostTicksUsed ? (uint32_t) (int64_t) hostTicks : (uint32_t) (uint64_t) std::max(0.0, engine.clock_count);
    // The tick length of the clock that runs, in engine blocks (1 ms each),
    // so that a synced effect built in this block starts on the synced time.
    float tickBlocks = 0.0f;
    if (hostTicksUsed)
        tickBlocks = blockHostTempo > 0.0 ? (float) (2500.0 / blockHostTempo) : 0.0f;
    else if (internalClock)
        tickBlocks = (float) ((double) engine.tick_period * 1.0e-4);
    else
        tickBlocks = engine.clock_tick_ms;
    const bool hostClockSwitched = hostTicksUsed != (engine.host_clock != 0);
    engine.host_clock = hostTicksUsed ? 1 : 0;

    // 8. Control record copies.
    const int polyphony = (int) engine.polyphony;
    synth_voice_input_t inputs[SYNTH_VOICE_COUNT];
    for (int v = 0; v < polyphony; ++v)
    {
        inputs[v] = engine.voice_inputs[v];
        inputs[v].clock_ticks = clockPosition;
        inputs[v].tick_blocks = tickBlocks;
        inputs[v].transport_restart = hostClockSwitched ? 1 : 0;
        synth_voice_input_apply_bend(&engine, v, &inputs[v]);
    }

    // 9. Display voice: rendered for the editor, its output discarded.
    int displayVoice = -1;
    if (effectiveMode == SYNTH_POLY_MODE_MONO)
        displayVoice = 0;
    else
        for (int v = 0; v < (int) engine.polyphony_in_use && v < SYNTH_VOICE_COUNT; ++v)
            if (engine.voice_notes[v] < 0 && !engine.voice_sounding[v] && !engine.voice_active[v])
            {
                displayVoice = v;
                break;
            }

    // 10. Live patch image, frozen while a patch change is pending; when the
    // document is busy the previous image serves this block.
    const bool pending = isPatchChangePending();
    if (!pending && locked)
        std::memcpy(engine.live_patch, document.currentPatch.bytes, SYNTH_LIVE_PATCH_SIZE);
    endDocumentAccess();
    // How long a quiet voice still waits for what its effects will bring back.
    const uint32_t releaseWait = kSilenceReleaseMs + synth_voice_fx_memory_ms(engine.live_patch);

    // 11-12. Render. Each sounding voice's block is kept until all voices
    // have rendered: its silence sum is a serial float chain (left, then
    // right, in sample order), and the chains of all voices run side by side
    // instead of one after another. The mix adds the voices in the same order.
    std::memset(rs->mixLeft, 0, sizeof rs->mixLeft);
    std::memset(rs->mixRight, 0, sizeof rs->mixRight);
    alignas(32) float voiceOut[SYNTH_VOICE_COUNT][2 * SYNTH_BLOCK_SIZE];
    int mixedVoices[SYNTH_VOICE_COUNT];
    int mixedCount = 0;
    bool allFaded = true;
    const bool resetNow = resetVoicesNow.load(std::memory_order_relaxed);
    if (!resetNow)
        mixedCount = renderVoices(inputs, inLeft, inRight, voiceOut, mixedVoices, displayVoice, pending, blockTime,
                                  allFaded);
    // A voice's mute after a patch change counts engine blocks, not its own
    // renders: a voice first rendered later (the third of a chord) would
    // otherwise stay mute for its first 16 blocks.
    for (int v = 0; v < polyphony; ++v)
        if (resetNow || (!engine.voice_active[v] && v != displayVoice))
            synth_voice_count_fade_block(&engine.voices[v], pending);
    for (int k = 0; k < mixedCount; ++k)
    {
        juce::FloatVectorOperations::add(rs->mixLeft, voiceOut[k], SYNTH_BLOCK_SIZE);
        juce::FloatVectorOperations::add(rs->mixRight, voiceOut[k] + SYNTH_BLOCK_SIZE, SYNTH_BLOCK_SIZE);
    }
    // The silence sums: each voice's sum of the magnitudes of its 96 output
    // samples, so that a loud tone whose samples happen to add up to about 0
    // (whole periods in a block) still counts as sounding. Four voices to a
    // vector, four samples of each turned round at a time, every group's
    // chain beside the others'; each lane adds its voice's magnitudes in
    // order, as a scalar sum would. A missing voice of the last group sums a
    // silent row.
    static const float silentRow[2 * SYNTH_BLOCK_SIZE] = {};
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    float sums[SYNTH_VOICE_COUNT];
    {
        constexpr int kGroups = SYNTH_VOICE_COUNT / 4;
        const int groups = (mixedCount + 3) / 4;
        const float* rows[4 * kGroups];
        for (int k = 0; k < 4 * kGroups; ++k)
            rows[k] = k < mixedCount ? voiceOut[k] : silentRow;
        __m128 acc[kGroups];
        for (int g = 0; g < kGroups; ++g)
            acc[g] = _mm_setzero_ps();
        for (int i = 0; i < 2 * SYNTH_BLOCK_SIZE; i += 4)
            for (int g = 0; g < groups; ++g)
            {
                __m128 r0 = _mm_loadu_ps(rows[4 * g] + i), r1 = _mm_loadu_ps(rows[4 * g + 1] + i);
                __m128 r2 = _mm_loadu_ps(rows[4 * g + 2] + i), r3 = _mm_loadu_ps(rows[4 * g + 3] + i);
                _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
                acc[g] = _mm_add_ps(acc[g], _mm_and_ps(r0, magnitude));
                acc[g] = _mm_add_ps(acc[g], _mm_and_ps(r1, magnitude));
                acc[g] = _mm_add_ps(acc[g], _mm_and_ps(r2, magnitude));
                acc[g] = _mm_add_ps(acc[g], _mm_and_ps(r3, magnitude));
            }
        alignas(16) float lanes[4 * kGroups];
        for (int g = 0; g < kGroups; ++g)
            _mm_store_ps(lanes + 4 * g, acc[g]);
        for (int k = 0; k < mixedCount; ++k)
            sums[k] = lanes[k];
    }
    // Silence release: a voice whose magnitude sum stayed under the threshold
    // for more than 200 ms, plus its effects' memory (the echoes it still
    // owes), is released once its gate is closed and its arpeggiator is not
    // latched; an echo that comes back loud keeps it alive.
    for (int k = 0; k < mixedCount; ++k)
    {
        const int v = mixedVoices[k];
        if (sums[k] >= kSilenceThreshold)
        {
            engine.voice_sounding[v] = 1;
            engine.last_loud_times[v] = blockTime;
        }
        else if ((uint32_t) (blockTime - engine.last_loud_times[v]) > releaseWait)
        {
            engine.voice_sounding[v] = 0;
            if (inputs[v].held_count == 0 && engine.live_patch[kArpEnabledByte] != kArpLatch)
                engine.voice_active[v] = 0;
        }
    }

    // 13. Output stage of the standalone application: the outputs' DC
    // blocker (their AC coupling), then the soft clipper.
    if (engine.standalone)
    {
        synth_output_block_dc_stereo(dcBlockers, rs->mixLeft, rs->mixRight, SYNTH_BLOCK_SIZE);
        synth_output_soft_clip(&engine.soft_clip_envelope, rs->mixLeft, rs->mixRight, SYNTH_BLOCK_SIZE);
    }

    // 14-15. Patch change completion.
    if (resetNow || (pending && allFaded))
        completePatchChange();
    else
        for (int built = 0; built < kVoicesBuiltPerBlock && voicesToBuild != 0; ++built)
            buildPendingVoice(__builtin_ctz(voicesToBuild));

    // 16.
    engine.last_engine_time = blockTime;
    for (int v = 0; v < polyphony; ++v)
        engine.voice_inputs[v].new_note = 0;
    midiTimeline.endBlock(engine);

    // 17. To the device rate.
    const int64_t produced = synth_resampler_process(&rs->output, rs->mixLeft, rs->mixRight, SYNTH_BLOCK_SIZE);
    rs->available = produced > 0 ? (uint64_t) produced : 0;
    // The clipper's ceiling holds at the device rate too (a copy at 48 kHz
    // holds it as it is).
    if (engine.standalone && rs->output.converting)
    {
        synth_output_knee_block(rs->output.outLeft, (int) rs->available);
        synth_output_knee_block(rs->output.outRight, (int) rs->available);
    }
    rs->read = 0;
}

int NorvaProcessor::renderVoices(const synth_voice_input_t* inputs, const float* inLeft, const float* inRight,
                                 float (*rows)[2 * SYNTH_BLOCK_SIZE], int* mixedVoices, int displayVoice, bool fading,
                                 uint32_t blockTime, bool& allFaded)
{
    const int polyphony = (int) engine.polyphony;
    const float gain = synth_output_gain(synth_engine_gain(&engine));
    int mixedCount = 0;
    // The monitored voice reports its levels during its render; its state
    // after the render is the snapshot the editor shows.
    const auto attachLevels = [this](int v) {
        if ((uint64_t) v != engine.monitored_voice)
            return;
        engine.voices[v].mapping_levels = mappingLevels;
        engine.voices[v].signal_levels = signalLevels;
    };
    const auto detachLevels = [this](int v) {
        synth_voice_t& voice = engine.voices[v];
        if ((uint64_t) v == engine.monitored_voice)
            std::memcpy(&stagedSnapshot, &voice, sizeof stagedSnapshot);
        voice.mapping_levels = nullptr;
        voice.signal_levels = nullptr;
    };
    if (voiceRender != &NorvaProcessor::engineVoiceRender)
    {
        // A test's render, one voice after the other. The display voice's
        // output lands in the next free row and is overwritten by the next
        // sounding voice.
        for (int v = 0; v < polyphony; ++v)
        {
            const bool active = engine.voice_active[v] != 0;
            if (!active && v != displayVoice)
                continue;
            buildPendingVoice(v);
            const bool monitored = (uint64_t) v == engine.monitored_voice;
            attachLevels(v);
            float* outLeft = rows[mixedCount];
            const bool faded = voiceRender(voiceRenderUser, &engine.voices[v], &inputs[v], inLeft, inRight, outLeft,
                                           outLeft + SYNTH_BLOCK_SIZE, gain, engine.live_patch, fading, blockTime,
                                           &activeTuning, monitored ? meterState : nullptr, engine.monitor_point);
            detachLevels(v);
            if (!active)
                continue;
            if (!faded)
                allFaded = false;
            mixedVoices[mixedCount++] = v;
        }
        return mixedCount;
    }

    // The engine's render, staged: every voice runs up to a grouped
    // oscillator, each group runs once for all of them, and the voices go on.
    // A voice's modules are built just before it starts, as they would be
    // before a one-by-one render. The display voice writes a row of its own.
    alignas(32) float displayRow[2 * SYNTH_BLOCK_SIZE];
    synth_voice_job_t jobs[SYNTH_VOICE_COUNT];
    int jobVoice[SYNTH_VOICE_COUNT];
    bool jobActive[SYNTH_VOICE_COUNT];
    int jobCount = 0;
    for (int v = 0; v < polyphony; ++v)
    {
        const bool active = engine.voice_active[v] != 0;
        if (!active && v != displayVoice)
            continue;
        const bool monitored = (uint64_t) v == engine.monitored_voice;
        attachLevels(v);
        float* outLeft = active ? rows[mixedCount] : displayRow;
        if (active)
            mixedVoices[mixedCount++] = v;
        jobs[jobCount] = { &engine.voices[v], &inputs[v], inLeft, inRight, outLeft, outLeft + SYNTH_BLOCK_SIZE,
                           monitored ? meterState : nullptr, false };
        jobActive[jobCount] = active;
        jobVoice[jobCount++] = v;
    }
    struct Build
    {
        NorvaProcessor* self;
        const int* voices;
    } build{ this, jobVoice };
    synth_voices_render(
        jobs, jobCount, voiceFrames.get(), gain, engine.live_patch, fading, blockTime, activeTuning.note,
        activeTuning.fraction, engine.monitor_point,
        [](void* user, int k) {
            auto* b = static_cast<Build*>(user);
            b->self->buildPendingVoice(b->voices[k]);
        },
        &build);
    for (int k = 0; k < jobCount; ++k)
    {
        detachLevels(jobVoice[k]);
        if (jobActive[k] && !jobs[k].faded)
            allFaded = false;
    }
    return mixedCount;
}

void NorvaProcessor::buildPendingVoice(int v)
{
    if ((voicesToBuild & (1u << v)) == 0)
        return;
    voicesToBuild &= ~(1u << v);
    synth_voice_rebuild_modules(&engine.voices[v], engine.live_patch);
}

bool NorvaProcessor::completePatchChange()
{
    // The swap needs the current patch; when the document is busy it waits
    // for the next engine block (the voices are silent or not rendered).
    if (!documentLock.try_lock())
        return false;
    applyParked();
    std::memcpy(engine.live_patch, document.currentPatch.bytes, SYNTH_LIVE_PATCH_SIZE);
    const uint32_t served = patchChangeRequests.load(std::memory_order_acquire);
    documentLock.unlock();

    patchChangesServed = served;
    engine.soft_clip_envelope = 0.5f;
    const bool afterFade = !resetVoicesNow.load(std::memory_order_relaxed);
    resetVoicesNow.store(false, std::memory_order_relaxed);
    const int polyphony = (int) engine.polyphony;
    for (int v = 0; v < polyphony; ++v)
    {
        synth_voice_t& voice = engine.voices[v];
        engine.last_loud_times[v] = 0;
        synth_voice_reset(&voice);
        // A voice's mute after a fade covers the swap; once reset it holds
        // no sound, and a note given to it now (one held while the change was
        // pending) plays at once, from its start (synth_voice_render).
        if (afterFade)
            voice.fade_counter = kFadeMuteBlocks;
    }
    // Building a voice clears all of its modules' memory (up to 2 MB for five
    // delay effects), and 16 at once took longer than a short device block:
    // the one voice that sounds next is built now, the others just before
    // they first render or a few per block meanwhile. Nothing renders a voice
    // between its reset and its build, so it starts from the same state.
    voicesToBuild = 0;
    for (int v = 0; v < polyphony; ++v)
        voicesToBuild |= 1u << v;
    buildPendingVoice(0);
    std::memset(signalLevels, 0, sizeof signalLevels);
    std::memset(mappingLevels, 0, sizeof mappingLevels);
    // A key held over the swap (a drone under a program change) sounds on in
    // the new patch, whichever voice holds it.
    for (int v = 0; v < SYNTH_VOICE_COUNT; ++v)
    {
        engine.voice_active[v] = v == 0 || (v < polyphony && engine.voice_inputs[v].held_count != 0) ? 1 : 0;
        engine.voice_sounding[v] = 0;
    }
    ++patchSwapsDone;
    return true;
}
