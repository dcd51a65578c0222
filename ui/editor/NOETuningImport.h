#pragma once
// Tuning files from disk: the chooser of "Import SCL/KBM/both/SYX..." and the
// reading of the chosen files for the import rules of tuning/tuning_import.h.
#include "tuning/tuning_import.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>

namespace NOETuningImport
{
inline const char* const chooserTitle = "Import tuning (SCL/KBM/both/SYX)";
// Chooser filters are case-sensitive on Linux: the upper-case forms too.
inline const char* const chooserPatterns = "*.scl;*.kbm;*.syx;*.SCL;*.KBM;*.SYX";
constexpr int chooserFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles |
                             juce::FileBrowserComponent::canSelectMultipleItems;

std::unique_ptr<juce::FileChooser> createChooser();

// Reads a whole file, refusing one above synth_tuning_file_size_limit before
// reading it (and one that grows beyond it while read).
synth_tuning_file_read_t readFile(const juce::File& file, std::string& bytes);

// The import of the chosen files, in the chooser's order.
synth_tuning_import_result_t importFiles(const juce::Array<juce::File>& files);
} // namespace NOETuningImport
