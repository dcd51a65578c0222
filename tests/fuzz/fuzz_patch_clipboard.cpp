// fuzz-link: norva_ui
// Clipboard text read as a patch: either refused, or a patch whose own text
// reads back to the same patch.
#include "ui/editor/NOEPatchClipboard.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const juce::String text = juce::String::fromUTF8(reinterpret_cast<const char*>(data), (int) size);
    metapatch_patch_t patch;
    if (!noePatchFromClipboardText(text, patch))
        return 0;
    metapatch_patch_t again;
    if (!noePatchFromClipboardText(noePatchClipboardText(patch), again)
        || std::memcmp(&again, &patch, sizeof patch) != 0)
        std::abort();
    return 0;
}
