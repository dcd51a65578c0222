#pragma once
// "About Norva V" with its diagnostics text, and the user guide.
#include "ui/editor/NOECommandHost.h"

#include <functional>

inline const juce::String noeProductWebAddress { "https://norva-v.example/" };
inline const juce::String noeManualWebAddress { "https://norva-v.example/manual/norvav-v1.2.2-manual.pdf" };
// The user guide, made from docs/user-guide.md at build time.
inline const juce::String noeManualFileName { "norvav-v1.2.2-manual.html" };

// The about text as Markdown.
juce::String noeAboutMarkdown();

// The host name cut before its last ".local" (any letter case).
juce::String noeComputerNameFromHostName(const juce::String& hostName);
// The first line of the DMI product name file, "Unknown" when it cannot be read.
juce::String noeHardwareModel(const juce::File& productNameFile = juce::File("/sys/class/dmi/id/product_name"));
// The diagnostics text: heading, the settings as XML, computer, processor, model.
juce::String noeDiagnosticsText(const juce::PropertySet& settings, const juce::String& computerName,
                                const juce::String& cpuModel, const juce::String& hardwareModel);
// The same for this machine, placed on the clipboard.
void noeCopyDiagnosticsToClipboard(const juce::PropertySet& settings);

// The about dialog, above the overlay; "Copy Diagnostics Info" copies the
// diagnostics of `settings`.
void noeShowAboutDialog(NOECommandHost& host, const juce::PropertySet& settings);

// Opens a file or a web address with the desktop's opener, passing it as
// one argument to the program, never through a shell.
bool noeOpenWithoutShell(const juce::String& target);
// The user guide beside the executable: <executable folder>/resources/<file>.
juce::File noeManualFile(const juce::File& executable);
// What the manual command opens: the installed guide in the standalone
// application, else the guide's web address.
juce::String noeManualTarget(bool standalone, const juce::File& executable);
// The guide when it is installed (standalone), else its web address.
bool noeOpenManual(const std::function<bool(const juce::String&)>& open = noeOpenWithoutShell);
// The same with the launch result passed on: a failed launch is reported in
// an alert that gives the guide's full path (or its address).
bool noeShowManual(NOECommandHost& host, const std::function<bool(const juce::String&)>& open = noeOpenWithoutShell);
