#pragma once
// "About Norva V" with its diagnostics text, and the user guide.
#include "ui/editor/NOECommandHost.h"

#include <functional>

// The user guide, made from docs/user-guide.md at build time. The program
// has no web address of its own: it offers only the installed guide.
inline const juce::String noeManualFileName { "norvav-v1.2.2-manual.html" };

// The about text as Markdown: version, licence notice, a link to `manual`
// (left out when `manual` is File()), and where the acknowledgements are.
juce::String noeAboutMarkdown(const juce::File& manual);
// A file:// address of `file` with every character but letters, digits and
// "-._~/" percent-encoded, so that the markup shows it as it stands.
juce::String noeFileAddress(const juce::File& file);

// The host name cut before its last ".local" (any letter case).
juce::String noeComputerNameFromHostName(const juce::String& hostName);
// The first line of the DMI product name file, "Unknown" when it cannot be read.
juce::String noeHardwareModel(const juce::File& productNameFile = juce::File("/sys/class/dmi/id/product_name"));
// The diagnostics text: heading, the settings as XML, computer, processor, model.
juce::String noeDiagnosticsText(const juce::PropertySet& settings, const juce::String& computerName,
                                const juce::String& cpuModel, const juce::String& hardwareModel);
// The same for this machine, placed on the clipboard.
void noeCopyDiagnosticsToClipboard(const juce::PropertySet& settings);

// Opens a file or a web address with the desktop's opener, passing it as
// one argument to the program, never through a shell; the opener's output
// goes nowhere, so the program stays quiet on the terminal.
bool noeOpenWithoutShell(const juce::String& target);
// The user guide beside the executable: <executable folder>/resources/<file>.
juce::File noeManualFile(const juce::File& executable);
// What the manual command opens: the installed guide in the standalone
// application; empty when there is none.
juce::String noeManualTarget(bool standalone, const juce::File& executable);
// The installed guide of this process, File() when there is none.
juce::File noeInstalledManual();

// The about dialog, above the overlay; "Copy Diagnostics Info" copies the
// diagnostics of `settings`. A click on the manual's address closes it and
// shows `manual` with `open` as the manual command does (noeShowManual).
void noeShowAboutDialog(NOECommandHost& host, const juce::PropertySet& settings,
                        const juce::File& manual = noeInstalledManual(),
                        std::function<bool(const juce::String&)> open = noeOpenWithoutShell);

// Opens the installed guide; false when there is none or the launch failed.
bool noeOpenManual(const std::function<bool(const juce::String&)>& open = noeOpenWithoutShell);
// The same, and a guide that is missing or could not be opened is reported
// in an alert whose path can be selected and copied ("Copy Path").
bool noeShowManual(NOECommandHost& host, const std::function<bool(const juce::String&)>& open = noeOpenWithoutShell,
                   const juce::File& manual = noeInstalledManual());
// The alert of a manual that could not be opened: `path` in a read-only
// text field (a juce::TextEditor named "User manual"), buttons "OK" (1) and
// "Copy Path" (2, which copies the path).
void noeShowManualPathAlert(NOECommandHost& host, const juce::String& message, const juce::String& path);
