#pragma once
// A patch as an XML element (the saved state's "CurrentPatch" and "Patch"
// elements). The only part of the patch model that uses JUCE.
//
//   <Tag empty="1"/>                          the default empty patch
//   <Tag name="...">BASE64 OF THE RECORD</Tag> any other patch
//
// The name attribute is informative; the reader takes the name from the record.
#include "patch/patch.h"

#include <juce_core/juce_core.h>

#include <memory>

// Builds the element for the patch. The bare "empty" marker is written only
// for a patch equal to the default empty patch (bytes 0-959 and name), so
// that no edit is lost.
std::unique_ptr<juce::XmlElement> metapatch_to_xml(const metapatch_patch_t& patch, const juce::String& tag);

// Writes the patch from an element with the expected tag: the default empty
// patch for empty="1", else the Base64 record. Anything else (another tag,
// bad Base64, a record of the wrong size or header) leaves the patch as it
// was and returns false.
bool metapatch_from_xml(const juce::XmlElement& element, metapatch_patch_t& patch, const juce::String& tag);

// Latin-1 bytes (up to the first NUL or maxBytes) as text, one character per
// byte: juce::String(const char*) would read them as UTF-8.
juce::String metapatch_latin1_to_string(const char* bytes, size_t maxBytes);

// The name as text, converting each Latin-1 byte to its character.
juce::String metapatch_name_to_string(const metapatch_patch_t& patch);
