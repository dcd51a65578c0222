#pragma once
// The program's one audio processor. It owns everything that outlives the
// editor: the document and its undo ring, the engine with its sixteen voices
// and scratch pool, the rate converters, the host parameters, the change
// broadcasters, the keyboard state and the user settings object.
//
// Threads. The message thread edits the document under documentLock (held
// only around memory copies). The audio thread never waits: it try-locks, and
// when the lock is busy it keeps the settings, tuning and live patch image it
// copied last and parks its own document writes (program change, tuning dump,
// single-note tuning change) to retry at the next engine block. Everything the
// audio thread reads from the document it reads from copies taken under the
// lock. Flags shared between threads are atomics; notifications that start on
// the audio thread set bits that a message-thread timer turns into broadcasts.
#include "engine/engine_records.h"
#include "engine/voice_render.h"
#include "patch/patch.h"
#include "processor/DocumentState.h"
#include "processor/NOEAudioParameter.h"
#include "processor/document.h"
#include "processor/feedback.h"
#include "processor/output_stage.h"
#include "processor/resampler.h"
#include "processor/midi_timeline.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <optional>

class NorvaProcessor : public juce::AudioProcessor
{
public:
    // The editor lives in a library above the processor; the application sets
    // this so that createEditor can build it. Without it a generic editor is shown.
    using EditorFactory = juce::AudioProcessorEditor* (*)(NorvaProcessor&);
    static inline EditorFactory editorFactory = nullptr;

    // The voice render, called for every rendered voice of an engine block.
    // The processor calls the engine's render; tests may install their own.
    using VoiceRenderFn = bool (*)(void* user, synth_voice_t* voice, const synth_voice_input_t* input,
                                   const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                                   float gain, uint8_t* patchImage, bool fading, uint32_t blockCounter,
                                   const synth_tuning_t* tuning, float* meterState, uint8_t monitorPoint);

    NorvaProcessor();
    ~NorvaProcessor() override;

    // The processor is tens of megabytes (the engine's scratch pool, the undo
    // ring) that its constructor clears. Its storage comes with every page
    // already mapped: one call to the kernel instead of a fault per page on
    // first touch, which made construction the slowest step of start-up.
    // Only the aligned forms: the class is over-aligned (the engine's voice
    // scratch), and a plain class operator new would take over from the
    // aligned global one and return storage on the default 16 bytes.
    static void* operator new(std::size_t size, std::align_val_t alignment);
    static void operator delete(void* p, std::align_val_t alignment) noexcept;

    // --- juce::AudioProcessor ---
    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    const juce::String getName() const override { return "Norva V"; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool supportsMPE() const override { return true; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }

    int getNumPrograms() override { return SYNTH_BANK_SIZE; }
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int index, const juce::String& newName) override;

    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

    // --- Document operations (message thread) ---
    // Each takes its one undo snapshot and sends its broadcasts.
    void loadPatch(uint64_t index);
    void replacePatch(const metapatch_patch_t& patch);
    bool movePatch(uint64_t from, uint64_t to);
    void undo();
    void redo();
    // Tuning slots. applyTuning writes the definition's table and the filtered
    // name into a slot (8 or more: slot 0) and sends no broadcast: the audio
    // thread picks the table up at its next block and the editor refreshes
    // its own toolbar. resetTuning is applyTuning with the plain table and no
    // name. setGlobalTuning (0..7, else nothing) resolves the active tuning
    // and sends the tuning broadcast.
    void applyTuning(uint64_t slot, const juce::String& name, const synth_tuning_definition_t& definition);
    void resetTuning(uint64_t slot);
    void setGlobalTuning(uint64_t slot);
    // The voices fade out and are rebuilt from the current patch (a new bank).
    // May be called from any thread; a request is never lost.
    void requestPatchChange();
    // Resolves the active tuning from the current patch's tuning byte and the
    // global tuning index, for the editor (the audio thread resolves its own
    // copy at the start of every audio block).
    void resolveActiveTuning();
    // Copies of document fields for message-thread readers (taken under the lock).
    juce::String getCurrentPatchName();
    metapatch_patch_t copyCurrentPatch();

    // Sends the broadcasts and host-parameter deliveries that other threads
    // requested. Message thread; a timer calls it every few milliseconds.
    void deliverPendingNotifications();

    // The newest published feedback frame (message thread).
    void readFeedbackSnapshot(synth_feedback_frame_t& out) { feedbackSnapshot.read(out); }

    // --- Engine callbacks (audio thread, inside the MIDI interpreter) ---
    void onProgramChange(uint64_t program);
    void onTuningBulkDump(uint64_t program, const char* name, const uint8_t* data);
    void onTuningNoteChange(uint64_t program, const uint8_t* data, uint64_t length);
    void onPolyModeMessage(synth_poly_mode_t mode);
    // Host parameter written (any thread): reaches parameterListener on the
    // message thread, at once when called there.
    void onParameterChanged(metapatch_param_coords_t coords);

    // The editor's reports of its own changes to the host (message thread):
    // coordinates outside the host-parameter table do nothing. Notify sends
    // the parameter's current value to the host's listeners; it never writes
    // the parameter.
    void beginHostGesture(metapatch_param_coords_t coords);
    void notifyHostOfChange(metapatch_param_coords_t coords);
    void endHostGesture(metapatch_param_coords_t coords);

    bool isPatchChangePending() const;

    // Installed by the editor; message thread.
    std::function<void(metapatch_param_coords_t)> parameterListener;

    juce::ChangeBroadcaster patchReplacedBroadcaster;
    juce::ChangeBroadcaster bankChangedBroadcaster;
    juce::ChangeBroadcaster polyModeBroadcaster;
    juce::ChangeBroadcaster tuningBroadcaster;
    juce::ChangeBroadcaster tempoBroadcaster;
    juce::ChangeBroadcaster documentBroadcaster;
    juce::ChangeBroadcaster prepareBroadcaster;

    // Guards document and undoRing. Message thread: lock(); audio thread: try_lock() only.
    synth_document_lock_t documentLock;
    synth_undo_ring_t undoRing;
    synth_document_t document;
    juce::ApplicationProperties settings;
    juce::AudioBuffer<float> scratchBuffer;
    synth_feedback_exchange_t feedbackSnapshot;
    synth_engine_t engine;

    synth_resampler_pair_t* resamplers = nullptr;
    juce::MidiKeyboardState keyboardState;
    NOEAudioParameter* hostParameters[SYNTH_HOST_PARAM_COUNT] = {};
    bool hostChangeDelivering[SYNTH_HOST_PARAM_COUNT] = {};
    bool gestureActive[SYNTH_HOST_PARAM_COUNT] = {};
    NOEAudioParameter::ChangedCallback paramChangedCallback;
    juce::MidiBuffer carryOverMidi;
    // The MIDI's one timeline to the engine: a patch change's wait, the delay
    // it leaves until the next rest, and a mono restrike's block.
    MidiTimeline midiTimeline{ &synth_midi_process, &NorvaProcessor::patchChangeAheadThunk, this };
    // The on-screen keyboard's events of one block, before they join the block's MIDI.
    juce::MidiBuffer keyboardEvents;
    std::atomic<const char*> activeTuningName{ nullptr }; // name field of the active user slot
    std::atomic<uint64_t> activeTuningIndex{ 8 };          // 0..7 a user slot, 8 the plain table
    uint32_t lastStateRestoreTime = 0;
    // What the last state restore left out; empty until the first restore.
    // Message thread.
    std::optional<synth_state_restore_report_t> lastRestoreReport;
    std::atomic<uint8_t> midiSelectedMode{ SYNTH_POLY_MODE_NONE };
    // Whether the output stage of the standalone application (the soft
    // clipper) runs: by default only there; offline renders ask for it. Read
    // by prepareToPlay.
    enum class OutputStage : uint8_t { standaloneOnly, always, never };
    OutputStage outputStage = OutputStage::standaloneOnly;
    // The editor's monitor point, copied into the engine every audio block.
    std::atomic<uint8_t> monitorPoint{ SYNTH_MONITOR_NONE };

    // After prepare the output is silent for the first half of this time and
    // fades in over the second: a device that opens never starts with a click.
    // An offline render runs it before its timeline.
    static constexpr double startupMs = 500.0;

    // Block processing state (audio thread; prepare while no callback runs).
    float hostRate = 1.0f;
    // Device time in ms since prepare, a sum of block lengths (the start-up
    // fade, the clock's elapsed time). An engine block's time and a MIDI
    // message's instant are worked out from their own frame, counted from the
    // clock's start, so that an instant reads the same wherever a device
    // block ends (the sum drifts by its rounding).
    double msClock = 0.0;
    double clockStartMs = 0.0; // msClock at the clock's start
    uint64_t clockFrames = 0;  // device frames since then, up to this block
    // Starts the clock at `ms` (prepare; a test skipping the start-up mute).
    void startClock(double ms)
    {
        msClock = clockStartMs = ms;
        clockFrames = 0;
    }
    float fadeGain = 0.0f;
    synth_output_dc_blocker_t dcBlockers[2]; // left, right; cleared by prepareToPlay
    bool hostTransportPlaying = false;
    // Published for the editor's tempo display.
    std::atomic<bool> hostPositionAvailable{ false };
    std::atomic<uint8_t> clockSource{ 0 }; // 0 unknown, 1 internal, 2 MIDI clock, 3 host
    std::atomic<uint32_t> tempoWord{ 120 };

    // Voice render used by the engine block (see VoiceRenderFn).
    static bool engineVoiceRender(void* user, synth_voice_t* voice, const synth_voice_input_t* input,
                                  const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                                  float gain, uint8_t* patchImage, bool fading, uint32_t blockCounter,
                                  const synth_tuning_t* tuning, float* meterState, uint8_t monitorPoint);
    VoiceRenderFn voiceRender;
    void* voiceRenderUser = nullptr;
    // Frames of the staged render the engine block uses with the engine's
    // voice render: one per voice, allocated with the processor.
    std::unique_ptr<synth_voice_frame_t[]> voiceFrames;

    // Counters for tests and diagnostics (audio thread).
    uint64_t engineBlocksRun = 0;
    uint64_t patchSwapsDone = 0;
    // Audio-thread requests dropped because the parking queue was full.
    std::atomic<uint32_t> droppedRequests{ 0 };

    // Bits of the pending notifications, in broadcaster order.
    enum NotificationBit : uint32_t
    {
        notifyPatchReplaced = 1u << 0,
        notifyBankChanged = 1u << 1,
        notifyPolyMode = 1u << 2,
        notifyTuning = 1u << 3,
        notifyTempo = 1u << 4,
        notifyDocument = 1u << 5,
        notifyPrepare = 1u << 6,
    };

private:
    struct NotificationTimer;
    struct ParkedRequest
    {
        enum Kind : uint8_t { programChange, tuningDump, tuningNote } kind;
        uint64_t program;
        uint64_t length;
        char name[17];
        uint8_t data[384];
    };
    static constexpr int parkedCapacity = 32;

    // Settings the audio thread copied from the document.
    struct BlockSettings
    {
        uint16_t internalClockTempo;
        uint8_t polyMode;
        uint8_t polyphony;
        uint8_t masterVolume;
        uint8_t forceInternalClock;
    };

    // --- audio thread ---
    void refreshFromDocument();             // try-locked copy of settings, mapping and active tuning
    void resolveAudioTuningLocked();
    bool beginDocumentAccess();             // try-lock; applies parked requests when it got the lock
    void endDocumentAccess();
    void applyParked();
    bool park(const ParkedRequest& request);
    void applyProgramChangeLocked(uint64_t program);
    void applyTuningDumpLocked(uint64_t program, const char* name, const uint8_t* data);
    void applyTuningNoteLocked(uint64_t program, const uint8_t* data, uint64_t length);
    void runEngineBlock(int j, int n, juce::MidiBuffer& midi);
    // Renders the block's voices (active ones and the display voice) into
    // rows of 2 x 48 samples: row k for the k-th active voice, whose index
    // lands in mixedVoices; returns the number of active voices and clears
    // allFaded when one of them did not fade.
    int renderVoices(const synth_voice_input_t* inputs, const float* inLeft, const float* inRight,
                     float (*rows)[2 * SYNTH_BLOCK_SIZE], int* mixedVoices, int displayVoice, bool fading,
                     uint32_t blockTime, bool& allFaded);
    void deliverMidi(const juce::MidiMessageMetadata& m, uint32_t time);
    // The instant (whole ms) of the device frame `frame` of the clock.
    uint32_t instantAt(uint64_t frame) const;
    // Whether a patch change is on its way: the MIDI then waits.
    bool patchChangeAhead() const;
    static bool patchChangeAheadThunk(void* user);
    // The effective MIDI mode from the MIDI-selected one and the document's,
    // and the answer to a change of mode or polyphony (before any MIDI that
    // follows it reaches the engine).
    void applyModeAndPolyphony();
    bool completePatchChange();
    void buildPendingVoice(int v);
    // Voices reset by the last patch change whose modules are not built yet
    // (bit v for voice v; audio thread only).
    uint32_t voicesToBuild = 0;
    void notifyFromAudioThread(uint32_t bits) { pendingNotifications.fetch_or(bits, std::memory_order_release); }

    // --- message thread ---
    void sendNotifications(uint32_t bits);
    void broadcastDocumentChanges(uint32_t changes);
    void deliverParameterChanged(int index);

    static void programChangeThunk(void* user, uint64_t program);
    static void tuningDumpThunk(void* user, uint64_t program, const char* name, const uint8_t* data);
    static void tuningNoteThunk(void* user, uint64_t program, const uint8_t* data, uint64_t length);
    static void polyModeThunk(void* user, synth_poly_mode_t mode);

    std::atomic<uint32_t> patchChangeRequests{ 0 };
    uint32_t patchChangesServed = 0; // audio thread
    std::atomic<bool> resetVoicesNow{ true };
    std::atomic<uint32_t> pendingNotifications{ 0 };
    std::atomic<uint64_t> pendingParameterDeliveries{ 0 };

    // Audio-thread copies of document data.
    synth_midi_mapping_t audioMapping{};
    synth_tuning_t activeTuning{};
    BlockSettings blockSettings{};
    bool holdsDocumentLock = false;
    ParkedRequest parked[parkedCapacity];
    int parkedHead = 0, parkedCount = 0;

    // Engine-block state.
    bool scratchClear = false;
    bool prepared = false;
    juce::MidiBufferIterator midiCursor;
    uint64_t carriedFrom = 0; // the clock frame where the block of carryOverMidi's messages began
    int deliveryLimit = 0;
    int deliveredEvents = 0; // events of the block's MIDI already given to the interpreter
    int blockClock = 1;          // clock of this audio block (step 2)
    double blockHostTempo = 0.0;
    double blockHostPosition = 0.0;
    uint8_t effectiveMode = SYNTH_POLY_MODE_MONO;
    float signalLevels[SYNTH_SIGNAL_LEVELS] = {};
    float mappingLevels[SYNTH_MAPPING_LEVELS] = {};
    float meterState[SYNTH_SIGNAL_LEVELS] = {};
    synth_feedback_t stagedSnapshot{};

    // The default document, kept for state restores.
    std::unique_ptr<synth_document_t> defaultDocument;

    std::unique_ptr<NotificationTimer> notificationTimer; // destroyed first: nothing is delivered after

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(NorvaProcessor)
};
