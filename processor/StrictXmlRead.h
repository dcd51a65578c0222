#pragma once
#include "base/strict_xml.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <string_view>

// The limits for a saved state (a full bank holds a few hundred elements and
// a few dozen names, nested a few levels).
inline constexpr strict_xml_limits_t synth_state_xml_limits { 256, 1 << 16, 4096, size_t(1) << 30 };
// The limits for a settings file and any value in it holding XML (a few
// dozen elements).
inline constexpr strict_xml_limits_t synth_settings_xml_limits { 256, 10000, 4096, size_t(1) << 30 };

// The program's one way to read an XML text: judged by strict_xml_scan, then
// read by JUCE's reader, which sees only a text the judgement took. The tree
// must hold the elements, nested as deep, that the judgement counted;
// otherwise (never expected) nothing is returned. `report` receives the
// judgement's counts or its fault.
std::unique_ptr<juce::XmlElement> synth_read_xml(std::string_view text, const strict_xml_limits_t& limits,
                                                 strict_xml_report_t* report = nullptr);
// The same for the text of a String (a value of a settings file).
std::unique_ptr<juce::XmlElement> synth_read_xml(const juce::String& text, const strict_xml_limits_t& limits,
                                                 strict_xml_report_t* report = nullptr);

// Elements (not text) in a tree and its depth (the root alone is 1), counted
// without recursion.
void synth_xml_tree_shape(const juce::XmlElement& root, size_t& elements, size_t& depth);
