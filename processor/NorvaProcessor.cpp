#include "processor/NorvaProcessor.h"

#include "patch/patch_xml_juce.h"

#include "engine/midi_interpreter.h"
#include "patch/default_patch.h"
#include "patch/factory_bank.h"
#include "tuning/tuning_name.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <sys/mman.h>
#include <unistd.h>

// Turns the notification bits that other threads set into broadcasts, and
// delivers host-parameter changes, on the message thread.
struct NorvaProcessor::NotificationTimer final : public juce::Timer
{
    explicit NotificationTimer(NorvaProcessor& p) : processor(p) {}
    void timerCallback() override { processor.deliverPendingNotifications(); }
    NorvaProcessor& processor;
};

namespace
{
constexpr int kNotificationIntervalMs = 10;

// Byte of the patch settings module that chooses the tuning.
constexpr size_t kTuningByte = 6;

uint32_t notificationBitsFor(uint32_t changes)
{
    uint32_t bits = 0;
    if (changes & SYNTH_CHANGED_PATCH_REPLACED)
        bits |= NorvaProcessor::notifyPatchReplaced;
    if (changes & SYNTH_CHANGED_BANK)
        bits |= NorvaProcessor::notifyBankChanged;
    if (changes & SYNTH_CHANGED_POLY_MODE)
        bits |= NorvaProcessor::notifyPolyMode;
    if (changes & SYNTH_CHANGED_TUNING)
        bits |= NorvaProcessor::notifyTuning;
    if (changes & SYNTH_CHANGED_TEMPO)
        bits |= NorvaProcessor::notifyTempo;
    if (changes & SYNTH_CHANGED_DOCUMENT)
        bits |= NorvaProcessor::notifyDocument;
    return bits;
}

// 0..7 a user tuning slot, 8 the plain 12-tone table.
uint64_t tuningIndexOf(const synth_document_t& doc)
{
    const uint8_t b = doc.currentPatch.bytes[kTuningByte];
    if (b >= 1 && b <= 8)
        return b - 1u;
    if (b == 0)
        return doc.globalTuningIndex < SYNTH_TUNING_SLOTS ? doc.globalTuningIndex : 8;
    return 8;
}

// The factory bank as the program ships it; slots the image does not reach
// hold the default empty patch.
void loadFactoryBank(metapatch_patch_t (&bank)[SYNTH_BANK_SIZE])
{
    for (auto& p : bank)
        metapatch_make_empty_patch(&p);
    metapatch_load_factory_bank(bank);
}

struct ScopedDocumentLock
{
    explicit ScopedDocumentLock(synth_document_lock_t& l) : lock(l) { lock.lock(); }
    ~ScopedDocumentLock() { lock.unlock(); }
    synth_document_lock_t& lock;
};
} // namespace

NorvaProcessor::NorvaProcessor()
    : juce::AudioProcessor(BusesProperties()
                               .withOutput("Output", juce::AudioChannelSet::stereo(), true)
                               .withInput("Input", juce::AudioChannelSet::stereo(), true)),
      voiceRender(&NorvaProcessor::engineVoiceRender),
      voiceFrames(std::make_unique<synth_voice_frame_t[]>(SYNTH_VOICE_COUNT))
{
    synth_undo_clear(undoRing);
    std::memset(&document, 0, sizeof document);

    // The engine: callbacks empty, default tuning, poly, gain 1, every voice
    // built with its scratch shares, the pool cleared. The interpreter reads
    // the audio thread's copy of the document's MIDI mapping.
    synth_engine_init(&engine, &audioMapping);
    // The first engine block resets every voice and copies the current patch.
    patchChangeRequests.store(1);
    patchChangesServed = 0;
    resetVoicesNow.store(true);

    {
        juce::PropertiesFile::Options options;
        options.applicationName = "NorvaV";
        options.filenameSuffix = ".xml";
#if JUCE_LINUX || JUCE_BSD
        options.folderName = ".config/Norva V";
#else
        options.folderName = "";
#endif
        options.osxLibrarySubFolder = "Application Support/Norva V";
        options.commonToAllUsers = false;
        options.ignoreCaseOfKeyNames = false;
        // Written only by the editor's atomic save: JUCE's own save reports
        // success on a short write and its destructor would save on its own.
        options.doNotSave = true;
        options.millisecondsBeforeSaving = -1;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        options.processLock = nullptr;
        settings.setStorageParameters(options);
    }

    {
        auto bank = std::make_unique<metapatch_patch_t[]>(SYNTH_BANK_SIZE);
        auto& bankArray = *reinterpret_cast<metapatch_patch_t(*)[SYNTH_BANK_SIZE]>(bank.get());
        loadFactoryBank(bankArray);
        defaultDocument = std::make_unique<synth_document_t>();
        synth_document_init_default(*defaultDocument, bankArray);
        std::memcpy(&document, defaultDocument.get(), sizeof document);
    }

    resamplers = synth_resampler_pair_new();

    engine.poly_mode_callback = &NorvaProcessor::polyModeThunk;
    engine.program_change_callback = &NorvaProcessor::programChangeThunk;
    engine.tuning_dump_callback = &NorvaProcessor::tuningDumpThunk;
    engine.tuning_note_callback = &NorvaProcessor::tuningNoteThunk;
    engine.callback_user = this;

    paramChangedCallback = [this](metapatch_param_coords_t c) { onParameterChanged(c); };

    for (int i = 0; i < SYNTH_HOST_PARAM_COUNT; ++i)
    {
        const juce::String name = NOEAudioParameter::nameFor(synth_host_param_coords[i]);
        if (name.isEmpty())
            continue;
        auto* p = new NOEAudioParameter(name, &document.currentPatch, synth_host_param_coords[i],
                                        &paramChangedCallback, &documentLock);
        hostParameters[i] = p;
        addParameter(p);
    }

    // The audio thread's copies start from the default document.
    blockSettings = { document.internalClockTempo, document.polyMode, document.polyphony, document.masterVolume,
                      document.forceInternalClock };
    audioMapping = document.midiMapping;
    // The plain table until the first audio block resolves the active tuning.
    std::memcpy(activeTuning.note, synth_tuning_default_table.note, sizeof activeTuning.note);
    std::memcpy(activeTuning.fraction, synth_tuning_default_table.fraction, sizeof activeTuning.fraction);
    engine.tuning_note = activeTuning.note;
    engine.tuning_fraction = activeTuning.fraction;

    notificationTimer = std::make_unique<NotificationTimer>(*this);
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        notificationTimer->startTimer(kNotificationIntervalMs);
}

// A new-expression picks the aligned form only for an over-aligned class; at
// the default alignment it would look for the plain one, which is not there.
static_assert(alignof(NorvaProcessor) > __STDCPP_DEFAULT_NEW_ALIGNMENT__);

void* NorvaProcessor::operator new(std::size_t size, std::align_val_t alignment)
{
    void* p = ::operator new(size, alignment);
#ifdef MADV_POPULATE_WRITE
    // The whole pages inside the block; a kernel without the call leaves them
    // to the constructor's first touch, as before.
    const auto page = (std::uintptr_t) sysconf(_SC_PAGESIZE);
    const auto begin = ((std::uintptr_t) p + page - 1) & ~(page - 1);
    const auto end = ((std::uintptr_t) p + size) & ~(page - 1);
    if (end > begin)
        madvise((void*) begin, end - begin, MADV_POPULATE_WRITE);
#endif
    return p;
}

void NorvaProcessor::operator delete(void* p, std::align_val_t alignment) noexcept
{
    ::operator delete(p, alignment);
}

NorvaProcessor::~NorvaProcessor()
{
    // Nothing may be delivered into a half-destroyed processor.
    notificationTimer = nullptr;
    carryOverMidi.clear();
    paramChangedCallback = nullptr;
    synth_resampler_pair_free(resamplers);
    resamplers = nullptr;
    engine.program_change_callback = nullptr;
    engine.tuning_dump_callback = nullptr;
    engine.tuning_note_callback = nullptr;
    engine.poly_mode_callback = nullptr;
}

juce::AudioProcessorEditor* NorvaProcessor::createEditor()
{
    if (editorFactory != nullptr)
        return editorFactory(*this);
    return new juce::GenericAudioProcessorEditor(*this);
}

// ---------------------------------------------------------------------------
// Notifications
// ---------------------------------------------------------------------------
void NorvaProcessor::sendNotifications(uint32_t bits)
{
    juce::ChangeBroadcaster* const order[] = { &patchReplacedBroadcaster, &bankChangedBroadcaster,
                                               &polyModeBroadcaster,      &tuningBroadcaster,
                                               &tempoBroadcaster,         &documentBroadcaster,
                                               &prepareBroadcaster };
    for (int i = 0; i < 7; ++i)
        if (bits & (1u << i))
            order[i]->sendChangeMessage();
}

void NorvaProcessor::broadcastDocumentChanges(uint32_t changes)
{
    sendNotifications(notificationBitsFor(changes));
}

void NorvaProcessor::deliverPendingNotifications()
{
    const uint32_t bits = pendingNotifications.exchange(0, std::memory_order_acquire);
    if (bits != 0)
        sendNotifications(bits);
    const uint64_t params = pendingParameterDeliveries.exchange(0, std::memory_order_acquire);
    for (int i = 0; i < SYNTH_HOST_PARAM_COUNT; ++i)
        if (params & (uint64_t { 1 } << i))
            deliverParameterChanged(i);
}

void NorvaProcessor::deliverParameterChanged(int index)
{
    if (!parameterListener)
        return;
    hostChangeDelivering[index] = true;
    parameterListener(synth_host_param_coords[index]);
    hostChangeDelivering[index] = false;
}

void NorvaProcessor::onParameterChanged(metapatch_param_coords_t coords)
{
    const int index = synth_host_param_index(coords);
    if (index < 0)
        return;
    if (juce::MessageManager::existsAndIsCurrentThread())
        deliverParameterChanged(index);
    else
        pendingParameterDeliveries.fetch_or(uint64_t { 1 } << index, std::memory_order_release);
}

void NorvaProcessor::beginHostGesture(metapatch_param_coords_t coords)
{
    const int i = synth_host_param_index(coords);
    if (i < 0 || hostParameters[i] == nullptr)
        return;
    hostParameters[i]->beginChangeGesture();
    gestureActive[i] = true;
}

void NorvaProcessor::notifyHostOfChange(metapatch_param_coords_t coords)
{
    const int i = synth_host_param_index(coords);
    if (i < 0 || hostParameters[i] == nullptr)
        return;
    // Only the listeners hear the value: writing it back would quantise the
    // byte again and lose one step for some bytes.
    hostParameters[i]->sendValueChangedMessageToListeners(hostParameters[i]->getValue());
}

void NorvaProcessor::endHostGesture(metapatch_param_coords_t coords)
{
    const int i = synth_host_param_index(coords);
    if (i < 0 || hostParameters[i] == nullptr)
        return;
    hostParameters[i]->endChangeGesture();
    gestureActive[i] = false;
}

// ---------------------------------------------------------------------------
// Document operations (message thread)
// ---------------------------------------------------------------------------
void NorvaProcessor::requestPatchChange()
{
    patchChangeRequests.fetch_add(1, std::memory_order_acq_rel);
}

bool NorvaProcessor::isPatchChangePending() const
{
    return patchChangeRequests.load(std::memory_order_acquire) != patchChangesServed;
}

void NorvaProcessor::loadPatch(uint64_t index)
{
    uint32_t changes;
    {
        ScopedDocumentLock l(documentLock);
        changes = synth_document_load_patch(document, undoRing, index);
        if (changes & SYNTH_CHANGED_PATCH_CHANGE_PENDING)
            requestPatchChange();
    }
    broadcastDocumentChanges(changes);
}

void NorvaProcessor::replacePatch(const metapatch_patch_t& patch)
{
    const metapatch_patch_t copy = patch;
    uint32_t changes;
    {
        ScopedDocumentLock l(documentLock);
        changes = synth_document_replace_patch(document, undoRing, copy);
    }
    broadcastDocumentChanges(changes);
}

bool NorvaProcessor::movePatch(uint64_t from, uint64_t to)
{
    uint32_t changes;
    {
        ScopedDocumentLock l(documentLock);
        changes = synth_document_move_patch(document, undoRing, from, to);
        if (changes & SYNTH_CHANGED_PATCH_CHANGE_PENDING)
            requestPatchChange();
    }
    broadcastDocumentChanges(changes);
    return changes != SYNTH_CHANGED_NOTHING;
}

void NorvaProcessor::undo()
{
    uint32_t changes;
    {
        ScopedDocumentLock l(documentLock);
        changes = synth_undo_undo(undoRing, document);
    }
    if (changes == SYNTH_CHANGED_NOTHING)
        return;
    resolveActiveTuning();
    broadcastDocumentChanges(changes);
}

void NorvaProcessor::redo()
{
    uint32_t changes;
    {
        ScopedDocumentLock l(documentLock);
        changes = synth_undo_redo(undoRing, document);
    }
    if (changes == SYNTH_CHANGED_NOTHING)
        return;
    resolveActiveTuning();
    broadcastDocumentChanges(changes);
}

void NorvaProcessor::applyTuning(uint64_t slot, const juce::String& name, const synth_tuning_definition_t& definition)
{
    const std::string text = name.toStdString();
    ScopedDocumentLock l(documentLock);
    synth_document_apply_tuning(document, undoRing, slot, definition, text.c_str());
}

void NorvaProcessor::resetTuning(uint64_t slot)
{
    applyTuning(slot, {}, synth_tuning_definition_default());
}

void NorvaProcessor::setGlobalTuning(uint64_t slot)
{
    uint32_t changes;
    {
        ScopedDocumentLock l(documentLock);
        changes = synth_document_set_global_tuning(document, undoRing, slot);
    }
    if (changes == SYNTH_CHANGED_NOTHING)
        return;
    resolveActiveTuning();
    broadcastDocumentChanges(changes);
}

void NorvaProcessor::resolveActiveTuning()
{
    ScopedDocumentLock l(documentLock);
    const uint64_t index = tuningIndexOf(document);
    activeTuningIndex.store(index, std::memory_order_relaxed);
    activeTuningName.store(index < SYNTH_TUNING_SLOTS ? document.tunings[index].name : nullptr,
                           std::memory_order_relaxed);
}

juce::String NorvaProcessor::getCurrentPatchName()
{
    return metapatch_name_to_string(copyCurrentPatch());
}

metapatch_patch_t NorvaProcessor::copyCurrentPatch()
{
    ScopedDocumentLock l(documentLock);
    return document.currentPatch;
}

// ---------------------------------------------------------------------------
// Host programs
// ---------------------------------------------------------------------------
int NorvaProcessor::getCurrentProgram()
{
    ScopedDocumentLock l(documentLock);
    return (int) document.bankIndex;
}

void NorvaProcessor::setCurrentProgram(int index)
{
    if ((unsigned) index >= (unsigned) SYNTH_BANK_SIZE || (uint64_t) index == (uint64_t) getCurrentProgram())
        return;
    const uint32_t now = juce::Time::getMillisecondCounter();
    if ((uint32_t) (now - lastStateRestoreTime) < 1000u)
        return;
    loadPatch((uint64_t) index);
}

const juce::String NorvaProcessor::getProgramName(int index)
{
    if ((unsigned) index >= (unsigned) SYNTH_BANK_SIZE)
        return {};
    char name[METAPATCH_NAME_SIZE];
    {
        ScopedDocumentLock l(documentLock);
        const metapatch_patch_t& p =
            (uint64_t) index == document.bankIndex ? document.currentPatch : document.bank[index];
        std::memcpy(name, p.name(), sizeof name);
    }
    return metapatch_latin1_to_string(name, sizeof name);
}

// ---------------------------------------------------------------------------
// Engine callbacks (audio thread)
// ---------------------------------------------------------------------------
void NorvaProcessor::programChangeThunk(void* user, uint64_t program)
{
    static_cast<NorvaProcessor*>(user)->onProgramChange(program);
}

void NorvaProcessor::tuningDumpThunk(void* user, uint64_t program, const char* name, const uint8_t* data)
{
    static_cast<NorvaProcessor*>(user)->onTuningBulkDump(program, name, data);
}

void NorvaProcessor::tuningNoteThunk(void* user, uint64_t program, const uint8_t* data, uint64_t length)
{
    static_cast<NorvaProcessor*>(user)->onTuningNoteChange(program, data, length);
}

void NorvaProcessor::polyModeThunk(void* user, synth_poly_mode_t mode)
{
    static_cast<NorvaProcessor*>(user)->onPolyModeMessage(mode);
}

bool NorvaProcessor::park(const ParkedRequest& request)
{
    documentLock.set_audio_waiting(true);
    // Only the latest program change matters: a parked one is replaced.
    if (request.kind == ParkedRequest::programChange)
        for (int i = 0; i < parkedCount; ++i)
            if (auto& r = parked[(parkedHead + i) % parkedCapacity]; r.kind == ParkedRequest::programChange)
            {
                r = request;
                return true;
            }
    if (parkedCount == parkedCapacity)
    {
        droppedRequests.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    parked[(parkedHead + parkedCount) % parkedCapacity] = request;
    ++parkedCount;
    return true;
}

void NorvaProcessor::applyParked()
{
    while (parkedCount > 0)
    {
        const ParkedRequest& r = parked[parkedHead];
        switch (r.kind)
        {
        case ParkedRequest::programChange:
            applyProgramChangeLocked(r.program);
            break;
        case ParkedRequest::tuningDump:
            applyTuningDumpLocked(r.program, r.name, r.data);
            break;
        case ParkedRequest::tuningNote:
            applyTuningNoteLocked(r.program, r.data, r.length);
            break;
        }
        parkedHead = (parkedHead + 1) % parkedCapacity;
        --parkedCount;
    }
}

bool NorvaProcessor::beginDocumentAccess()
{
    holdsDocumentLock = documentLock.try_lock();
    if (holdsDocumentLock)
    {
        applyParked();
        documentLock.set_audio_waiting(false);
    }
    return holdsDocumentLock;
}

void NorvaProcessor::endDocumentAccess()
{
    if (holdsDocumentLock)
        documentLock.unlock();
    holdsDocumentLock = false;
}

void NorvaProcessor::onProgramChange(uint64_t program)
{
    if (program >= SYNTH_BANK_SIZE)
        return;
    if (holdsDocumentLock)
    {
        applyProgramChangeLocked(program);
        return;
    }
    ParkedRequest r;
    r.kind = ParkedRequest::programChange;
    r.program = program;
    r.length = 0;
    park(r);
}

void NorvaProcessor::applyProgramChangeLocked(uint64_t program)
{
    const uint32_t changes = synth_document_load_patch(document, undoRing, program);
    if (changes & SYNTH_CHANGED_PATCH_CHANGE_PENDING)
        requestPatchChange();
    notifyFromAudioThread(notificationBitsFor(changes));
}

void NorvaProcessor::onTuningBulkDump(uint64_t program, const char* name, const uint8_t* data)
{
    if (program >= SYNTH_TUNING_SLOTS)
        return;
    if (holdsDocumentLock)
    {
        applyTuningDumpLocked(program, name, data);
        return;
    }
    ParkedRequest r;
    r.kind = ParkedRequest::tuningDump;
    r.program = program;
    r.length = 384;
    std::memset(r.name, 0, sizeof r.name);
    if (name != nullptr)
        for (int i = 0; i < 16 && name[i] != 0; ++i)
            r.name[i] = name[i];
    std::memcpy(r.data, data, 384);
    park(r);
}

void NorvaProcessor::applyTuningDumpLocked(uint64_t program, const char* name, const uint8_t* data)
{
    synth_undo_push(undoRing, document);
    synth_tuning_t& slot = document.tunings[program];
    for (int k = 0; k < 128; ++k)
    {
        const uint8_t semitone = data[3 * k] & 0x7F;
        const uint16_t fraction = (uint16_t) (((data[3 * k + 1] & 0x7F) << 7) | (data[3 * k + 2] & 0x7F));
        if (semitone == 127 && fraction == 0x3FFF)
            continue;
        slot.note[k] = semitone;
        slot.fraction[k] = fraction;
    }
    // At most 16 characters of the dump's name; control characters and the
    // like never reach the document.
    char text[17] = {};
    if (name != nullptr)
        for (int i = 0; i < 16 && name[i] != 0; ++i)
            text[i] = name[i];
    synth_tuning_filter_name(text, slot.name);
    notifyFromAudioThread(notifyTuning);
}

void NorvaProcessor::onTuningNoteChange(uint64_t program, const uint8_t* data, uint64_t length)
{
    if (program >= SYNTH_TUNING_SLOTS)
        return;
    if (holdsDocumentLock)
    {
        applyTuningNoteLocked(program, data, length);
        return;
    }
    ParkedRequest r;
    r.kind = ParkedRequest::tuningNote;
    r.program = program;
    // A parked change keeps whole groups up to the request's room (a valid
    // message holds at most 127 of them).
    uint64_t kept = length < 1 ? length : 1 + ((length - 1) / 4) * 4;
    if (kept > sizeof r.data)
        kept = 1 + ((sizeof r.data - 1) / 4) * 4;
    r.length = kept;
    std::memcpy(r.data, data, (size_t) kept);
    park(r);
}

void NorvaProcessor::applyTuningNoteLocked(uint64_t program, const uint8_t* data, uint64_t length)
{
    synth_tuning_t& slot = document.tunings[program];
    const uint64_t groups = length < 5 ? 0 : (length - 1) / 4;
    for (uint64_t g = 0; g < groups; ++g)
    {
        const uint8_t* p = data + 1 + 4 * g;
        const uint8_t key = p[0] & 0x7F;
        const uint8_t semitone = p[1] & 0x7F;
        const uint16_t fraction = (uint16_t) (((p[2] & 0x7F) << 7) | (p[3] & 0x7F));
        if (semitone == 127 && fraction == 0x3FFF)
            continue;
        slot.note[key] = semitone;
        slot.fraction[key] = fraction;
    }
    notifyFromAudioThread(notifyTuning);
}

void NorvaProcessor::onPolyModeMessage(synth_poly_mode_t mode)
{
    midiSelectedMode.store((uint8_t) mode, std::memory_order_relaxed);
    notifyFromAudioThread(notifyPolyMode);
    // At once: the messages after it play in the new mode once the voices
    // are rebuilt for it.
    applyModeAndPolyphony();
}
