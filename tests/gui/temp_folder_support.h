#pragma once
// A new folder under the temporary directory, made and named in one step
// (mkdtemp): runs side by side (another build's suite, a parallel ctest)
// never pick the same one, as a name found free and made later could.
#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

inline juce::File makeTemporaryFolder(const juce::String& prefix)
{
    std::string path = juce::File::getSpecialLocation(juce::File::tempDirectory)
                           .getChildFile(prefix + "-XXXXXX")
                           .getFullPathName()
                           .toStdString();
    if (mkdtemp(path.data()) == nullptr)
        return {};
    // As a folder made the usual way (mkdtemp makes it 0700): tests that
    // switch to another user still reach into it.
    chmod(path.c_str(), 0755);
    return juce::File(path);
}
