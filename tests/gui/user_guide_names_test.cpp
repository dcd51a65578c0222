// The user guide names the program's menus, commands, shortcuts, files and
// extensions as the program has them. The program's names are taken from the
// code that builds its commands and menus, never from a copied list; the
// checker is also run on small planted texts, so that it is seen to fail.
#include "editor_commands_test_support.h"
#include "temp_folder_support.h"
#include "module_view_test_support.h"
#include "ui/components/NOEModuleComponent.h"
#include "ui/components/NOEParamKnob.h"
#include "ui/components/NOEPopupMenu.h"
#include "ui/components/NOEScopeComponent.h"
#include "ui/editor/NOEBankSlotMenu.h"
#include "ui/editor/NOEEditorCommands.h"
#include "ui/editor/NOEEditorSettings.h"
#include "ui/editor/NOEMidiMappingMenus.h"
#include "ui/editor/NOEPatchFiles.h"
#include "ui/editor/NOESavedFiles.h"
#include "ui/editor/NOEToolbarMenus.h"
#include "ui/editor/NOETuningImport.h"
#include "ui/editor/NOETuningMenus.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace
{
using namespace editor_test;

struct ProgramNames
{
    std::map<std::string, std::string> commandKeys; // command name -> its shortcut ("" for none)
    std::set<std::string> shortcuts;
    std::vector<std::string> menuBar;
    std::map<std::string, std::vector<std::string>> menuItems; // menu (bar menu or submenu) -> its items
    std::set<std::string> allItems;                            // every item of every menu the program builds
};

// "Ctrl+Shift+S", "Ctrl+,", "Ctrl+Up": the way the guide writes a key.
std::string keyText(const juce::KeyPress& key)
{
    std::string text;
    const auto mods = key.getModifiers();
    if (mods.isCommandDown() || mods.isCtrlDown())
        text += "Ctrl+";
    if (mods.isAltDown())
        text += "Alt+";
    if (mods.isShiftDown())
        text += "Shift+";
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::upKey)
        text += "Up";
    else if (code == juce::KeyPress::downKey)
        text += "Down";
    else if (code == juce::KeyPress::leftKey)
        text += "Left";
    else if (code == juce::KeyPress::rightKey)
        text += "Right";
    else if (code >= 'a' && code <= 'z')
        text += (char) (code - 'a' + 'A');
    else
        text += (char) code;
    return text;
}

void addItems(const juce::PopupMenu& menu, const std::string& menuName, ProgramNames& names)
{
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        juce::String label = item.text;
        if (auto* custom = dynamic_cast<NOEPopupMenuItem*>(item.customComponent.get()))
            label = custom->label; // the value and destination menus draw their own items
        if (item.isSeparator || label.isEmpty())
            continue;
        const std::string text = label.toStdString();
        names.allItems.insert(text);
        names.menuItems[menuName].push_back(text);
        if (item.subMenu != nullptr)
            addItems(*item.subMenu, text, names);
    }
}

ProgramNames programNames()
{
    ProgramNames names;
    const NOECommands::Platform platform; // the standalone application on Linux
    juce::ApplicationCommandManager manager;
    for (int id : NOECommands::commandOrder(platform))
    {
        juce::ApplicationCommandInfo info(id);
        NOECommands::fillCommandInfo(id, {}, info);
        std::string key;
        for (const auto& k : info.defaultKeypresses)
        {
            key = keyText(k);
            names.shortcuts.insert(key);
        }
        names.commandKeys[info.shortName.toStdString()] = key;
        manager.registerCommand(info);
    }
    for (const auto& menuName : NOECommands::menuBarNames())
    {
        const int index = (int) names.menuBar.size();
        names.menuBar.push_back(menuName.toStdString());
        addItems(NOECommands::buildMenu(index, platform, manager), menuName.toStdString(), names);
    }

    // The context menus and the toolbar's menus.
    addItems(noeBankSlotMenu(), "bank row", names);
    ModuleEditor editor;
    for (metapatch_module_coords_t coords : { metapatch_module_coords_t{ METAPATCH_SECTION_GENERAL, 1 },
                                              metapatch_module_coords_t{ METAPATCH_SECTION_MOD, 0 } })
    {
        NOEModuleComponent panel(editor, coords);
        panel.setSize(263, panel.getHeight());
        panel.updateFromPatch(METAPATCH_CHANGE_ALL, nullptr);
        NOEModuleComponent::PopupContext context;
        addItems(panel.createModulePopupMenu(true, context), "module", names);
    }
    for (metapatch_param_coords_t coords : { metapatch_param_coords_t{ METAPATCH_SECTION_GENERAL, 0, 0 },
                                             metapatch_param_coords_t{ METAPATCH_SECTION_GENERAL, 6, 0 } })
    {
        NOEParamKnob knob(editor, coords, *metapatch_param(editor.patch, coords));
        int free = 0;
        addItems(knob.createContextMenu(free), "knob", names);
    }
    NOEScopeComponent scope(editor);
    addItems(scope.createSourceMenu(), "scope", names);
    FakeCommandHost host;
    addItems(noeVoicesMenu(host), "POLYPHONY", names);
    addItems(noeMonitorMenu(0), "MONITOR", names);
    addItems(noeTempoMenu(host), "TEMPO", names);
    addItems(noeMappingsButtonMenu(host), "MIDI mappings", names);
    int freeSlot = 0;
    addItems(noeValueMeterMenu(host, editor.patch, 1, freeSlot), "meter", names);
    addItems(createTuningMenu(readTuningMenuState(host.getProcessor()), {}), "TUNING", names);
    return names;
}

// The texts in bold or in double quotes.
std::vector<std::string> emphasised(const std::string& text)
{
    static const std::regex re(R"re(\*\*([^*]+)\*\*|"([^"\n]+)")re");
    std::vector<std::string> out;
    for (std::sregex_iterator it(text.begin(), text.end(), re), end; it != end; ++it)
        out.push_back((*it)[1].matched ? (*it)[1].str() : (*it)[2].str());
    return out;
}

std::string lower(std::string s)
{
    for (auto& c : s)
        c = (char) std::tolower((unsigned char) c);
    return s;
}

std::string withoutDots(std::string s)
{
    while (!s.empty() && (s.back() == '.' || s.back() == ':'))
        s.pop_back();
    return s;
}

bool isExtensionOfTheProgram(const std::string& extension)
{
    const juce::String name = "a" + juce::String(extension);
    return noeIsPatchFileName(name) || noeIsBankFileName(name)
           || juce::StringArray::fromTokens(NOETuningImport::chooserPatterns, ";", "").contains("*" + extension);
}

juce::Time exampleTime(const std::smatch& m, int first)
{
    return juce::Time(std::stoi(m[first].str()), std::stoi(m[first + 1].str()) - 1, std::stoi(m[first + 2].str()),
                      std::stoi(m[first + 3].str()), std::stoi(m[first + 4].str()), 0, 0, true);
}

// The Markdown with the lines of each paragraph and list item joined, so
// that a name broken over two lines is read whole.
std::string joinedLines(const std::string& markdown)
{
    std::string out;
    std::istringstream in(markdown);
    std::string line;
    bool first = true;
    while (std::getline(in, line))
    {
        const bool starts = line.empty() || line[0] == '-' || line[0] == '|' || line[0] == '#' || line[0] == '`'
                            || line[0] == '*' || (line.size() > 1 && std::isdigit((unsigned char) line[0]));
        if (!first)
            out += (starts || out.empty() || out.back() == '\n') ? "\n" : " ";
        if (!starts)
            line.erase(0, line.find_first_not_of(' ') == std::string::npos ? line.size() : line.find_first_not_of(' '));
        out += line;
        first = false;
        if (line.empty())
            out += "\n";
    }
    return out;
}

// What in one joined line of the guide is not the program's.
void checkLine(const std::string& guide, const ProgramNames& names, std::vector<std::string>& problems)
{
    const auto isItem = [&](const std::string& s) { return names.allItems.count(s) > 0; };
    static const std::vector<std::string> none;
    const auto itemsOf = [&](const std::string& menu) -> const std::vector<std::string>&
    {
        const auto found = names.menuItems.find(menu);
        return found != names.menuItems.end() ? found->second : none;
    };

    // Every shortcut is one of the program's, written with Ctrl.
    static const std::regex keyRe(R"re(\b(?:Ctrl|Cmd|Command|Alt|Option|Meta|Super)(?:\+(?:Ctrl|Shift|Alt|Cmd))*\+(?:[A-Za-z]+|[0-9]|[,.;/=-]))re");
    for (std::sregex_iterator it(guide.begin(), guide.end(), keyRe), end; it != end; ++it)
        if (names.shortcuts.count(it->str()) == 0)
            problems.push_back("shortcut " + it->str() + " is not the program's");

    // Names followed by their shortcuts: "**Undo** (Ctrl+Z)", "**A** and **B** (Ctrl+X, Ctrl+Y)".
    static const std::string nameRe = R"re((?:\*\*[^*\n]+\*\*|"[^"\n]+"))re";
    static const std::string oneKey = R"re(Ctrl\+(?:Shift\+)?(?:[A-Za-z]+|[0-9]|,))re";
    static const std::regex pairRe("(" + nameRe + "(?:(?:, | and | or )" + nameRe + ")*) \\((" + oneKey
                                   + "(?:(?:, | and )" + oneKey + ")*)[):]");
    static const std::regex keyInList(oneKey);
    for (std::sregex_iterator it(guide.begin(), guide.end(), pairRe), end; it != end; ++it)
    {
        const std::string namesText = (*it)[1].str(), keysText = (*it)[2].str();
        const auto commandNames = emphasised(namesText);
        std::vector<std::string> keys;
        for (std::sregex_iterator k(keysText.begin(), keysText.end(), keyInList); k != end; ++k)
            keys.push_back(k->str());
        if (commandNames.size() != keys.size())
        {
            problems.push_back("cannot pair the names and keys of: " + it->str());
            continue;
        }
        for (size_t i = 0; i < keys.size(); ++i)
        {
            const auto found = names.commandKeys.find(commandNames[i]);
            if (found == names.commandKeys.end())
                problems.push_back("\"" + commandNames[i] + "\" is not a command of the program");
            else if (found->second != keys[i])
                problems.push_back("\"" + commandNames[i] + "\" has the shortcut " + found->second + ", not " + keys[i]);
        }
    }

    // Menus of the menu bar: "the File menu", "**View** menu".
    static const std::regex menuRe(R"re((?:\bthe |\*\*)([A-Z][a-z]+)(?:\*\*)? menu\b)re");
    for (std::sregex_iterator it(guide.begin(), guide.end(), menuRe), end; it != end; ++it)
    {
        const std::string menu = (*it)[1].str();
        if (std::find(names.menuBar.begin(), names.menuBar.end(), menu) == names.menuBar.end())
            problems.push_back("the menu bar has no " + menu + " menu");
    }
    // Items listed after a menu: '**View** menu: "Software rendering", ...' (to the end of the line).
    static const std::regex listRe(R"re(\*\*([A-Z][a-z]+)\*\* menu: ([^\n]*))re");
    for (std::sregex_iterator it(guide.begin(), guide.end(), listRe), end; it != end; ++it)
    {
        const std::string menu = (*it)[1].str(), rest = (*it)[2].str();
        static const std::regex quoted(R"re("([^"]+)")re");
        for (std::sregex_iterator q(rest.begin(), rest.end(), quoted); q != end; ++q)
        {
            const auto& items = itemsOf(menu);
            const std::string item = (*q)[1].str();
            bool found = std::find(items.begin(), items.end(), item) != items.end();
            for (const auto& sub : items) // a submenu's items belong to the menu too
                found |= std::find(itemsOf(sub).begin(), itemsOf(sub).end(), item) != itemsOf(sub).end();
            if (!found)
                problems.push_back("the " + menu + " menu has no item \"" + item + "\"");
        }
    }
    // "**Quit** (Ctrl+Q) at the end of the File menu".
    static const std::regex lastRe(R"re(\*\*([^*\n]+)\*\*[^.\n]*? at the end of the ([A-Z][a-z]+) menu)re");
    for (std::sregex_iterator it(guide.begin(), guide.end(), lastRe), end; it != end; ++it)
    {
        const auto& items = itemsOf((*it)[2].str());
        if (items.empty() || items.back() != (*it)[1].str())
            problems.push_back("\"" + (*it)[1].str() + "\" is not the last item of the " + (*it)[2].str() + " menu");
    }

    // A name that opens a dialog ("...") is an item of some menu; a name that
    // differs from an item only in case or in its dots is misspelt.
    std::map<std::string, std::string> folded;
    for (const auto& item : names.allItems)
        folded[lower(withoutDots(item))] = item;
    for (const auto& text : emphasised(guide))
    {
        // Lower-case words in bold are emphasis in the prose, not names.
        if (isItem(text) || text.empty() || !std::isupper((unsigned char) text[0]))
            continue;
        const bool dialogName = text.size() > 4 && text.compare(text.size() - 3, 3, "...") == 0
                                && std::isalpha((unsigned char) text[text.size() - 4]);
        const auto f = folded.find(lower(withoutDots(text)));
        const bool caseDiffers = f != folded.end() && lower(text) == lower(f->second);
        const bool onlyFullStop = f != folded.end() && !dialogName && !(f->second.size() > 3
                                  && f->second.compare(f->second.size() - 3, 3, "...") == 0)
                                  && withoutDots(text) == f->second;
        if (f != folded.end() && (caseDiffers || !onlyFullStop))
            problems.push_back("\"" + text + "\" is written \"" + f->second + "\" in the program");
        else if (dialogName)
            problems.push_back("\"" + text + "\" is no menu item of the program");
    }

    // Extensions: "`.norvaoxe-patch`", "(.scl)".
    static const std::regex extensionRe(R"re([`(](\.[A-Za-z0-9][A-Za-z0-9-]*(?:\.[A-Za-z0-9-]+)?)[`)])re");
    for (std::sregex_iterator it(guide.begin(), guide.end(), extensionRe), end; it != end; ++it)
        if (!isExtensionOfTheProgram((*it)[1].str()))
            problems.push_back("the program neither reads nor writes " + (*it)[1].str() + " files");

    // Patch and bank file names, as the program proposes them.
    static const std::regex fileRe(R"re(`([^`/\n]*\.(norvaoxe-patch|norvaoxe-bank|syx|NORVAOXE-BANK))`)re");
    static const std::regex patchProposal(R"re(NorvaVPatch([0-9]+)-([0-9]{4})-([0-9]{2})-([0-9]{2})-([0-9]{2})h([0-9]{2})\.norvaoxe-patch)re");
    static const std::regex bankProposal(R"re(NorvaVBank-([0-9]{4})-([0-9]{2})-([0-9]{2})-([0-9]{2})h([0-9]{2})\.norvaoxe-bank)re");
    for (std::sregex_iterator it(guide.begin(), guide.end(), fileRe), end; it != end; ++it)
    {
        const std::string name = (*it)[1].str();
        std::smatch m;
        if (!noeIsPatchFileName(name) && !noeIsBankFileName(name))
            problems.push_back("`" + name + "` is not the name of a patch or bank file");
        else if (name.rfind("NorvaVPatch", 0) == 0)
        {
            if (!std::regex_match(name, m, patchProposal)
                || noeProposedPatchFileName("", (uint64_t) std::stoi(m[1].str()) - 1, exampleTime(m, 2), false)
                       != juce::String(name))
                problems.push_back("`" + name + "` is not a name the program proposes");
        }
        else if (name.rfind("NorvaVBank", 0) == 0)
        {
            if (!std::regex_match(name, m, bankProposal)
                || noeProposedBankFileName(exampleTime(m, 1)) != juce::String(name))
                problems.push_back("`" + name + "` is not a name the program proposes");
        }
    }
    // "`mybank` is written as `mybank.norvaoxe-bank`".
    static const std::regex writtenRe(R"re(`([^`]+)` is written as `([^`]+)`)re");
    for (std::sregex_iterator it(guide.begin(), guide.end(), writtenRe), end; it != end; ++it)
    {
        const juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory);
        const std::string typed = (*it)[1].str(), written = (*it)[2].str();
        const bool bank = noeIsBankFileName(written);
        if (noeExportFileFor(folder.getChildFile(typed), bank, "proposal").getFileName() != juce::String(written))
            problems.push_back("the program does not write `" + typed + "` as `" + written + "`");
    }
    // A damaged file moved aside: "`<name>.unreadable...`" has the program's shape.
    static const std::regex asideRe(R"re(`([^`\n]*)\.unreadable([^`\n]*)`)re");
    for (std::sregex_iterator it(guide.begin(), guide.end(), asideRe), end; it != end; ++it)
    {
        const juce::File folder = makeTemporaryFolder("norva-aside");
        folder.createDirectory();
        const juce::File file = folder.getChildFile("x.settings");
        file.replaceWithText("damaged");
        const juce::String kept = NOESavedFiles::setAside(file, juce::Time(2026, 2, 7, 9, 5, 30, 0, true)).getFileName();
        folder.deleteRecursively();
        const std::string suffix = (*it)[2].str();
        const std::string expected = suffix == "-<date>-<time>" ? "x.settings.unreadable-2026-03-07-090530" : "";
        if (kept != juce::String(expected))
            problems.push_back("a damaged file is kept as " + kept.toStdString() + ", not as `"
                               + (*it)[1].str() + ".unreadable" + suffix + "`");
    }
}

// What in `markdown` is not the program's, one line each. The rules run on
// one paragraph or list item at a time (std::regex recurses per character).
std::vector<std::string> checkGuide(const std::string& markdown, const ProgramNames& names)
{
    std::vector<std::string> problems;
    std::istringstream in(joinedLines(markdown));
    std::string line;
    while (std::getline(in, line))
        if (!line.empty())
            checkLine(line, names, problems);
    return problems;
}

std::string readGuide()
{
    std::ifstream in(std::string(NORVA_SOURCE_DIR) + "/docs/user-guide.md");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(UserGuideNames, TheProgramsNamesAreFoundInItsCode)
{
    const ProgramNames names = programNames();
    EXPECT_EQ(names.menuBar, (std::vector<std::string>{ "File", "Edit", "View", "Help" }));
    EXPECT_EQ(names.commandKeys.at("Export Patch..."), "Ctrl+Shift+S");
    EXPECT_EQ(names.commandKeys.at("Audio/MIDI Settings..."), "Ctrl+,");
    EXPECT_EQ(names.commandKeys.at("Next patch"), "Ctrl+Down");
    EXPECT_EQ(names.menuItems.at("File").back(), "Quit");
    for (const char* item : { "Rename...", "Add mapping from...", "Add mapping to...", "Go to...", "Copy", "Reset",
                              "Software rendering", "Light", "Last focused modulator" })
        EXPECT_EQ(names.allItems.count(item), 1u) << item;
}

TEST(UserGuideNames, GuideNamesWhatTheProgramHas)
{
    const std::string guide = readGuide();
    ASSERT_FALSE(guide.empty());
    const auto problems = checkGuide(guide, programNames());
    for (const auto& p : problems)
        ADD_FAILURE() << p;
}

// The checker on planted texts: each wrong name is found, the right ones pass.
TEST(UserGuideNames, CheckerFindsPlantedWrongNames)
{
    const ProgramNames names = programNames();
    struct Case
    {
        const char* text;
        const char* problem; // empty: no problem
    };
    const Case cases[] = {
        { "**Import Patch...** (Ctrl+O) and **Export Patch...** (Ctrl+Shift+S)", "" },
        { "**Copy Patch** and **Paste Patch** (Ctrl+Shift+C, Ctrl+Shift+V)", "" },
        { "**Reset Patch** (Ctrl+Shift+R: the plain starting patch)", "" },
        { "**Quit** (Ctrl+Q) at the end of the File menu", "" },
        { "- **View** menu: \"Software rendering\" (draw without OpenGL), \"Freeze feedback when inactive\"", "" },
        { "patch files (`.norvaoxe-patch`), Scala scales (.scl)", "" },
        { "`Round Sub.norvaoxe-patch`, `NorvaVPatch5-2026-03-07-09h05.norvaoxe-patch`", "" },
        { "`mybank` is written as `mybank.norvaoxe-bank`", "" },
        { "moved aside as `<name>.unreadable-<date>-<time>`", "" },
        // planted faults
        { "**Export Patch...** (Ctrl+E)", "\"Export Patch...\" has the shortcut Ctrl+Shift+S, not Ctrl+E" },
        { "**Save Patch As** (Ctrl+S)", "\"Save Patch As\" is not a command of the program" },
        { "press Ctrl+Alt+K to panic", "shortcut Ctrl+Alt+K is not the program's" },
        { "press Cmd+S to save", "shortcut Cmd+S is not the program's" },
        { "the Tools menu", "the menu bar has no Tools menu" },
        { "- **View** menu: \"Dark mode\"", "the View menu has no item \"Dark mode\"" },
        { "**Close Window** (Ctrl+W) at the end of the File menu", "\"Close Window\" is not the last item of the File menu" },
        { "choose \"Import Tuning...\"", "\"Import Tuning...\" is no menu item of the program" },
        { "choose **Import patch...**", "\"Import patch...\" is written \"Import Patch...\" in the program" },
        { "choose \"Rename\" in the row's menu", "\"Rename\" is written \"Rename...\" in the program" },
        { "bank files (`.norva-bank`)", "the program neither reads nor writes .norva-bank files" },
        { "`NorvaVPatch5-2026-03-07-9h05.norvaoxe-patch`", "is not a name the program proposes" },
        { "`NorvaVBank_2026-03-07-09h05.norvaoxe-bank`", "is not a name the program proposes" },
        { "`mybank` is written as `mybank.bank`", "the program does not write `mybank` as `mybank.bank`" },
        { "moved aside as `<name>.unreadable`", "a damaged file is kept as x.settings.unreadable-2026-03-07-090530" },
    };
    for (const auto& c : cases)
    {
        const auto problems = checkGuide(c.text, names);
        if (*c.problem == 0)
        {
            EXPECT_TRUE(problems.empty()) << c.text << ": " << (problems.empty() ? "" : problems[0]);
            continue;
        }
        bool found = false;
        for (const auto& p : problems)
            found |= p.find(c.problem) != std::string::npos;
        EXPECT_TRUE(found) << c.text << " -> " << (problems.empty() ? "(nothing found)" : problems[0]);
    }
}
} // namespace

namespace
{
// The editor's settings file and its keys, as the processor and the editor
// settings define them.
TEST(UserGuideNames, EditorSettingsFileAndKeys)
{
    const std::string guide = readGuide();
    const auto processor = std::make_unique<NorvaProcessor>();
    const juce::File file = processor->settings.getStorageParameters().getDefaultFile();
    const juce::File home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    ASSERT_TRUE(file.isAChildOf(home)) << file.getFullPathName();
    const std::string named = "`~/" + file.getRelativePathFrom(home).toStdString() + "`";
    EXPECT_NE(guide.find(named), std::string::npos) << named;
    for (const char* key : { NOESettings::appearance, NOESettings::feedbackSpeed, NOESettings::useSoftwareRenderer,
                             NOESettings::freezeWhenInactive, NOESettings::didFirstRun, NOESavedFiles::stateKey })
        EXPECT_NE(guide.find("\"" + std::string(key) + "\""), std::string::npos) << key;
}
} // namespace
