// Saved state and program renaming. The slow work (XML building and parsing)
// runs on a temporary outside the document lock; only the copies are locked.
#include "processor/NorvaProcessor.h"

#include "processor/DocumentState.h"

#include <cstring>

void NorvaProcessor::changeProgramName(int index, const juce::String& newName)
{
    if ((unsigned) index >= (unsigned) SYNTH_BANK_SIZE)
        return;
    char name[METAPATCH_NAME_SIZE];
    std::memset(name, 0, sizeof name);
    if (!synth_store_program_name(newName, name))
        return;
    documentLock.lock();
    std::memcpy(document.bank[index].name(), name, sizeof name);
    if ((uint64_t) index == document.bankIndex)
        std::memcpy(document.currentPatch.name(), name, sizeof name);
    documentLock.unlock();
    bankChangedBroadcaster.sendChangeMessage();
}

void NorvaProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    auto copy = std::make_unique<synth_document_t>();
    documentLock.lock();
    std::memcpy(copy.get(), &document, sizeof document);
    documentLock.unlock();
    synth_state_save(*copy, destData);
}

void NorvaProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    lastStateRestoreTime = juce::Time::getMillisecondCounter();
    auto restored = std::make_unique<synth_document_t>();
    lastRestoreReport.emplace();
    if (synth_state_load(data, sizeInBytes, *defaultDocument, *restored, &*lastRestoreReport))
    {
        documentLock.lock();
        std::memcpy(&document, restored.get(), sizeof document);
        documentLock.unlock();
    }
    resolveActiveTuning();
    for (auto* b : { &patchReplacedBroadcaster, &bankChangedBroadcaster, &tuningBroadcaster, &tempoBroadcaster,
                     &polyModeBroadcaster, &documentBroadcaster })
        b->sendChangeMessage();
}
