#pragma once
// A whole patch on the system clipboard as one line of Base64: the 1024-byte
// patch record. Message thread only.
#include "ui/editor/NOECommandHost.h"

// The 1368-character text of the patch's record.
juce::String noePatchClipboardText(const metapatch_patch_t& patch);
// True when the text is strict Base64 of at least the record's header, name
// and module bytes, with a known version; the patch is then read from it.
bool noePatchFromClipboardText(const juce::String& text, metapatch_patch_t& patch);

void noeCopyPatchToClipboard(NOECommandHost& host);
// Replaces the current patch in place (one undo step, the bank slot kept);
// false with the alert sound when the clipboard holds no patch.
bool noePastePatchFromClipboard(NOECommandHost& host);
// The same with the text given.
bool noePastePatchText(NOECommandHost& host, const juce::String& text);
