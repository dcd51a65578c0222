#include "ui/editor/NOEPatchClipboard.h"

#include "patch/patch_record.h"
#include "ui/editor/NOEDocumentCommands.h"

#include <cstring>

juce::String noePatchClipboardText(const metapatch_patch_t& patch)
{
    uint8_t record[METAPATCH_RECORD_SIZE];
    metapatch_write_record(patch, record);
    return juce::Base64::toBase64(record, sizeof record);
}

bool noePatchFromClipboardText(const juce::String& text, metapatch_patch_t& patch)
{
    juce::MemoryOutputStream decoded(256);
    if (!juce::Base64::convertFromBase64(decoded, text))
        return false;
    const auto* bytes = static_cast<const uint8_t*>(decoded.getData());
    const size_t size = decoded.getDataSize();
    if (size < METAPATCH_RECORD_HEADER_SIZE + METAPATCH_RECORD_BODY_SIZE || !metapatch_record_header_ok(bytes, size))
        return false;
    metapatch_patch_t read;
    std::memset(&read, 0, sizeof read);
    const uint8_t* cursor = bytes + METAPATCH_RECORD_HEADER_SIZE;
    metapatch_read_record(cursor, read);
    patch = read;
    return true;
}

void noeCopyPatchToClipboard(NOECommandHost& host)
{
    juce::SystemClipboard::copyTextToClipboard(noePatchClipboardText(host.getProcessor().copyCurrentPatch()));
}

bool noePastePatchText(NOECommandHost& host, const juce::String& text)
{
    metapatch_patch_t patch;
    if (!noePatchFromClipboardText(text, patch))
    {
        host.getEditorComponent().getLookAndFeel().playAlertSound();
        return false;
    }
    noeReplaceCurrentPatchInPlace(host, patch);
    return true;
}

bool noePastePatchFromClipboard(NOECommandHost& host)
{
    return noePastePatchText(host, juce::SystemClipboard::getTextFromClipboard());
}
