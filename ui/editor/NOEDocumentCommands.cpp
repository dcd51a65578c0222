#include "ui/editor/NOEDocumentCommands.h"
#include "ui/editor/NOEDecimalEntry.h"

#include "patch/default_patch.h"
#include "patch/factory_bank.h"
#include "patch/patch_xml_juce.h"
#include "patch/randomizer.h"

#include <cstring>
#include <memory>

void noePushUndo(NOECommandHost& host)
{
    auto& p = host.getProcessor();
    {
        NOEDocumentLock l(p);
        synth_undo_push(p.undoRing, p.document);
    }
    host.historyChanged();
}

void noeUndo(NOECommandHost& host)
{
    host.getProcessor().undo();
    host.historyChanged();
}

void noeRedo(NOECommandHost& host)
{
    host.getProcessor().redo();
    host.historyChanged();
}

static uint64_t bankIndexOf(NorvaProcessor& p)
{
    NOEDocumentLock l(p);
    return p.document.bankIndex;
}

bool noeSelectNextPatch(NOECommandHost& host)
{
    const uint64_t i = bankIndexOf(host.getProcessor());
    if (i >= SYNTH_BANK_SIZE - 1)
        return false;
    host.selectPatch((int) i + 1);
    return true;
}

bool noeSelectPreviousPatch(NOECommandHost& host)
{
    const uint64_t i = bankIndexOf(host.getProcessor());
    if (i == 0 || i >= SYNTH_BANK_SIZE)
        return false;
    host.selectPatch((int) i - 1);
    return true;
}

void noeResetPatch(NOECommandHost& host)
{
    metapatch_patch_t empty;
    metapatch_make_empty_patch(&empty);
    host.getProcessor().replacePatch(empty);
}

void noeResetBank(NOECommandHost& host, bool factory)
{
    // Built before the lock: the bank is 196 KB, so it lives on the heap.
    auto bank = std::make_unique<metapatch_patch_t[]>(SYNTH_BANK_SIZE);
    for (int i = 0; i < SYNTH_BANK_SIZE; ++i)
        metapatch_make_empty_patch(&bank[(size_t) i]);
    if (factory)
        metapatch_load_factory_bank(bank.get());
    noeReplaceBank(host, bank.get());
}

void noeReplaceBank(NOECommandHost& host, const metapatch_patch_t* bank)
{
    auto& p = host.getProcessor();
    {
        NOEDocumentLock l(p);
        synth_undo_push(p.undoRing, p.document);
        std::memcpy(p.document.bank, bank, sizeof p.document.bank);
        p.document.bankIndex = 0;
        p.document.currentPatch = p.document.bank[0];
        p.requestPatchChange();
    }
    host.historyChanged();
    p.bankChangedBroadcaster.sendChangeMessage();
    p.patchReplacedBroadcaster.sendChangeMessage();
}

metapatch_change_set_t noeEverythingChanged()
{
    metapatch_change_set_t changes;
    std::memset(changes.modules, METAPATCH_CHANGE_ALL, sizeof changes.modules);
    return changes;
}

void noeReplaceCurrentPatchInPlace(NOECommandHost& host, const metapatch_patch_t& patch)
{
    auto& p = host.getProcessor();
    {
        NOEDocumentLock l(p);
        synth_undo_push(p.undoRing, p.document);
        p.document.currentPatch = patch;
    }
    host.historyChanged();
    host.applyChangeSet(noeEverythingChanged());
    host.currentPatchReplacedInPlace();
}

void noeRandomizePatch(NOECommandHost& host)
{
    metapatch_patch_t patch = host.getProcessor().copyCurrentPatch();
    metapatch_randomize(&patch);
    noeReplaceCurrentPatchInPlace(host, patch);
    host.updateToolbarState();
}

void noeWritePatchName(metapatch_patch_t& patch, const juce::String& name)
{
    char* field = patch.name();
    std::memset(field, 0, METAPATCH_NAME_SIZE);
    int n = 0;
    for (auto t = name.getCharPointer(); !t.isEmpty() && n < (int) METAPATCH_NAME_SIZE - 1;)
    {
        const juce::juce_wchar c = t.getAndAdvance();
        if (c > 0 && c < 256)
            field[n++] = (char) (uint8_t) c;
    }
}

// One snapshot, then the write, all under the lock.
template <typename Write>
static void writeDocument(NOECommandHost& host, Write&& write)
{
    auto& p = host.getProcessor();
    {
        NOEDocumentLock l(p);
        synth_undo_push(p.undoRing, p.document);
        write(p.document);
    }
    host.historyChanged();
}

// Stores the current patch into its bank slot after `edit` has changed it.
template <typename Edit>
static void storeCurrentPatch(NOECommandHost& host, Edit&& edit)
{
    writeDocument(host,
                  [&edit](synth_document_t& doc)
                  {
                      edit(doc);
                      if (doc.bankIndex < SYNTH_BANK_SIZE)
                          doc.bank[doc.bankIndex] = doc.currentPatch;
                  });
    host.getProcessor().bankChangedBroadcaster.sendChangeMessage();
}

void noeSaveCurrentPatch(NOECommandHost& host)
{
    storeCurrentPatch(host, [](synth_document_t& doc) {
        const char* name = doc.currentPatch.name();
        if (std::strcmp(name, "(random)") == 0 || std::strcmp(name, "(empty)") == 0)
            noeWritePatchName(doc.currentPatch, "User" + juce::String(doc.bankIndex + 1));
    });
}

bool noeRenameCurrentPatch(NOECommandHost& host, const juce::String& name)
{
    if (name.length() < 2)
        return false;
    storeCurrentPatch(host, [&name](synth_document_t& doc) { noeWritePatchName(doc.currentPatch, name); });
    return true;
}

void noeSetPolyphony(NOECommandHost& host, int voices)
{
    writeDocument(host, [voices](synth_document_t& doc) { doc.polyphony = (uint8_t) juce::jlimit(1, 16, voices); });
    host.getProcessor().polyModeBroadcaster.sendChangeMessage();
}

void noeToggleForceInternalClock(NOECommandHost& host)
{
    writeDocument(host, [](synth_document_t& doc) { doc.forceInternalClock = doc.forceInternalClock ? 0 : 1; });
    host.getProcessor().tempoBroadcaster.sendChangeMessage();
    host.updateToolbarState();
}

int noeParseTempoEntry(const juce::String& text)
{
    return noeReadDecimalEntry(text, 1000000).whole;
}

int noeClampTempo(int bpm)
{
    return juce::jlimit(5, 500, bpm);
}

bool noeSetInternalTempo(NOECommandHost& host, int bpm)
{
    if (!noeIsValidTempoEntry(bpm))
        return false;
    writeDocument(host, [bpm](synth_document_t& doc) { doc.internalClockTempo = (uint16_t) noeClampTempo(bpm); });
    host.getProcessor().tempoBroadcaster.sendChangeMessage();
    host.updateToolbarState();
    return true;
}

void noeCyclePolyMode(NOECommandHost& host)
{
    auto& p = host.getProcessor();
    if (p.midiSelectedMode.load() >= SYNTH_POLY_MODE_NONE)
        writeDocument(host, [](synth_document_t& doc) { doc.polyMode = (uint8_t) ((doc.polyMode + 1u) % 3u); });
    p.midiSelectedMode.store(SYNTH_POLY_MODE_NONE);
    p.polyModeBroadcaster.sendChangeMessage();
}

void noeWriteDocumentByte(NOECommandHost& host, uint8_t& field, uint8_t value)
{
    writeDocument(host, [&field, value](synth_document_t&) { field = value; });
}

void noeWriteDocumentWord(NOECommandHost& host, int32_t& field, int32_t value)
{
    writeDocument(host, [&field, value](synth_document_t&) { field = value; });
}

void noeSetAdvancedView(NorvaProcessor& processor, bool advanced)
{
    NOEDocumentLock l(processor);
    processor.document.inAdvancedView = advanced ? 1 : 0;
}

bool noeToggleSetting(juce::PropertySet& settings, const juce::String& key)
{
    const bool value = !settings.getBoolValue(key, false);
    settings.setValue(key, value);
    return value;
}

bool noeCloseWindow(juce::Component& editor)
{
    auto* window = editor.findParentComponentOfClass<juce::DocumentWindow>();
    if (window == nullptr)
        return false;
    window->closeButtonPressed();
    return true;
}
