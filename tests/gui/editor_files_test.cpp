// Patch and bank files through the real command bodies on a real processor:
// names, import and export round trips, alerts, safe replacement, drops.
#include "editor_commands_test_support.h"
#include "rerun_as_nobody_support.h"
#include "temp_folder_support.h"
#include "patch/bank_file.h"
#include "patch/default_patch.h"
#include "patch/patch_file.h"
#include "patch/patch_xml_juce.h"
#include "patch/randomizer.h"
#include "ui/editor/NOEDocumentCommands.h"
#include "ui/editor/NOEPatchFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <csignal>
#include <functional>
#include <string>
#include <vector>
#include <sys/resource.h>
#include <unistd.h>
#include <sys/stat.h>

namespace
{
using namespace editor_test;

struct TempFolder
{
    TempFolder()
        : folder(makeTemporaryFolder("norva-files-test"))
    {
        folder.createDirectory();
    }
    ~TempFolder()
    {
        chmod(folder.getFullPathName().toRawUTF8(), 0755);
        folder.deleteRecursively();
    }
    juce::File operator[](const juce::String& name) const { return folder.getChildFile(name); }
    juce::File folder;
};

metapatch_patch_t randomPatch(const char* name)
{
    metapatch_patch_t p;
    metapatch_make_empty_patch(&p);
    metapatch_randomize(&p);
    noeWritePatchName(p, name);
    return p;
}

bool samePatch(const metapatch_patch_t& a, const metapatch_patch_t& b)
{
    return std::memcmp(a.bytes, b.bytes, METAPATCH_RESERVED_OFFSET) == 0
           && std::memcmp(a.name(), b.name(), METAPATCH_NAME_SIZE) == 0;
}

TEST(EditorFiles, ProposedNames)
{
    const juce::Time t(2026, 2, 7, 9, 5); // 7 March 2026, 09:05 local
    struct Case
    {
        juce::String name;
        uint64_t index;
        bool alwaysDate;
        juce::String expected;
    };
    const Case cases[] = {
        { "Warm Pad", 3, false, "Warm Pad.norvaoxe-patch" },
        { "(random)", 0, false, "random.norvaoxe-patch" },
        { "a\"#@,;:<>*|?\\/'()$^&b" + juce::String::charToString(0xB0), 0, false, "ab.norvaoxe-patch" },
        { "()/$", 4, false, "NorvaVPatch5-2026-03-07-09h05.norvaoxe-patch" },
        { "", 199, false, "NorvaVPatch200-2026-03-07-09h05.norvaoxe-patch" },
        { "Lead", 0, true, "Lead-2026-03-07-09h05.norvaoxe-patch" },
        { "Caf" + juce::String::charToString(0xE9), 0, false, "Caf" + juce::String::charToString(0xE9) + ".norvaoxe-patch" },
        // No name starts with a dot (hidden from the choosers) or a dash (an
        // option to a shell command); one made of nothing else gets a plain one.
        { "...Drone", 0, false, "Drone.norvaoxe-patch" },
        { "-Lead~$(x)", 0, false, "Lead~x.norvaoxe-patch" },
        { " - .Pad", 0, false, "Pad.norvaoxe-patch" },
        { "($).-Bass", 0, false, "Bass.norvaoxe-patch" },
        { "..", 1, false, "NorvaVPatch2-2026-03-07-09h05.norvaoxe-patch" },
        { "-", 2, false, "NorvaVPatch3-2026-03-07-09h05.norvaoxe-patch" },
        { ". - .", 3, true, "NorvaVPatch4-2026-03-07-09h05.norvaoxe-patch" },
        { "...Drone", 0, true, "Drone-2026-03-07-09h05.norvaoxe-patch" },
        // Only the start: dots, dashes and blanks inside or at the end stay.
        { "a.b - c-.", 0, false, "a.b - c-..norvaoxe-patch" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(noeProposedPatchFileName(c.name, c.index, t, c.alwaysDate), c.expected) << c.name;

    EXPECT_TRUE(noeIsPatchFileName("/x/A.NORVAOXE-PATCH"));
    EXPECT_TRUE(noeIsPatchFileName("dump.SyX"));
    EXPECT_FALSE(noeIsPatchFileName("a.norvaoxe-bank"));
    EXPECT_TRUE(noeIsBankFileName("b.NorvaOxe-Bank"));
    EXPECT_EQ(noeProposedBankFileName(t), "NorvaVBank-2026-03-07-09h05.norvaoxe-bank");
}

TEST(EditorFiles, NoProposedNameIsHiddenOrReadsAsAnOption)
{
    // Every name of up to three characters from an alphabet of the troublesome
    // ones and a letter, for the export and the drag-out.
    const juce::String alphabet = juce::String(". -\t$()/a") + juce::String::charToString(0xB0);
    const juce::Time t(2026, 2, 7, 9, 5);
    std::vector<juce::String> names { "" };
    for (int length = 1; length <= 3; ++length)
        for (size_t i = 0, n = names.size(); i < n; ++i)
            if (names[i].length() == length - 1)
                for (int k = 0; k < alphabet.length(); ++k)
                    names.push_back(names[i] + juce::String::charToString(alphabet[k]));
    for (const auto& name : names)
        for (bool alwaysDate : { false, true })
        {
            const juce::String proposal = noeProposedPatchFileName(name, 0, t, alwaysDate);
            SCOPED_TRACE(name.toStdString());
            EXPECT_FALSE(proposal.startsWithChar('.') || proposal.startsWithChar('-') || proposal.startsWithChar(' ')
                         || proposal.startsWithChar('\t'))
                << proposal;
            EXPECT_TRUE(proposal.endsWith(".norvaoxe-patch"));
            EXPECT_FALSE(proposal.containsAnyOf("$()/" + juce::String::charToString(0xB0))) << proposal;
            // The letter survives; without it the name is the plain one.
            EXPECT_EQ(name.containsChar('a'), !proposal.startsWith("NorvaVPatch1-")) << proposal;
        }
}

TEST(EditorFiles, ExportAddsTheExtensionTheImportLists)
{
    TempFolder tmp;
    const juce::String bankProposal = "NorvaVBank-2026-03-07-09h05.norvaoxe-bank";
    const juce::String patchProposal = "Round Sub.norvaoxe-patch";
    struct Case
    {
        const char* typed; // "" : no name, the chooser returns the folder
        bool bank;
        const char* written;
    };
    const Case cases[] = {
        { "", true, "NorvaVBank-2026-03-07-09h05.norvaoxe-bank" },
        { "mybank", true, "mybank.norvaoxe-bank" },
        { "mybank.norvaoxe-bank", true, "mybank.norvaoxe-bank" },
        { "MYBANK.NORVAOXE-BANK", true, "MYBANK.NORVAOXE-BANK" },
        { "my.bank", true, "my.bank.norvaoxe-bank" },
        { "x.norvaoxe-patch", true, "x.norvaoxe-patch.norvaoxe-bank" },
        { "", false, "Round Sub.norvaoxe-patch" },
        { "Round Sub", false, "Round Sub.norvaoxe-patch" },
        { "lead v1.2", false, "lead v1.2.norvaoxe-patch" },
        { "LEAD.NORVAOXE-PATCH", false, "LEAD.NORVAOXE-PATCH" },
        { "dump.syx", false, "dump.syx" }, // the import lists .syx too
        { "b.norvaoxe-bank", false, "b.norvaoxe-bank.norvaoxe-patch" },
    };
    for (const auto& c : cases)
    {
        const juce::File chosen = juce::String(c.typed).isEmpty() ? tmp.folder : tmp[c.typed];
        EXPECT_EQ(noeExportFileFor(chosen, c.bank, c.bank ? bankProposal : patchProposal), tmp[c.written])
            << c.typed << (c.bank ? " (bank)" : " (patch)");
    }
}

TEST(EditorFiles, ChoosersStartInTheLastFolderElseDocumentsElseHome)
{
    TempFolder tmp;
    const juce::File home = tmp["home"], documents = tmp["home/Documents"], last = tmp["music"];
    home.createDirectory();
    last.createDirectory();
    // No documents folder: the home folder, whatever was not used yet.
    EXPECT_EQ(noeChooserStartFolder({}, documents, home), home);
    EXPECT_EQ(noeChooserStartFolder(tmp["gone"], documents, home), home);
    documents.createDirectory();
    EXPECT_EQ(noeChooserStartFolder({}, documents, home), documents);
    EXPECT_EQ(noeChooserStartFolder(tmp["gone"], documents, home), documents);
    EXPECT_EQ(noeChooserStartFolder(last, documents, home), last);
    // A file where the folder was does not count as a folder.
    last.deleteRecursively();
    ASSERT_TRUE(last.replaceWithText("x"));
    EXPECT_EQ(noeChooserStartFolder(last, documents, home), documents);
    EXPECT_FALSE(noeIsBankFileName("b.norvaoxe-patch"));
}

TEST(EditorFiles, PatchExportImportRoundTripIsOneUndoStep)
{
    TempFolder tmp;
    FakeCommandHost host;
    const metapatch_patch_t original = randomPatch("Round trip");
    host.processor->replacePatch(original);
    const juce::File file = tmp["trip.norvaoxe-patch"];
    ASSERT_TRUE(noeWritePatchFile(host, file));

    noeResetPatch(host);
    const uint64_t before = host.undoCount();
    ASSERT_TRUE(noeImportPatchFile(host, file.getFullPathName()));
    EXPECT_EQ(host.undoCount(), before + 1);
    EXPECT_TRUE(samePatch(host.doc().currentPatch, original));
    EXPECT_TRUE(samePatch(host.doc().bank[host.doc().bankIndex], original));
    host.processor->undo();
    EXPECT_EQ(metapatch_name_to_string(host.doc().currentPatch), "(empty)");
    EXPECT_TRUE(host.messages.empty());

    // The drag-out file holds the same packets.
    host.processor->replacePatch(original);
    const juce::File dragged(noeDragPatchOut(host));
    ASSERT_TRUE(dragged.existsAsFile());
    EXPECT_TRUE(dragged.getFileName().startsWith("Round trip-"));
    juce::MemoryBlock a, b;
    dragged.loadFileAsData(a);
    file.loadFileAsData(b);
    EXPECT_GT(a.getSize(), 0u);
    EXPECT_TRUE(sameBytes(a, b));
    dragged.deleteFile();
}

TEST(EditorFiles, BankExportImportRoundTripIsOneUndoStep)
{
    TempFolder tmp;
    FakeCommandHost host;
    for (int i = 0; i < SYNTH_BANK_SIZE; i += 37)
        host.doc().bank[i] = randomPatch(("Slot " + std::to_string(i)).c_str());
    auto exported = std::make_unique<metapatch_patch_t[]>(SYNTH_BANK_SIZE);
    std::memcpy(exported.get(), host.doc().bank, sizeof host.doc().bank);
    const juce::File file = tmp["all.norvaoxe-bank"];
    ASSERT_TRUE(noeWriteBankFile(host, file));

    noeResetBank(host, false);
    host.processor->loadPatch(7);
    const uint64_t before = host.undoCount();
    ASSERT_TRUE(noeImportBankFile(host, file.getFullPathName()));
    EXPECT_EQ(host.undoCount(), before + 1);
    EXPECT_EQ(host.doc().bankIndex, 0u);
    for (int i = 0; i < SYNTH_BANK_SIZE; ++i)
        ASSERT_TRUE(samePatch(host.doc().bank[i], exported[(size_t) i])) << i;
    EXPECT_TRUE(samePatch(host.doc().currentPatch, exported[0]));
    EXPECT_TRUE(host.processor->isPatchChangePending());

    host.processor->undo();
    EXPECT_EQ(host.doc().bankIndex, 7u);
    EXPECT_EQ(metapatch_name_to_string(host.doc().bank[0]), "(empty)");
    EXPECT_TRUE(host.messages.empty());
}

TEST(EditorFiles, PartialBankKeepsTheCurrentSlotsBeyondItsEnd)
{
    TempFolder tmp;
    FakeCommandHost host;
    auto bank = std::make_unique<metapatch_patch_t[]>(SYNTH_BANK_SIZE);
    for (int i = 0; i < SYNTH_BANK_SIZE; ++i)
        bank[(size_t) i] = randomPatch(("New " + std::to_string(i)).c_str());
    std::vector<uint8_t> bytes;
    metapatch_write_bank(bank.get(), bytes);
    ASSERT_EQ(bytes[0], 'b');
    // Cut inside the fourth block: three patches read.
    size_t end = 2;
    for (int k = 0; k < 3; ++k)
        end += 2 + (size_t) (bytes[end] | bytes[end + 1] << 8);
    bytes.resize(end + 10);
    const juce::File file = tmp["cut.norvaoxe-bank"];
    ASSERT_TRUE(file.replaceWithData(bytes.data(), bytes.size()));

    host.doc().bank[150] = randomPatch("Kept");
    const metapatch_patch_t kept3 = host.doc().bank[3], kept150 = host.doc().bank[150];
    ASSERT_TRUE(noeImportBankFile(host, file.getFullPathName()));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(samePatch(host.doc().bank[i], bank[(size_t) i])) << i;
    EXPECT_TRUE(samePatch(host.doc().bank[3], kept3));
    EXPECT_TRUE(samePatch(host.doc().bank[150], kept150));
}

TEST(EditorFiles, EveryFailureShowsItsAlertAndChangesNothing)
{
    TempFolder tmp;
    FakeCommandHost host;
    auto write = [&](const juce::String& name, const std::vector<uint8_t>& bytes)
    {
        tmp[name].replaceWithData(bytes.data(), bytes.size());
        return tmp[name].getFullPathName();
    };
    std::vector<uint8_t> record(1024, 0);
    record[0] = 'P';
    record[1] = 2; // unknown version: scanned as MIDI, no packets
    std::vector<uint8_t> notBank(400, 0x42);
    notBank[1] = 7; // 'B' with version 7
    std::vector<uint8_t> shortBank = { 'b', 1, 0, 0 };
    std::vector<uint8_t> huge((size_t) noeMaxImportFileBytes + 1, 0);

    struct Case
    {
        const char* what;
        std::function<bool()> run;
        juce::String message;
    };
    const Case cases[] = {
        { "missing patch", [&] { return noeImportPatchFile(host, tmp["none.syx"].getFullPathName()); },
          "Import failed / Unable to read the file." },
        { "folder as patch", [&] { return noeImportPatchFile(host, tmp.folder.getFullPathName()); },
          "Import failed / Unable to read the file." },
        { "foreign patch", [&] { return noeImportPatchFile(host, write("v2.norvaoxe-patch", record)); },
          "Import failed / The file is not a valid patch file." },
        { "huge patch", [&] { return noeImportPatchFile(host, write("huge.syx", huge)); },
          "Import failed / Unable to read the file." },
        { "pipe named like a patch",
          [&]
          {
              mkfifo(tmp["pipe.syx"].getFullPathName().toRawUTF8(), 0644);
              return noeImportPatchFile(host, tmp["pipe.syx"].getFullPathName());
          },
          "Import failed / Unable to read the file." },
        { "device linked as a bank",
          [&]
          {
              juce::File("/dev/zero").createSymbolicLink(tmp["zero.norvaoxe-bank"], true);
              return noeImportBankFile(host, tmp["zero.norvaoxe-bank"].getFullPathName());
          },
          "Import failed / Unable to read the file." },
        { "missing bank", [&] { return noeImportBankFile(host, tmp["none.norvaoxe-bank"].getFullPathName()); },
          "Import failed / Unable to read the file." },
        { "foreign bank", [&] { return noeImportBankFile(host, write("x.norvaoxe-bank", notBank)); },
          "Import failed / This file is not a valid bank file." },
        { "truncated bank", [&] { return noeImportBankFile(host, write("t.norvaoxe-bank", shortBank)); },
          "Import failed / This file is not a valid bank file." },
        // A failed export names the file and the reason.
        { "patch export into a missing folder",
          [&] { return noeWritePatchFile(host, tmp["no/such/a.norvaoxe-patch"]); },
          "Export failed / Unable to open the file \"" + tmp["no/such/a.norvaoxe-patch"].getFullPathName()
              + "\": the folder " + tmp["no/such"].getFullPathName() + " does not exist." },
        { "bank export over a folder", [&] { return noeWriteBankFile(host, tmp.folder); },
          "Export failed / Unable to open the file \"" + tmp.folder.getFullPathName() + "\": it is a folder." },
        { "patch export over a device", [&] { return noeWritePatchFile(host, juce::File("/dev/null")); },
          "Export failed / Unable to open the file \"/dev/null\": it is not a regular file." },
    };
    const uint64_t undo = host.undoCount();
    const metapatch_patch_t current = host.doc().currentPatch;
    for (const auto& c : cases)
    {
        host.messages.clear();
        EXPECT_FALSE(c.run()) << c.what;
        ASSERT_EQ(host.messages.size(), 1u) << c.what;
        EXPECT_EQ(host.messages[0], c.message.toStdString()) << c.what;
    }
    EXPECT_EQ(host.undoCount(), undo);
    EXPECT_TRUE(samePatch(host.doc().currentPatch, current));
}

TEST(EditorFiles, ReadOnlyTargetKeepsThePreviousFile)
{
    NORVA_RERUN_AS_NOBODY_WHEN_ROOT();
    TempFolder tmp;
    const juce::File file = tmp["keep.norvaoxe-bank"];
    ASSERT_TRUE(file.replaceWithText("previous"));
    chmod(file.getFullPathName().toRawUTF8(), 0444);
    // A read-only folder: no temporary file can be made, the old file (which
    // its owner could write) stays.
    const juce::File other = tmp["other.norvaoxe-patch"];
    ASSERT_TRUE(other.replaceWithText("old"));
    chmod(other.getFullPathName().toRawUTF8(), 0666);
    chmod(tmp.folder.getFullPathName().toRawUTF8(), 0555);

    // Each export's result, its one message and what the file holds after it.
    const auto exports = [&]
    {
        FakeCommandHost host;
        std::string out;
        const auto record = [&](bool written, const juce::File& f)
        {
            out += (written ? "written | " : "refused | ");
            for (const auto& m : host.messages)
                out += m + " | ";
            out += f.loadFileAsString().toStdString() + "\n";
            host.messages.clear();
        };
        record(noeWriteBankFile(host, file), file);
        record(noeWritePatchFile(host, other), other);
        out += std::to_string(tmp.folder.findChildFiles(juce::File::findFiles, false, "*").size()) + " files\n";
        return out;
    };
    const std::string got = exports();
    EXPECT_EQ(got, "refused | Export failed / Unable to open the file \"" + file.getFullPathName().toStdString()
                       + "\": the file is read-only. | previous\n"
                       + "refused | Export failed / Unable to open the file \"" + other.getFullPathName().toStdString()
                       + "\": the folder " + tmp.folder.getFullPathName().toStdString() + " is not writable. | old\n"
                       + "2 files\n");
}

// Writes beyond `bytes` fail (EFBIG) while it lives.
struct FileSizeLimit
{
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved);
        previousHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, previousHandler);
    }
    rlimit saved;
    void (*previousHandler)(int);
};

TEST(EditorFiles, FailedWritesKeepThePreviousFile)
{
    TempFolder tmp;
    FakeCommandHost host;
    const juce::File bank = tmp["keep.norvaoxe-bank"], patch = tmp["keep.norvaoxe-patch"];
    ASSERT_TRUE(bank.replaceWithText("previous bank"));
    ASSERT_TRUE(patch.replaceWithText("previous patch"));
    std::vector<uint8_t> bankBytes;
    metapatch_write_bank(host.doc().bank, bankBytes);
    {
        FileSizeLimit limit(100);
        EXPECT_FALSE(noeWriteBankFile(host, bank));
        EXPECT_FALSE(noeWritePatchFile(host, patch));
    }
    ASSERT_EQ(host.messages.size(), 2u);
    // The size limit makes write() fail with EFBIG: the system's own words name the reason.
    EXPECT_EQ(host.messages[0], "Export failed / Unable to write the file contents ("
                                    + std::to_string(bankBytes.size()) + " bytes) to \""
                                    + bank.getFullPathName().toStdString() + "\": file too large.");
    EXPECT_EQ(host.messages[1], "Export failed / Unable to write the file contents to \""
                                    + patch.getFullPathName().toStdString() + "\": file too large.");
    EXPECT_EQ(bank.loadFileAsString(), "previous bank");
    EXPECT_EQ(patch.loadFileAsString(), "previous patch");
    // No temporary file is left behind.
    EXPECT_EQ(tmp.folder.findChildFiles(juce::File::findFiles | juce::File::ignoreHiddenFiles, false, "*").size(), 2);
    EXPECT_EQ(tmp.folder.findChildFiles(juce::File::findFiles, false, "*").size(), 2);

    // Devices are never renamed over; a link's file is replaced, the link kept.
    const char text[] = "new";
    EXPECT_EQ(noeReplaceFileSafely(juce::File("/dev/null"), text, 3), NOEFileResult::cannotOpen);
    const juce::File link = tmp["link.norvaoxe-patch"];
    ASSERT_TRUE(patch.createSymbolicLink(link, true));
    EXPECT_EQ(noeReplaceFileSafely(link, text, 3), NOEFileResult::ok);
    EXPECT_TRUE(link.isSymbolicLink());
    EXPECT_EQ(patch.loadFileAsString(), "new");
}

TEST(EditorFiles, DropTargetsTakeOneFileOfTheirKind)
{
    TempFolder tmp;
    FakeCommandHost host;
    juce::Component view;
    view.setSize(200, 100);
    host.editor.addAndMakeVisible(view);
    DimmingOverlay viewOverlay(view);
    NOEFileDrop patchDrop(NOEFileDrop::patchFiles, view, viewOverlay, host);
    NOEFileDrop bankDrop(NOEFileDrop::bankFiles, host.editor, host.overlay, host);

    const metapatch_patch_t patch = randomPatch("Dropped");
    std::vector<uint8_t> bytes;
    metapatch_write_patch_file(patch, bytes);
    const juce::File patchFile = tmp["d.syx"];
    patchFile.replaceWithData(bytes.data(), bytes.size());
    const juce::File bankFile = tmp["d.norvaoxe-bank"];
    ASSERT_TRUE(noeWriteBankFile(host, bankFile));

    const juce::StringArray one { patchFile.getFullPathName() }, bank { bankFile.getFullPathName() },
        two { patchFile.getFullPathName(), patchFile.getFullPathName() };
    EXPECT_TRUE(patchDrop.isInterestedInFileDrag(one));
    EXPECT_FALSE(patchDrop.isInterestedInFileDrag(two));
    EXPECT_FALSE(patchDrop.isInterestedInFileDrag(bank));
    EXPECT_TRUE(bankDrop.isInterestedInFileDrag(bank));
    EXPECT_FALSE(bankDrop.isInterestedInFileDrag(one));

    patchDrop.fileDragEnter(one);
    EXPECT_TRUE(viewOverlay.isShown());
    patchDrop.filesDropped(one);
    EXPECT_FALSE(viewOverlay.isShown());
    EXPECT_TRUE(samePatch(host.doc().currentPatch, patch));

    host.doc().bank[0] = randomPatch("Replaced");
    host.processor->loadPatch(5);
    bankDrop.filesDropped(bank);
    EXPECT_EQ(host.doc().bankIndex, 0u);
    EXPECT_NE(metapatch_name_to_string(host.doc().currentPatch), "Replaced");

    // A disabled editor (a dialog is up) refuses every drop.
    host.editor.setEnabled(false);
    EXPECT_FALSE(patchDrop.isInterestedInFileDrag(one));
    EXPECT_FALSE(bankDrop.isInterestedInFileDrag(bank));
    const uint64_t undo = host.undoCount();
    patchDrop.filesDropped(one);
    EXPECT_EQ(host.undoCount(), undo);
    EXPECT_TRUE(host.messages.empty());
}
} // namespace
