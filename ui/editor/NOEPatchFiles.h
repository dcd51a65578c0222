#pragma once
// Patch files and bank files on disk: names, reading with a size bound,
// writing that never destroys the previous file, and the commands that
// import and export them (choosers, alerts, drops, drag-out).
#include "ui/editor/NOECommandHost.h"

#include <cstdint>

inline const juce::String noePatchFileExtension { ".norvaoxe-patch" };
inline const juce::String noeBankFileExtension { ".norvaoxe-bank" };
// Nothing this program reads comes near this; larger files are refused
// before they are loaded whole.
constexpr juce::int64 noeMaxImportFileBytes = 16 * 1024 * 1024;

enum class NOEFileResult
{
    ok,
    unreadable,  // missing, a folder, too large or unreadable
    invalid,     // read, but not a file of the kind
    cannotOpen,  // the target cannot be written
    cannotWrite, // writing failed; the previous file is intact
};

// --- names ---
// The patch name with the characters that file systems or shells dislike
// removed, and with no leading dot, dash or blank.
juce::String noeFileNameFromPatchName(const juce::String& name);
// "-YYYY-MM-DD-HHhMM" in local time.
juce::String noeFileDateSuffix(juce::Time time);
// Export proposal: the cleaned name, or "NorvaVPatch<slot>" with the date;
// the drag-out name always carries the date. Extension included.
juce::String noeProposedPatchFileName(const juce::String& patchName, uint64_t bankIndex, juce::Time now,
                                      bool alwaysDate);
bool noeIsPatchFileName(const juce::String& fileName);
bool noeIsBankFileName(const juce::String& fileName);
// Export proposal for the bank: "NorvaVBank" with the date. Extension included.
juce::String noeProposedBankFileName(juce::Time now);
// The file an export writes for the chooser's result: a name the import
// would not list gets the kind's extension (so "mybank" becomes
// "mybank.norvaoxe-bank"); a folder (no name typed) gets the proposal.
juce::File noeExportFileFor(const juce::File& chosen, bool bank, const juce::String& proposal);
// Where the file choosers start: the last folder used while it still exists,
// else the documents folder when it exists, else the home folder.
juce::File noeChooserStartFolder(const juce::File& lastUsed, const juce::File& documents, const juce::File& home);
// Where this process's next chooser starts (patch, bank and tuning files alike).
juce::File noeNextChooserFolder();
// Notes the folder of a chosen file (or the chosen folder) for the next
// chooser; File() forgets it.
void noeNoteChooserResult(const juce::File& result);

// --- files ---
// Loads a whole file of at most noeMaxImportFileBytes.
bool noeLoadFileBounded(const juce::File& file, juce::MemoryBlock& out);
// Writes a sibling temporary file, flushed to disk, and moves it over the
// target only when the whole write succeeded; through a link, the file it
// names is replaced and the link kept; the replaced file's permission bits
// are kept. On failure `reason` (when given) receives why,
// as a phrase such as "the folder /x does not exist".
NOEFileResult noeReplaceFileSafely(const juce::File& target, const void* data, size_t size,
                                   juce::String* reason = nullptr);

// --- patch files ---
NOEFileResult noeReadPatchFile(const juce::File& file, metapatch_patch_t& patch);
// The import: replaces the current patch (one undo step) or shows the alert.
bool noeImportPatchFile(NOECommandHost& host, const juce::String& path);
// The export: the current patch as packets into `file`, or the alert.
bool noeWritePatchFile(NOECommandHost& host, const juce::File& file);
// The current patch as a file in the temporary folder; its path, or empty.
juce::String noeDragPatchOut(NOECommandHost& host);
// "Import patch" and "Export patch" choosers above the overlay.
void noeImportPatchWithChooser(NOECommandHost& host);
void noeExportPatchWithChooser(NOECommandHost& host);

// --- bank files ---
// Reads a bank into `working` (200 patches); slots the file does not reach
// keep what `working` held. `count` receives the number read.
NOEFileResult noeReadBankFile(const juce::File& file, metapatch_patch_t* working, int& count);
// The import: the whole bank, index 0, slot 0 current, one undo step; or the alert.
bool noeImportBankFile(NOECommandHost& host, const juce::String& path);
bool noeWriteBankFile(NOECommandHost& host, const juce::File& file);
void noeImportBankWithChooser(NOECommandHost& host);
void noeExportBankWithChooser(NOECommandHost& host);

// A file drop target's four operations, for the view area (patch files) and
// the whole editor (bank files). The owner forwards its overrides here.
class NOEFileDrop
{
public:
    enum Kind
    {
        patchFiles,
        bankFiles
    };
    NOEFileDrop(Kind kind, juce::Component& target, DimmingOverlay& overlay, NOECommandHost& host);

    bool isInterestedInFileDrag(const juce::StringArray& files) const;
    void fileDragEnter(const juce::StringArray& files);
    void fileDragExit();
    void filesDropped(const juce::StringArray& files);

private:
    Kind kind;
    juce::Component& target;
    DimmingOverlay& overlay;
    NOECommandHost& host;
};
