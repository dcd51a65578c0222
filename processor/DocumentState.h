#pragma once
// The saved state of the document: an XML tree in JUCE's binary wrapper.
#include "processor/document.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstddef>
#include <memory>
#include <string_view>

// What a restore could not take over from the state: the parts the writer
// always writes that were missing, and elements that failed their checks.
struct synth_state_restore_report_t
{
    bool read = false;                 // a "State" root was parsed
    bool mappingDropped = false;       // no "MIDIMapping"
    bool currentPatchDropped = false;  // "CurrentPatch" missing or damaged
    bool tuningsDropped = false;       // no "Tunings"
    int tuningsDamaged = 0;            // "Tuning" children not restored in full
    int patchesDropped = 0;            // bank slots not restored
    int settingsDamaged = 0;           // attributes of "State" or "MIDIMapping" missing, or
                                       // not a whole number in their range

    bool complete() const
    {
        return read && !mappingDropped && !currentPatchDropped && !tuningsDropped && tuningsDamaged == 0
               && patchesDropped == 0 && settingsDamaged == 0;
    }
};

// Builds the "State" tree of the whole document.
std::unique_ptr<juce::XmlElement> synth_state_to_xml(const synth_document_t& doc);

// Reads a "State" tree into doc. The caller passes doc already reset to the
// default document, so parts the state omits come back as defaults.
// Returns false, changing nothing, when the root is not a "State" element.
bool synth_state_from_xml(const juce::XmlElement& root, synth_document_t& doc,
                          synth_state_restore_report_t* report = nullptr);

// The binary-wrapped form ("VC2!" magic, length, UTF-8 XML, NUL).
void synth_state_save(const synth_document_t& doc, juce::MemoryBlock& dest);

// Restores into out from a binary-wrapped state. out is first set to
// defaults; on false (too short, no magic, no "State" root) the caller keeps
// its document as it was.
// `report`, when given, says what was left out.
bool synth_state_load(const void* data, int sizeInBytes, const synth_document_t& defaults, synth_document_t& out,
                      synth_state_restore_report_t* report = nullptr);

// Program renaming: filters a new name to the characters a name may hold and
// stores it as Latin-1 into a 17-byte patch name field (at most 16 bytes and a
// NUL). Returns false, leaving the field alone, when nothing but blanks remains.
bool synth_store_program_name(const juce::String& newName, char* nameField);
