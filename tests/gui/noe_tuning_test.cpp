// The tuning actions on a real processor: the tunings menu walked with
// MenuItemIterator, file imports from disk, the reference-tone dialog, and a
// note rendered through the processor after a scale import.
#include "core/tuning_dump_fixture.h"
#include "temp_folder_support.h"
#include "juce/processor_fixture.h"
#include "patch/default_patch.h"
#include "tuning/builtin_tunings.h"
#include "ui/editor/NOEDecimalEntry.h"
#include "ui/editor/NOEReferenceToneDialog.h"
#include "ui/editor/NOETuningActions.h"
#include "ui/editor/NOETuningImport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
using norva::test::Harness;

struct Alert
{
    std::string title, message;
};

// A processor, its tuning actions with every hook recorded, and a folder of files.
struct TuningRig
{
    explicit TuningRig(bool engineRender = false) : harness(!engineRender)
    {
        NOETuningActions::Hooks hooks;
        hooks.showAlert = [this](const juce::String& t, const juce::String& m) {
            alerts.push_back({ t.toStdString(), m.toStdString() });
        };
        hooks.afterTuningEdit = [this] { ++refreshes; };
        hooks.launchFileChooser = [this](juce::FileChooser&, int flags, std::function<void(const juce::FileChooser&)>) {
            chooserFlags = flags;
        };
        hooks.showDialog = [this](std::unique_ptr<juce::AlertWindow> w, NOETuningActions::DialogCallback cb) {
            dialog = std::move(w);
            dialogCallback = std::move(cb);
        };
        actions = std::make_unique<NOETuningActions>(harness.p(), hooks);
        folder = makeTemporaryFolder("norva_tuning");
        folder.createDirectory();
    }
    ~TuningRig() { folder.deleteRecursively(); }

    NorvaProcessor& p() { return harness.p(); }

    juce::File file(const juce::String& name, const std::string& bytes)
    {
        const juce::File f = folder.getChildFile(name);
        if (bytes.empty())
            f.create(); // replaceWithData would delete it
        else
            f.replaceWithData(bytes.data(), bytes.size());
        return f;
    }

    void import(int slot, const juce::Array<juce::File>& files) { actions->importChosenTuningFiles(slot, files); }

    Harness harness;
    std::unique_ptr<NOETuningActions> actions;
    std::vector<Alert> alerts;
    int refreshes = 0;
    int chooserFlags = 0;
    std::unique_ptr<juce::AlertWindow> dialog;
    NOETuningActions::DialogCallback dialogCallback;
    juce::File folder;
};

const char* const kSevenScale =
    "! seven.scl\n!\nSeven tones\n 7\n!\n 200.0\n 400.0\n 500.0\n 700.0\n 900.0\n 1100.0\n 2/1\n";
// Four uneven tones to the octave.
const char* const kQuarterScale = "! uneven.scl\nUneven\n 4\n 150.0\n 350.0\n 5/4\n 2/1\n";
const char* const kMapping432 = "12\n0\n127\n60\n69\n432.0\n12\n0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n";
const char* const kLinearMapping = "0\n0\n127\n62\n69\n440.0\n0\n";
const char* const kFiveScale = "! five.scl\nFive\n 5\n 240.0\n 480.0\n 720.0\n 960.0\n 2/1\n";
const char* const kMismatch = "The KBM file does not fit the SCL file: it maps more notes per octave than the scale has.";

double pitch(const synth_tuning_t& t, int k)
{
    return t.note[k] + t.fraction[k] / 16384.0;
}

struct Row
{
    std::string text;
    bool ticked, enabled, header, separator, hasSubMenu, hasAction;
};

std::vector<Row> rowsOf(const juce::PopupMenu& menu)
{
    std::vector<Row> rows;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        rows.push_back({ item.text.toStdString(), item.isTicked, item.isEnabled, item.isSectionHeader,
                         item.isSeparator, item.subMenu != nullptr, item.action != nullptr });
    }
    return rows;
}

const juce::PopupMenu::Item* findItem(const juce::PopupMenu& menu, const std::string& text)
{
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        if (it.getItem().text.toStdString() == text)
            return &it.getItem();
    return nullptr;
}
} // namespace

TEST(NOETuningMenus, SlotItemsForThreeDocumentStates)
{
    struct Case
    {
        const char* what;
        uint8_t patchTuning;
        uint64_t global;
        std::vector<std::string> texts;
        int ticked; // -1 for none
    };
    const Case cases[] = {
        { "slot 1 global, patch on the global slot", 0, 0,
          { "TUN1 (global)", "TUN2", "TUN3 Pelog", "TUN4", "TUN5", "TUN6", "TUN7", "TUN8 A4=432Hz" }, 0 },
        { "patch on slot 3", 3, 0,
          { "TUN1 (global)", "TUN2", "TUN3 Pelog", "TUN4", "TUN5", "TUN6", "TUN7", "TUN8 A4=432Hz" }, 2 },
        { "slot 8 global, patch on the plain table", 9, 7,
          { "TUN1", "TUN2", "TUN3 Pelog", "TUN4", "TUN5", "TUN6", "TUN7", "TUN8 A4=432Hz (global)" }, -1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TuningRig rig;
        rig.p().applyTuning(2, "Pelog", synth_builtin_tuning_definition(synth_builtin_tunings[0]));
        rig.p().applyTuning(7, "A4=432Hz", synth_tuning_definition_equal_reference(432000));
        rig.harness.withDocument([&](synth_document_t& d) {
            d.currentPatch.bytes[6] = c.patchTuning;
            d.globalTuningIndex = c.global;
        });
        const juce::PopupMenu menu = rig.actions->createMenu();
        const auto rows = rowsOf(menu);
        ASSERT_EQ(8u, rows.size());
        for (int i = 0; i < 8; ++i)
        {
            EXPECT_EQ(c.texts[(size_t) i], rows[(size_t) i].text);
            EXPECT_EQ(i == c.ticked, rows[(size_t) i].ticked) << i;
            EXPECT_TRUE(rows[(size_t) i].hasSubMenu);
            EXPECT_TRUE(rows[(size_t) i].enabled);
        }
        // Only the global slot's "Set As Global Tuning" is disabled.
        for (int i = 0; i < 8; ++i)
        {
            const auto sub = rowsOf(rig.actions->specificTuningSubMenu(i));
            ASSERT_FALSE(sub.empty());
            EXPECT_EQ("Set As Global Tuning", sub[0].text);
            EXPECT_EQ((uint64_t) i != c.global, sub[0].enabled) << i;
        }
    }
}

TEST(NOETuningMenus, SlotSubMenuListsActionsAndBuiltInsUnderSixHeaders)
{
    TuningRig rig;
    const auto rows = rowsOf(rig.actions->specificTuningSubMenu(4));
    const std::vector<std::string> head = { "Set As Global Tuning", "", "Import SCL/KBM/both/SYX...", "",
                                            "None (12edo)", "12edo with reference tone (A4)..." };
    ASSERT_EQ(head.size() + 6 + 38, rows.size());
    for (size_t i = 0; i < head.size(); ++i)
    {
        EXPECT_EQ(head[i], rows[i].text) << i;
        EXPECT_EQ(head[i].empty(), rows[i].separator) << i;
    }
    std::vector<std::string> headers;
    std::vector<int> perHeader;
    int builtin = 0;
    for (size_t i = head.size(); i < rows.size(); ++i)
    {
        EXPECT_FALSE(rows[i].ticked) << rows[i].text;
        if (rows[i].header)
        {
            headers.push_back(rows[i].text);
            perHeader.push_back(0);
            continue;
        }
        ASSERT_LT(builtin, synth_builtin_tuning_count);
        EXPECT_EQ(synth_builtin_tunings[builtin].label, rows[i].text);
        EXPECT_EQ(synth_builtin_tuning_sections[synth_builtin_tunings[builtin].section], headers.back());
        EXPECT_TRUE(rows[i].enabled && rows[i].hasAction) << rows[i].text;
        ++perHeader.back();
        ++builtin;
    }
    EXPECT_EQ((std::vector<std::string>{ "Non-Western", "Well Temperament", "Meantone", "Just Intonation",
                                         "Non-Octave", "Equal Temperament" }),
              headers);
    EXPECT_EQ((std::vector<int>{ 8, 5, 5, 10, 4, 6 }), perHeader);
}

TEST(NOETuningMenus, ItemActionsWriteTheirSlotWithOneUndoStep)
{
    TuningRig rig;
    NorvaProcessor& p = rig.p();
    const auto run = [&](int slot, const std::string& text) {
        const juce::PopupMenu sub = rig.actions->specificTuningSubMenu(slot);
        const auto* item = findItem(sub, text);
        ASSERT_NE(nullptr, item) << text;
        item->action();
    };
    uint64_t undo = p.undoRing.count;
    run(2, "Pythagorean");
    EXPECT_EQ(++undo, p.undoRing.count);
    EXPECT_STREQ("Pythagorean", p.document.tunings[2].name);
    EXPECT_EQ(59, p.document.tunings[2].note[60]);
    EXPECT_EQ(15423, p.document.tunings[2].fraction[60]);
    run(5, "Pentatonic (5edo)");
    EXPECT_EQ(++undo, p.undoRing.count);
    EXPECT_STREQ("Pentatonic", p.document.tunings[5].name);
    run(2, "None (12edo)");
    EXPECT_EQ(++undo, p.undoRing.count);
    EXPECT_STREQ("", p.document.tunings[2].name);
    EXPECT_EQ(0, std::memcmp(p.document.tunings[2].note, synth_tuning_default_table.note, 128));
    run(3, "Set As Global Tuning");
    EXPECT_EQ(++undo, p.undoRing.count);
    EXPECT_EQ(3u, p.document.globalTuningIndex);
    EXPECT_EQ(3, rig.refreshes); // the slot writes; the global tuning refreshes through its broadcast

    run(6, "Import SCL/KBM/both/SYX...");
    EXPECT_EQ(NOETuningImport::chooserFlags, rig.chooserFlags);
    EXPECT_TRUE(juce::String(NOETuningImport::chooserPatterns).contains("*.SCL"));
    run(6, "12edo with reference tone (A4)...");
    ASSERT_NE(nullptr, rig.dialog);
    EXPECT_EQ(undo, p.undoRing.count);
}

TEST(NOETuningImport, ScalaFilesFromDisk)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, const char*>> files; // name, content
        const char* name;
        int key, note; // key sounds note + fraction 0 (within a fraction unit)
    };
    const Case cases[] = {
        { "a scale alone: the default mapping", { { "Seven.scl", kSevenScale } }, "Seven", 61, 62 },
        { "an upper-case scale", { { "Seven.SCL", kSevenScale } }, "Seven", 67, 72 },
        { "the name from the file name, 15 bytes through the filter", { { "Just <Intonation> 7.scl", kSevenScale } },
          "Just Intonation", 63, 65 },
        { "a mapping alone: the default scale", { { "Shifted.kbm", kLinearMapping } }, "Shifted", 69, 69 },
        // Tonic on key 62, A4 = 440 Hz on key 69, a period above it: key 63 sounds 57 + 2.
        { "both: the scale names it, the mapping places it", { { "map.kbm", kLinearMapping }, { "Seven.scl", kSevenScale } },
          "Seven", 63, 59 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TuningRig rig;
        juce::Array<juce::File> files;
        for (const auto& [name, content] : c.files)
            files.add(rig.file(name, content));
        const uint64_t undo = rig.p().undoRing.count;
        rig.import(4, files);
        EXPECT_TRUE(rig.alerts.empty());
        EXPECT_EQ(undo + 1, rig.p().undoRing.count);
        EXPECT_EQ(1, rig.refreshes);
        const synth_tuning_t& slot = rig.p().document.tunings[4];
        EXPECT_STREQ(c.name, slot.name);
        EXPECT_NEAR((double) c.note, pitch(slot, c.key), 1.5 / 16384);
    }
}

TEST(NOETuningImport, FailedImportsAlertAndWriteNothing)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, const char*>> files; // name, content (null: the file does not exist)
        const char* sentence;
    };
    const Case cases[] = {
        { "a missing scale beside a mapping", { { "gone.scl", nullptr }, { "m.kbm", kLinearMapping } },
          "Unable to parse the SCL file." },
        { "a missing mapping", { { "gone.kbm", nullptr } }, "Unable to parse the KBM file." },
        { "a missing dump", { { "gone.syx", nullptr } }, "Unable to read the file." },
        { "an empty scale", { { "empty.scl", "" } }, "No valid Scala tuning data found in the given files." },
        { "two scales", { { "a.scl", kSevenScale }, { "b.scl", kSevenScale } },
          "Only one SCL file can be imported at a time." },
        // Each file imports on its own; the pair does not fit.
        { "a mapping wider than the scale", { { "a.scl", kSevenScale }, { "m.kbm", kMapping432 } }, kMismatch },
        { "a five-note scale with a twelve-key mapping", { { "m.kbm", kMapping432 }, { "five.scl", kFiveScale } },
          kMismatch },

        { "a text file alone", { { "notes.txt", kSevenScale } }, "No valid tuning data found in the given files." },
        { "a scale that does not parse", { { "bad.scl", "x\n0\n" } }, "Unable to parse the SCL file." },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TuningRig rig;
        juce::Array<juce::File> files;
        for (const auto& [name, content] : c.files)
            files.add(content != nullptr ? rig.file(name, content) : rig.folder.getChildFile(name));
        const synth_document_t before = rig.p().document;
        rig.import(1, files);
        ASSERT_EQ(1u, rig.alerts.size());
        EXPECT_EQ("Import failed", rig.alerts[0].title);
        EXPECT_EQ(c.sentence, rig.alerts[0].message);
        EXPECT_EQ(0, std::memcmp(before.tunings, rig.p().document.tunings, sizeof before.tunings));
        EXPECT_EQ(before.globalTuningIndex, rig.p().document.globalTuningIndex);
        EXPECT_EQ(0u, rig.p().undoRing.count);
        EXPECT_EQ(0, rig.refreshes);
    }
}

TEST(NOETuningImport, FilesAboveTheLimitAreRefusedUnread)
{
    TuningRig rig;
    for (const char* name : { "huge.scl", "huge.kbm", "huge.syx" })
    {
        SCOPED_TRACE(name);
        const juce::File f = rig.folder.getChildFile(name);
        f.create();
        std::filesystem::resize_file(f.getFullPathName().toStdString(), synth_tuning_file_size_limit + 1);
        std::string bytes;
        EXPECT_EQ(synth_tuning_file_read_t::tooLarge, NOETuningImport::readFile(f, bytes));
        EXPECT_TRUE(bytes.empty());
        rig.alerts.clear();
        rig.import(0, { f });
        ASSERT_EQ(1u, rig.alerts.size());
        EXPECT_EQ("Unable to read the file.", rig.alerts[0].message);
    }
    EXPECT_EQ(0u, rig.p().undoRing.count);
}

TEST(NOETuningImport, DumpFileMatchesTheReferenceToneDialog)
{
    TuningRig rig;
    synth_tuning_table_t a432;
    synth_tuning_build_table(synth_tuning_definition_equal_reference(432000), a432);
    // Tuning program 5, imported from slot 3's menu: slot 3 is written.
    const auto dump = tuning_test::bulkDump(a432, "Dump 432", 5);
    rig.import(2, { rig.file("a432.SYX", tuning_test::asText(dump)) });
    ASSERT_TRUE(rig.alerts.empty());

    rig.actions->showReferenceToneDialog(6);
    ASSERT_NE(nullptr, rig.dialog);
    rig.dialog->getTextEditor(NOEReferenceToneDialog::fieldName)->setText("432");
    rig.dialogCallback(*rig.dialog, NOEReferenceToneDialog::okResult);

    const synth_tuning_t& imported = rig.p().document.tunings[2];
    const synth_tuning_t& dialled = rig.p().document.tunings[6];
    EXPECT_STREQ("Dump 432", imported.name);
    EXPECT_STREQ("A4=432Hz", dialled.name);
    EXPECT_EQ(0, std::memcmp(imported.note, dialled.note, sizeof imported.note));
    EXPECT_EQ(0, std::memcmp(imported.fraction, dialled.fraction, sizeof imported.fraction));
    EXPECT_EQ(68, imported.note[69]);
    EXPECT_EQ(11179, imported.fraction[69]);
    EXPECT_EQ(2u, rig.p().undoRing.count);
    EXPECT_STREQ("", rig.p().document.tunings[5].name); // the dump's program number does not choose the slot
}

TEST(NOEReferenceToneDialog, FieldButtonsAndValues)
{
    TuningRig rig;
    rig.actions->showReferenceToneDialog(1);
    ASSERT_NE(nullptr, rig.dialog);
    juce::AlertWindow& w = *rig.dialog;
    EXPECT_EQ("12edo with reference tone", w.getName());
    auto* field = w.getTextEditor("hz");
    ASSERT_NE(nullptr, field);
    EXPECT_EQ("440", field->getText());
    EXPECT_EQ(2, w.getNumButtons());

    // Digits, at most five, and a point with at most three after it: typed a
    // key at a time, what does not fit is left out; pasted whole, it is refused.
    const auto typed = [field](const juce::String& keys)
    {
        field->setText("");
        for (const auto ch : keys)
            field->insertTextAtCaret(juce::String::charToString(ch));
        return field->getText();
    };
    EXPECT_EQ("43.2", typed("4a3.2 "));
    EXPECT_EQ("12345", typed("1234567"));
    field->setText("");
    field->insertTextAtCaret("4a3.2 ");
    EXPECT_EQ("", field->getText());

    struct Case
    {
        const char* text;
        int result;
        bool written;
        const char* name;
    };
    const Case cases[] = {
        { "432", NOEReferenceToneDialog::cancelResult, false, "" },
        { "0", 1, false, "" },
        { "", 1, false, "" },
        { "16000", 1, false, "" },
        { "99999", 1, false, "" },
        { "0.999", 1, false, "" },
        { "15999.001", 1, false, "" },
        { "1", 1, true, "A4=1Hz" },
        { "15999", 1, true, "A4=15999Hz" },
        { "1.0", 1, true, "A4=1Hz" },
        { "432.", 1, true, "A4=432Hz" },
        { "0432.50", 1, true, "A4=432.5Hz" },
        { "432.5", 1, true, "A4=432.5Hz" },
        { "432", 1, true, "A4=432Hz" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.text) + " result " + std::to_string(c.result));
        rig.alerts.clear();
        const synth_document_t before = rig.p().document;
        const uint64_t undo = rig.p().undoRing.count;
        field->setText(c.text);
        rig.dialogCallback(w, c.result);
        if (!c.written)
        {
            EXPECT_EQ(0, std::memcmp(before.tunings, rig.p().document.tunings, sizeof before.tunings));
            EXPECT_EQ(undo, rig.p().undoRing.count);
            if (c.result != NOEReferenceToneDialog::cancelResult)
            {
                ASSERT_EQ(1u, rig.alerts.size());
                EXPECT_EQ("Invalid Frequency", rig.alerts[0].title);
                EXPECT_EQ("Please enter a frequency between 1 and 15999 Hz.", rig.alerts[0].message);
            }
            else
            {
                EXPECT_TRUE(rig.alerts.empty());
            }
            continue;
        }
        EXPECT_TRUE(rig.alerts.empty());
        EXPECT_EQ(undo + 1, rig.p().undoRing.count);
        EXPECT_STREQ(c.name, rig.p().document.tunings[1].name);
    }
    // The last accepted value stays.
    EXPECT_EQ(68, rig.p().document.tunings[1].note[69]);
}

// What a number field lets through over any selection: a key typed when the
// text keeps the number's shape with it; a text pasted (several characters
// at once) only whole, blanks around it trimmed, else the field keeps its
// text.
TEST(NOEDecimalEntry, FilterKeepsTheNumberShape)
{
    struct Case
    {
        const char* before;
        int selectionStart, selectionEnd;
        const char* typed;
        const char* after;
    };
    const Case cases[] = {
        { "", 0, 0, "432.5", "432.5" },
        { "", 0, 0, "432,5", "432.5" },    // a comma is the point
        { "", 0, 0, "1.2.3", "" },         // one point: refused
        { "", 0, 0, "432.1234", "" },      // three after it
        { "", 0, 0, "123456.5", "" },      // five before it
        { "", 0, 0, " -4e2\t", "" },
        { "", 0, 0, " 42\t", "42" },       // blanks around it go
        { "12345", 5, 5, "6", "12345" },
        { "440", 0, 3, "1e3", "440" },      // refused over a selection: kept
        { "12345", 5, 5, ".75", "12345.75" },
        { "12345", 2, 2, ".", "12.345" },
        { "1.25", 0, 0, "9999", "99991.25" },
        { "1.25", 0, 0, ".", "1.25" },
        { "440", 0, 3, "432.5", "432.5" },  // over the selection
        { "44.0", 1, 3, "3.", "43.0" },     // a point kept in what stays
        { "44.0", 1, 4, "3.", "43." },
    };
    juce::TextEditor field;
    field.setInputFilter(noeDecimalEntryFilter(5, 3), true);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.before) + " + " + c.typed);
        field.setText(c.before, false);
        field.setHighlightedRegion({ c.selectionStart, c.selectionEnd });
        field.insertTextAtCaret(c.typed);
        EXPECT_EQ(juce::String(c.after), field.getText());
    }

    // Every character one at a time: only digits, the point and the comma get in.
    for (juce::juce_wchar ch = 1; ch < 0x3000; ++ch)
    {
        field.setText("", false);
        field.insertTextAtCaret(juce::String::charToString(ch));
        const bool kept = (ch >= '0' && ch <= '9') || ch == '.' || ch == ',';
        EXPECT_EQ(kept ? 1 : 0, field.getText().length()) << (int) ch;
    }
    // A paste is taken as it is or not at all, never changed into a third
    // text: generated pastes over the characters that matter, on "440" selected.
    juce::Random random(97);
    const juce::String alphabet = "0123456789.,-+e \t";
    int taken = 0;
    for (int i = 0; i < 5000; ++i)
    {
        juce::String pasted;
        for (int n = 2 + random.nextInt(8); n > 0; --n)
            pasted += juce::String::charToString(alphabet[random.nextInt(alphabet.length())]);
        field.setText("440", false);
        field.selectAll();
        field.insertTextAtCaret(pasted);
        const auto as = pasted.trim().replaceCharacter(',', '.');
        EXPECT_TRUE(field.getText() == as || field.getText() == "440") << "\"" << pasted << "\" gave " << field.getText();
        taken += field.getText() == as ? 1 : 0;
    }
    EXPECT_GT(taken, 100); // the property is tried on pastes taken too
}

// Text and value agree both ways: every value's text reads back as the value,
// and typed a key at a time it stays as written.
TEST(NOEDecimalEntry, ThousandthsRoundTrip)
{
    juce::TextEditor field;
    field.setInputFilter(noeDecimalEntryFilter(5, 3), true);
    for (int v = 0; v < 99999999; v += v < 20000 ? 1 : 7919)
    {
        const juce::String text = noeThousandthsText(v);
        ASSERT_EQ(v, noeReadDecimalEntry(text).inThousandths()) << text;
        ASSERT_FALSE(text.endsWithChar('0') && text.containsChar('.')) << text;
        if (v % 97 != 0)
            continue;
        field.setText("", false);
        for (const auto ch : text)
            field.insertTextAtCaret(juce::String::charToString(ch));
        ASSERT_EQ(text, field.getText());
    }
    struct Case
    {
        const char* text;
        int whole, thousandths;
        bool fraction;
    };
    const Case cases[] = {
        { "", 0, 0, false },         { "abc", 0, 0, false },     { ".5", 0, 500, true },
        { "12.", 12, 0, false },     { "12.0", 12, 0, false },   { "12.05", 12, 50, true },
        { "1.0001", 1, 0, false },   { "1.2345", 1, 234, true }, { "7x.5", 7, 0, false },
        { "999999", 99999, 0, false }, { "99999.999", 99999, 999, true },
    };
    for (const Case& c : cases)
    {
        const NOEDecimalEntry e = noeReadDecimalEntry(c.text);
        EXPECT_EQ(c.whole, e.whole) << c.text;
        EXPECT_EQ(c.thousandths, e.thousandths) << c.text;
        EXPECT_EQ(c.fraction, e.fraction) << c.text;
    }
}

TEST(NOETuningImport, RenderedNotePlaysTheImportedPitch)
{
    TuningRig rig(true); // the engine's own voice render
    Harness& h = rig.harness;
    h.withDocument([](synth_document_t& d) {
        metapatch_make_empty_patch(&d.currentPatch); // the default sine, whatever slot 0 holds
        d.currentPatch.bytes[6] = 0; // the global slot
        d.globalTuningIndex = 0;
    });
    rig.import(0, { rig.file("Uneven.scl", kQuarterScale) });
    ASSERT_TRUE(rig.alerts.empty());
    const int key = 61; // the tonic on key 60: key 61 sounds 150 cents above it
    const synth_tuning_t& slot = rig.p().document.tunings[0];
    const double expected = 440.0 * std::pow(2.0, (pitch(slot, key) - 69.0) / 12.0);
    EXPECT_NEAR(60.0 + 1.5, pitch(slot, key), 1.5 / 16384);

    const double rate = 48000.0;
    h.prepare(rate, 512);
    h.runMs(600);
    h.send(juce::MidiMessage::noteOn(1, key, (uint8_t) 100), 0);
    std::vector<float> left;
    for (int b = 0; b < (int) (rate * 0.8 / 512); ++b)
    {
        h.run(512);
        for (int i = 0; i < 512; ++i)
            left.push_back(h.buffer.getSample(0, i));
    }
    // Over half a second after the attack.
    const double measured = norva::test::measureFrequency(left, rate, (size_t) (rate * 0.2), (size_t) (rate * 0.7));
    ASSERT_GT(measured, 0.0);
    EXPECT_LT(std::fabs(1200.0 * std::log2(measured / expected)), 1.0) << measured << " Hz against " << expected;
}
