#include "ui/editor/NOEPatchFiles.h"

#include "patch/bank_file.h"
#include "patch/patch_file.h"
#include "patch/patch_xml_juce.h"
#include "ui/editor/NOEAlertWindow.h"
#include "ui/editor/NOEDocumentCommands.h"
#include "ui/editor/NOESavedFiles.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <memory>
#include <vector>

namespace
{
const juce::String importFailed { "Import failed" }, exportFailed { "Export failed" };
const juce::String unableToRead { "Unable to read the file." };

// Degree sign written as its code point: the source stays ASCII.
const juce::String removedCharacters = juce::String("\"#@,;:<>*|?\\/'()$^&") + juce::String::charToString(0xB0);
// The alert of a failed read; true when the read succeeded.
bool reportImport(NOECommandHost& host, NOEFileResult result, const juce::String& invalidMessage)
{
    if (result == NOEFileResult::ok)
        return true;
    host.showMessage(importFailed, result == NOEFileResult::invalid ? invalidMessage : unableToRead);
    return false;
}

// The alert of a failed write, naming the file and why; true when the write
// succeeded. `size` is put after "contents" in a write failure's message.
bool reportExport(NOECommandHost& host, NOEFileResult result, const juce::File& file, const juce::String& reason,
                  const juce::String& size = {})
{
    if (result == NOEFileResult::ok)
        return true;
    const juce::String what = result == NOEFileResult::cannotWrite ? "Unable to write the file contents" + size + " to "
                                                                   : juce::String("Unable to open the file ");
    host.showMessage(exportFailed, what + "\"" + file.getFullPathName() + "\": " + reason + ".");
    return false;
}

// A system error as the end of a sentence: "file too large".
juce::String systemPhrase(int error)
{
    const juce::String m = std::strerror(error);
    return m.substring(0, 1).toLowerCase() + m.substring(1);
}

// The folder of the last file chosen in this session, by any chooser.
juce::File lastFolderUsed;
} // namespace

juce::String noeFileNameFromPatchName(const juce::String& name)
{
    // A leading dot hides the file from the choosers and listings; a leading
    // dash makes it read as an option on a command line; leading blanks are
    // dropped with them so that neither comes back after a blank.
    return name.removeCharacters(removedCharacters).trimCharactersAtStart(". -\t");
}

juce::String noeFileDateSuffix(juce::Time time)
{
    return time.formatted("-%Y-%m-%d-%Hh%M");
}

juce::String noeProposedPatchFileName(const juce::String& patchName, uint64_t bankIndex, juce::Time now,
                                      bool alwaysDate)
{
    juce::String base = noeFileNameFromPatchName(patchName);
    const bool empty = base.isEmpty();
    if (empty)
        base = "NorvaVPatch" + juce::String(bankIndex + 1);
    if (empty || alwaysDate)
        base << noeFileDateSuffix(now);
    return base + noePatchFileExtension;
}

bool noeIsPatchFileName(const juce::String& fileName)
{
    return fileName.endsWithIgnoreCase(noePatchFileExtension) || fileName.endsWithIgnoreCase(".syx");
}

bool noeIsBankFileName(const juce::String& fileName)
{
    return fileName.endsWithIgnoreCase(noeBankFileExtension);
}

juce::String noeProposedBankFileName(juce::Time now)
{
    return "NorvaVBank" + noeFileDateSuffix(now) + noeBankFileExtension;
}

juce::File noeExportFileFor(const juce::File& chosen, bool bank, const juce::String& proposal)
{
    if (chosen.isDirectory())
        return chosen.getChildFile(proposal);
    const juce::String name = chosen.getFileName();
    if (bank ? noeIsBankFileName(name) : noeIsPatchFileName(name))
        return chosen;
    return chosen.getSiblingFile(name + (bank ? noeBankFileExtension : noePatchFileExtension));
}

juce::File noeChooserStartFolder(const juce::File& lastUsed, const juce::File& documents, const juce::File& home)
{
    if (lastUsed != juce::File() && lastUsed.isDirectory())
        return lastUsed;
    return documents.isDirectory() ? documents : home;
}

bool noeLoadFileBounded(const juce::File& file, juce::MemoryBlock& out)
{
    // Regular files only: a pipe or a device named like a patch would block
    // the message thread or never end.
    struct stat info;
    if (stat(file.getFullPathName().toRawUTF8(), &info) != 0 || !S_ISREG(info.st_mode)
        || info.st_size > noeMaxImportFileBytes)
        return false;
    juce::FileInputStream in(file);
    if (!in.openedOk())
        return false;
    out.reset();
    // Read at most one byte past the bound, so a file that grew meanwhile is refused too.
    in.readIntoMemoryBlock(out, noeMaxImportFileBytes + 1);
    return (juce::int64) out.getSize() <= noeMaxImportFileBytes;
}

NOEFileResult noeReplaceFileSafely(const juce::File& requested, const void* data, size_t size, juce::String* reason)
{
    const auto fail = [reason](NOEFileResult result, const juce::String& why)
    {
        if (reason != nullptr)
            *reason = why;
        return result;
    };
    // Through a link, the file it names is replaced, not the link.
    const juce::File target = NOESavedFiles::resolveLinks(requested);
    const juce::File folder = target.getParentDirectory();
    struct stat info;
    const bool exists = stat(target.getFullPathName().toRawUTF8(), &info) == 0;
    // Only regular files are replaced: a device or a pipe must never be
    // renamed over.
    if (exists && S_ISDIR(info.st_mode))
        return fail(NOEFileResult::cannotOpen, "it is a folder");
    if (exists && !S_ISREG(info.st_mode))
        return fail(NOEFileResult::cannotOpen, "it is not a regular file");
    if (exists && !target.hasWriteAccess())
        return fail(NOEFileResult::cannotOpen, "the file is read-only");
    if (!folder.isDirectory())
        return fail(NOEFileResult::cannotOpen, "the folder " + folder.getFullPathName() + " does not exist");
    if (!folder.hasWriteAccess())
        return fail(NOEFileResult::cannotOpen, "the folder " + folder.getFullPathName() + " is not writable");
    // The settings' writer: flushed to disk before the rename, the old
    // file's permission bits kept, a short write retried and its error the
    // system's own (a full disk, a file size limit).
    NOESavedFiles::WriteStep step = NOESavedFiles::WriteStep::write;
    const int error = NOESavedFiles::writeFileAtomically(target, data, size, &step);
    if (error == 0)
        return NOEFileResult::ok;
    if (step == NOESavedFiles::WriteStep::create)
        return fail(NOEFileResult::cannotOpen, systemPhrase(error));
    if (step == NOESavedFiles::WriteStep::replace)
        return fail(NOEFileResult::cannotWrite, "the previous file could not be replaced");
    return fail(NOEFileResult::cannotWrite, systemPhrase(error));
}

// ---------------------------------------------------------------------------
// Patch files
// ---------------------------------------------------------------------------
NOEFileResult noeReadPatchFile(const juce::File& file, metapatch_patch_t& patch)
{
    juce::MemoryBlock data;
    if (!noeLoadFileBounded(file, data))
        return NOEFileResult::unreadable;
    metapatch_patch_t decoded;
    std::memset(&decoded, 0, sizeof decoded);
    if (!metapatch_read_patch_file(static_cast<const uint8_t*>(data.getData()), data.getSize(), decoded))
        return NOEFileResult::invalid;
    patch = decoded;
    return NOEFileResult::ok;
}

bool noeImportPatchFile(NOECommandHost& host, const juce::String& path)
{
    metapatch_patch_t patch;
    if (!reportImport(host, noeReadPatchFile(juce::File(path), patch), "The file is not a valid patch file."))
        return false;
    host.getProcessor().replacePatch(patch);
    return true;
}

static std::vector<uint8_t> patchFileBytes(NorvaProcessor& p)
{
    std::vector<uint8_t> bytes;
    metapatch_write_patch_file(p.copyCurrentPatch(), bytes);
    return bytes;
}

bool noeWritePatchFile(NOECommandHost& host, const juce::File& file)
{
    const auto bytes = patchFileBytes(host.getProcessor());
    juce::String reason;
    return reportExport(host, noeReplaceFileSafely(file, bytes.data(), bytes.size(), &reason), file, reason);
}

static uint64_t currentBankIndex(NorvaProcessor& p)
{
    NOEDocumentLock l(p);
    return p.document.bankIndex;
}

juce::String noeDragPatchOut(NOECommandHost& host)
{
    auto& p = host.getProcessor();
    const juce::File file = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                .getChildFile(noeProposedPatchFileName(p.getCurrentPatchName(), currentBankIndex(p),
                                                                       juce::Time::getCurrentTime(), true));
    if (!file.hasWriteAccess())
        return {};
    const auto bytes = patchFileBytes(p);
    return noeReplaceFileSafely(file, bytes.data(), bytes.size()) == NOEFileResult::ok ? file.getFullPathName()
                                                                                        : juce::String();
}

juce::File noeNextChooserFolder()
{
    return noeChooserStartFolder(lastFolderUsed,
                                 juce::File::getSpecialLocation(juce::File::userDocumentsDirectory),
                                 juce::File::getSpecialLocation(juce::File::userHomeDirectory));
}

void noeNoteChooserResult(const juce::File& result)
{
    if (result == juce::File())
        lastFolderUsed = juce::File();
    else
        lastFolderUsed = result.isDirectory() ? result : result.getParentDirectory();
}

// Runs `then` with the chosen path; a cancelled chooser gives no call.
static void launchChooser(NOECommandHost& host, const juce::String& title, const juce::File& initial,
                          const juce::String& patterns, int flags, std::function<void(const juce::String&)> then)
{
    // JUCE's own chooser (no desktop chooser installed) becomes a child of
    // its parent, and the editor is disabled while a chooser is up: it would
    // be disabled too. Only a desktop chooser is given the editor.
    juce::Component* parent = juce::FileChooser::isPlatformDialogAvailable() ? &host.getEditorComponent() : nullptr;
    auto* chooser = new juce::FileChooser(title, initial, patterns, true, false, parent);
    noeShowModalAboveOverlay(host.getOverlay(), chooser, flags,
                             [then = std::move(then)](const juce::FileChooser& fc)
                             {
                                 const juce::File result = fc.getResult();
                                 const juce::String path = result.getFullPathName();
                                 if (path.isEmpty())
                                     return;
                                 noeNoteChooserResult(result);
                                 then(path);
                             });
}

constexpr int openFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
constexpr int saveFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                          | juce::FileBrowserComponent::warnAboutOverwriting;

// The chooser warned about the name as typed; a file the added extension
// lands on is asked about here. Cancel goes back to the chooser.
static void writeExportAfterAsking(NOECommandHost& host, const juce::File& chosen, const juce::File& target,
                                   std::function<void()> write, std::function<void()> askAgain)
{
    if (target == chosen || !target.exists())
    {
        write();
        return;
    }
    auto* window = new NOEAlertWindow("File already exists",
                                      "There's already a file called \"" + target.getFullPathName()
                                          + "\".\n\nAre you sure you want to overwrite it?",
                                      &host.getEditorComponent());
    window->addButton("Overwrite", 1, juce::KeyPress(juce::KeyPress::returnKey));
    window->addButton("Cancel", 0, juce::KeyPress(juce::KeyPress::escapeKey));
    juce::Component::SafePointer<juce::Component> editor(&host.getEditorComponent());
    noeShowModalAboveOverlay(host.getOverlay(), window,
                             [write = std::move(write), askAgain = std::move(askAgain), editor](NOEAlertWindow&,
                                                                                                int result)
                             {
                                 if (result == 1)
                                     write();
                                 else // after the alert has taken its overlay away
                                     juce::MessageManager::callAsync(
                                         [askAgain, editor]
                                         {
                                             if (editor != nullptr)
                                                 askAgain();
                                         });
                             });
}

// The export chooser; `initial` names the folder and the name shown.
static void exportWithChooser(NOECommandHost& host, const juce::String& title, const juce::File& initial,
                              const juce::String& pattern, bool bank, const juce::String& proposal,
                              std::function<void(const juce::File&)> write)
{
    launchChooser(host, title, initial, pattern, saveFlags,
                  [&host, title, pattern, bank, proposal, write](const juce::String& path)
                  {
                      const juce::File chosen(path), target = noeExportFileFor(chosen, bank, proposal);
                      // Back to the chooser with the name as typed (the proposal when none was).
                      const juce::File typed = chosen.isDirectory() ? target : chosen;
                      writeExportAfterAsking(
                          host, chosen, target, [write, target] { write(target); },
                          [&host, title, typed, pattern, bank, proposal, write]
                          { exportWithChooser(host, title, typed, pattern, bank, proposal, write); });
                  });
}

void noeImportPatchWithChooser(NOECommandHost& host)
{
    launchChooser(host, "Import patch", noeNextChooserFolder(), "*.norvaoxe-patch;*.norvaoxe-patch.syx;*.syx",
                  openFlags, [&host](const juce::String& path) { noeImportPatchFile(host, path); });
}

void noeExportPatchWithChooser(NOECommandHost& host)
{
    auto& p = host.getProcessor();
    const juce::String proposal =
        noeProposedPatchFileName(p.getCurrentPatchName(), currentBankIndex(p), juce::Time::getCurrentTime(), false);
    exportWithChooser(host, "Export patch", noeNextChooserFolder().getChildFile(proposal), "*.norvaoxe-patch", false,
                      proposal, [&host](const juce::File& target) { noeWritePatchFile(host, target); });
}

// ---------------------------------------------------------------------------
// Bank files
// ---------------------------------------------------------------------------
NOEFileResult noeReadBankFile(const juce::File& file, metapatch_patch_t* working, int& count)
{
    count = 0;
    juce::MemoryBlock data;
    if (!noeLoadFileBounded(file, data))
        return NOEFileResult::unreadable;
    if (data.getSize() < 200)
        return NOEFileResult::invalid;
    count = metapatch_read_bank(working, static_cast<const uint8_t*>(data.getData()), data.getSize());
    return count > 0 ? NOEFileResult::ok : NOEFileResult::invalid;
}

bool noeImportBankFile(NOECommandHost& host, const juce::String& path)
{
    auto& p = host.getProcessor();
    // A bank that ends early keeps the current contents of the slots it does
    // not reach. 196 KB: on the heap.
    auto working = std::make_unique<metapatch_patch_t[]>(SYNTH_BANK_SIZE);
    {
        NOEDocumentLock l(p);
        std::memcpy(working.get(), p.document.bank, sizeof p.document.bank);
    }
    int count = 0;
    if (!reportImport(host, noeReadBankFile(juce::File(path), working.get(), count),
                      "This file is not a valid bank file."))
        return false;
    noeReplaceBank(host, working.get());
    return true;
}

bool noeWriteBankFile(NOECommandHost& host, const juce::File& file)
{
    auto& p = host.getProcessor();
    std::vector<uint8_t> bytes;
    {
        auto bank = std::make_unique<metapatch_patch_t[]>(SYNTH_BANK_SIZE);
        {
            NOEDocumentLock l(p);
            std::memcpy(bank.get(), p.document.bank, sizeof p.document.bank);
        }
        metapatch_write_bank(bank.get(), bytes);
    }
    juce::String reason;
    return reportExport(host, noeReplaceFileSafely(file, bytes.data(), bytes.size(), &reason), file, reason,
                        " (" + juce::String((juce::uint64) bytes.size()) + " bytes)");
}

void noeImportBankWithChooser(NOECommandHost& host)
{
    launchChooser(host, "Import bank", noeNextChooserFolder(), "*.norvaoxe-bank", openFlags,
                  [&host](const juce::String& path) { noeImportBankFile(host, path); });
}

void noeExportBankWithChooser(NOECommandHost& host)
{
    const juce::String proposal = noeProposedBankFileName(juce::Time::getCurrentTime());
    exportWithChooser(host, "Export bank", noeNextChooserFolder().getChildFile(proposal), "*.norvaoxe-bank", true,
                      proposal, [&host](const juce::File& target) { noeWriteBankFile(host, target); });
}

// ---------------------------------------------------------------------------
// Drops
// ---------------------------------------------------------------------------
NOEFileDrop::NOEFileDrop(Kind k, juce::Component& t, DimmingOverlay& o, NOECommandHost& h)
    : kind(k), target(t), overlay(o), host(h)
{
}

bool NOEFileDrop::isInterestedInFileDrag(const juce::StringArray& files) const
{
    if (files.size() != 1 || !target.isEnabled())
        return false;
    return kind == patchFiles ? noeIsPatchFileName(files[0]) : noeIsBankFileName(files[0]);
}

void NOEFileDrop::fileDragEnter(const juce::StringArray& files)
{
    if (files.size() != 1 || !target.isEnabled())
        return;
    if (kind == patchFiles)
        overlay.show("Import patch", "Release the mouse button to import the dragged patch");
    else
        overlay.show("Import bank", "Release the mouse button to replace the current bank");
}

void NOEFileDrop::fileDragExit()
{
    overlay.hide();
}

void NOEFileDrop::filesDropped(const juce::StringArray& files)
{
    fileDragExit();
    if (files.size() != 1 || !target.isEnabled())
        return;
    if (kind == patchFiles)
        noeImportPatchFile(host, files[0]);
    else
        noeImportBankFile(host, files[0]);
}
