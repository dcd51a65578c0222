// The start's alert about the saved files: one composer for the start and
// the quit, each file set aside named once under a true title; a file is
// set aside only where its marker could be made first; a told file whose
// marker stays says why the alert comes again.
#include "rerun_as_nobody_support.h"
#include "savedfiles/saved_files_support.h"

#include "ui/editor/NOEAlertWindow.h"
#include "ui/editor/NOESavedFiles.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace saved_files_test;

namespace
{
// What other tests of this process left untold is no part of these.
void forgetEarlierTests()
{
    NOESavedFiles::untoldLine(NOESavedFiles::untold());
}

juce::File markerOf(const juce::File& kept)
{
    return kept.getSiblingFile("." + kept.getFileName() + ".untold");
}

// The alert as it is shown (its window tells what it names), and its text.
// Without a display (run as nobody) it is told as the window would.
NOESavedFiles::SavedFilesAlert show(const juce::StringArray& notices, bool window = true)
{
    const auto alert = NOESavedFiles::savedFilesAlert(notices);
    if (alert.text.isNotEmpty() && window)
        NOEAlertWindow shown(alert.title, alert.text, nullptr);
    else if (alert.text.isNotEmpty())
        NOESavedFiles::told(alert.text);
    return alert;
}

int occurrences(const juce::String& text, const juce::String& what)
{
    int n = 0;
    for (int at = text.indexOf(what); at >= 0; at = text.indexOf(at + 1, what))
        ++n;
    return n;
}
} // namespace

// Each case: what stands at the file (or what was set aside), the notices
// the start composes, and the alert: its title, what it says, what it must
// not say, and which files are told after it.
TEST(SavedFilesAlert, OneComposerNamesEachFileOnceUnderATrueTitle)
{
    struct Made
    {
        juce::StringArray notices;
        juce::Array<juce::File> named; // set aside, to be named once each
    };
    struct Case
    {
        const char* what;
        std::function<Made(const juce::File& file)> make;
        const char* title;
        juce::StringArray says, neverSays;
    };
    const auto special = [](const juce::File& file) {
        return Made{ { NOESavedFiles::stateUnreadable(file, {}) }, {} };
    };
    const Case cases[] = {
        { "a damaged file kept",
          [](const juce::File& file) {
              file.replaceWithText("damaged");
              const auto kept = NOESavedFiles::keepAside(file);
              return Made{ { NOESavedFiles::stateUnreadable(file, kept) }, { kept } };
          },
          NOESavedFiles::alertTitle,
          { "The file is kept unchanged as:" },
          { "was set aside" } },
        // Two kept names of one second: the notice names the later; the
        // earlier gets its own sentence, neither is named twice.
        { "...-074455 and ...-074455-2, the notice naming the second",
          [](const juce::File& file) {
              const auto when = juce::Time(2026, 11, 15, 7, 44, 55);
              file.replaceWithText("damaged");
              const auto first = NOESavedFiles::setAside(file, when);
              file.replaceWithText("damaged again");
              const auto second = NOESavedFiles::setAside(file, when);
              EXPECT_TRUE(second.getFileName().endsWith("-074455-2")) << second.getFullPathName();
              return Made{ { NOESavedFiles::stateUnreadable(file, second) }, { first, second } };
          },
          NOESavedFiles::alertTitle,
          { "A damaged file was set aside. The file is kept unchanged as:" },
          {} },
        { "the same file in two notices",
          [](const juce::File& file) {
              file.replaceWithText("damaged");
              const auto kept = NOESavedFiles::setAside(file);
              const auto notice = NOESavedFiles::stateUnreadable(file, kept);
              return Made{ { notice, notice }, { kept } };
          },
          NOESavedFiles::alertTitle,
          {},
          { "A damaged file was set aside" } },
        // A quit signal's line named it while the alert waited behind a
        // dialog: the alert that follows keeps the title of what it names.
        { "a damaged file kept, named by a quit signal's line first",
          [](const juce::File& file) {
              file.replaceWithText("damaged");
              const auto kept = NOESavedFiles::keepAside(file);
              EXPECT_TRUE(NOESavedFiles::untoldLine(NOESavedFiles::untold()).contains("a damaged file was set aside"));
              return Made{ { NOESavedFiles::settingsUnreadable(file, kept) }, { kept } };
          },
          NOESavedFiles::alertTitle,
          { "The settings file could not be read", "The file is kept unchanged as:" },
          { "not a regular file" } },
        { "a pipe",
          [special](const juce::File& file) {
              ::mkfifo(file.getFullPathName().toRawUTF8(), 0600);
              return special(file);
          },
          NOESavedFiles::notUsedTitle,
          { "is a pipe (FIFO), not a regular file. So Norva V can neither read nor save its settings there, and "
            "starts from the defaults. Remove or rename it, then start Norva V again." },
          { "kept", "It is not a regular file" } },
        { "a socket",
          [special](const juce::File& file) {
              const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
              sockaddr_un address = {};
              address.sun_family = AF_UNIX;
              std::strncpy(address.sun_path, file.getFullPathName().toRawUTF8(), sizeof address.sun_path - 1);
              EXPECT_EQ(0, ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address));
              ::close(fd);
              return special(file);
          },
          NOESavedFiles::notUsedTitle,
          { "is a socket, not a regular file.", "Remove or rename it, then start Norva V again." },
          { "kept" } },
        { "a link to /dev/zero",
          [special](const juce::File& file) {
              juce::File("/dev/zero").createSymbolicLink(file, true);
              return special(file);
          },
          NOESavedFiles::notUsedTitle,
          { "is a link to /dev/zero, a device, not a regular file.",
            "Remove the link, or point it to a regular file, then start Norva V again." },
          { "kept" } },
        { "a character device", [special](const juce::File&) { return special(juce::File("/dev/zero")); },
          NOESavedFiles::notUsedTitle,
          { "/dev/zero is a device, not a regular file.", "Remove or rename it, then start Norva V again." },
          { "kept" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        forgetEarlierTests();
        TempFolder temp;
        const auto file = temp.getFile().getChildFile("Norva V.settings");
        const auto made = c.make(file);
        const auto alert = show(made.notices);
        EXPECT_EQ(juce::String(c.title), alert.title);
        for (const auto& s : c.says)
            EXPECT_TRUE(alert.text.contains(s)) << "does not say \"" << s << "\":\n" << alert.text;
        for (const auto& s : c.neverSays)
            EXPECT_FALSE(alert.text.contains(s)) << "says \"" << s << "\":\n" << alert.text;
        for (const auto& kept : made.named)
        {
            EXPECT_EQ(1, occurrences(alert.text, kept.getFullPathName() + "\n")
                             + (alert.text.endsWith(kept.getFullPathName()) ? 1 : 0))
                << kept.getFullPathName() << " not named once:\n" << alert.text;
            EXPECT_FALSE(markerOf(kept).exists()) << "told, its marker stays";
        }
        EXPECT_TRUE(NOESavedFiles::untold().isEmpty()) << "a file set aside stays untold after the alert";
        // A special file's words are the quit's: one source.
        if (juce::String(c.title) == NOESavedFiles::notUsedTitle)
        {
            const auto shown = c.what == juce::String("a character device") ? juce::File("/dev/zero") : file;
            EXPECT_TRUE(alert.text.contains(NOESavedFiles::saveFailedCause(shown, {}) + "."))
                << NOESavedFiles::saveFailedCause(shown, {});
        }
        // Nothing left to say: the quit goes on without an alert.
        EXPECT_TRUE(NOESavedFiles::savedFilesAlert({}).text.isEmpty());
    }
}

// A settings file this user may not read (mode 000) is kept aside as a file
// this run had not read: its own sentence under "Settings File Kept", never
// the words of a damaged file, also when a quit signal's line named it first.
TEST(SavedFilesAlert, AFileThisUserMayNotReadIsKeptAsUnread)
{
    NORVA_RERUN_AS_NOBODY_WHEN_ROOT();
    for (const bool editor : { false, true })
    {
        SCOPED_TRACE(editor ? "the editor's file" : "the standalone file");
        forgetEarlierTests();
        TempFolder temp;
        const auto options = editor ? editorOptions(temp.getFile()) : appOptions(temp.getFile());
        const auto file = options.getDefaultFile();
        const juce::String bytes = "<PROPERTIES/> the user's own, not to be read";
        ASSERT_TRUE(file.replaceWithText(bytes));
        ASSERT_EQ(::chmod(file.getFullPathName().toRawUTF8(), 0), 0);
        juce::ApplicationProperties properties;
        properties.setStorageParameters(options);
        std::optional<juce::File> kept;
        NOESettings::openUserSettings(properties, &kept);
        ASSERT_TRUE(kept.has_value() && *kept != juce::File()) << "not kept aside";
        const auto notice = editor ? NOESavedFiles::settingsUnreadable(file, *kept)
                                   : NOESavedFiles::stateUnreadable(file, *kept);
        const auto atStart = NOESavedFiles::savedFilesAlert({ notice });
        const auto line = NOESavedFiles::untoldLine(NOESavedFiles::untold());
        const auto afterTheLine = NOESavedFiles::savedFilesAlert({ notice });
        for (const auto& alert : { atStart, afterTheLine })
        {
            EXPECT_EQ(juce::String(NOESavedFiles::keptTitle), alert.title);
            EXPECT_TRUE(alert.text.contains("You have no permission to read " + file.getFullPathName() + ",")) << alert.text;
            EXPECT_TRUE(NOESavedFiles::namesFile(alert.text, *kept)) << alert.text;
            for (const char* never : { "could not be read", "damaged", "factory bank" })
                EXPECT_FALSE(alert.text.contains(never)) << alert.text;
        }
        EXPECT_TRUE(line.contains("a settings file it had not read was set aside and kept unchanged as "
                                  + kept->getFullPathName())) << line;
        EXPECT_FALSE(line.contains("damaged")) << line;
        EXPECT_FALSE(file.exists());
        ASSERT_EQ(::chmod(kept->getFullPathName().toRawUTF8(), 0600), 0);
        EXPECT_EQ(bytes, kept->loadFileAsString()) << "not kept unchanged";
        properties.closeFiles();
    }
}

// The marker cannot be made (here its name is too long, on a full disk its
// file cannot be): the file is not moved without it; it stays where every
// start finds it, is never written over, and the alert says why.
TEST(SavedFilesAlert, AFileIsSetAsideOnlyOnceItsMarkerIsMade)
{
    forgetEarlierTests();
    TempFolder temp;
    // The kept name fits in a name's 255 bytes, its marker (8 more) does not.
    const auto kept = juce::String(".unreadable-2026-12-15-074455");
    const auto file = temp.getFile().getChildFile(juce::String::repeatedString("n", NAME_MAX - kept.length() - 2));
    ASSERT_TRUE(file.replaceWithText("damaged"));
    EXPECT_EQ(juce::File(), NOESavedFiles::keepAside(file));
    EXPECT_EQ("damaged", file.loadFileAsString()) << "moved without its marker";
    EXPECT_EQ(1, temp.getFile().getNumberOfChildFiles(juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"));
    EXPECT_TRUE(NOESavedFiles::isKeptInPlace(file));
    EXPECT_TRUE(NOESavedFiles::untold().isEmpty());
    const auto alert = show({ NOESavedFiles::stateUnreadable(file, {}) });
    EXPECT_EQ(juce::String(NOESavedFiles::leftInPlaceTitle), alert.title);
    EXPECT_TRUE(alert.text.contains("The file could not be moved aside and is left as it is:\n" + file.getFullPathName()
                                    + "\nThe path is too long. It is never written over"))
        << alert.text;
}

// A told file whose marker cannot be removed (~/.config read-only) is named
// again at the next start: the alert says why and how to stop it; once the
// folder can be written, the next alert removes the marker and later starts
// say nothing.
TEST(SavedFilesAlert, AToldFileWhoseMarkerStaysSaysWhyItComesAgain)
{
    NORVA_RERUN_AS_NOBODY_WHEN_ROOT();
    forgetEarlierTests();
    TempFolder temp;
    const auto folder = temp.getFile().getChildFile("config");
    ASSERT_TRUE(folder.createDirectory());
    const auto file = folder.getChildFile("Norva V.settings");
    const auto kept = folder.getChildFile("Norva V.settings.unreadable-2026-12-15-074455");
    ASSERT_TRUE(kept.replaceWithText("damaged"));
    ASSERT_TRUE(markerOf(kept).replaceWithText(""));
    ASSERT_EQ(0, ::chmod(folder.getFullPathName().toRawUTF8(), 0555));
    for (int start = 0; start < 2; ++start)
    {
        SCOPED_TRACE("start " + std::to_string(start + 1));
        // A start: what the earlier one set aside.
        juce::StringArray notices;
        for (const auto& f : NOESavedFiles::untoldByEarlierStart(file))
            notices.add(NOESavedFiles::setAsideByEarlierStart(f));
        const auto alert = show(notices, false);
        EXPECT_EQ(juce::String(NOESavedFiles::alertTitle), alert.title);
        EXPECT_TRUE(alert.text.contains("Norva V cannot remove its note that this file is yet to be named, so this "
                                        "alert comes again at every start:\n"
                                        + markerOf(kept).getFullPathName() + "\nYou have no permission to write in "))
            << alert.text;
        EXPECT_TRUE(alert.text.contains("Make the folder writable; the next start then names the file once more and "
                                        "removes the note."))
            << alert.text;
        EXPECT_TRUE(markerOf(kept).exists());
    }
    ASSERT_EQ(0, ::chmod(folder.getFullPathName().toRawUTF8(), 0755));
    juce::StringArray notices;
    for (const auto& f : NOESavedFiles::untoldByEarlierStart(file))
        notices.add(NOESavedFiles::setAsideByEarlierStart(f));
    const auto alert = show(notices, false);
    EXPECT_TRUE(alert.text.contains(kept.getFullPathName())) << alert.text;
    EXPECT_FALSE(alert.text.contains("comes again")) << alert.text;
    EXPECT_FALSE(markerOf(kept).exists());
    EXPECT_TRUE(NOESavedFiles::untoldByEarlierStart(file).isEmpty()) << "told twice";
    EXPECT_EQ("damaged", kept.loadFileAsString());
}

// Another program writes the settings file again and again while Norva V
// runs: each save keeps that program's file aside, and all of them are told
// once, counted and listed: one sentence with the count and one line per
// file in the alert, one line on stderr in the plural. Also the files of
// an earlier run and damaged ones, several alike.
TEST(SavedFilesAlert, ManyKeptFilesAreToldOnceCountedAndListed)
{
    forgetEarlierTests();
    TempFolder temp;
    juce::ApplicationProperties properties;
    properties.setStorageParameters(appOptions(temp.getFile()));
    std::optional<juce::File> keptAtStart;
    auto* settings = NOESettings::openUserSettings(properties, &keptAtStart);
    ASSERT_NE(nullptr, settings);
    const auto file = NOESavedFiles::fileOf(*settings);
    settings->setValue("audioSetup", "");
    constexpr int kWrites = 200;
    juce::StringArray written;
    for (int i = 0; i <= kWrites; ++i)
    {
        settings->setValue("shouldMuteInput", i % 2 == 0);
        ASSERT_TRUE(NOESavedFiles::saveIfNeeded(*settings).wasOk()) << "save " << i;
        if (i == kWrites)
            break;
        written.add("<PROPERTIES><!-- another program's file " + juce::String(i) + " --></PROPERTIES>");
        ASSERT_TRUE(file.replaceWithText(written[i]));
    }
    const auto kept = NOESavedFiles::untold();
    ASSERT_EQ(kWrites, kept.size());
    juce::StringArray keptBytes;
    for (const auto& k : kept)
        keptBytes.add(k.loadFileAsString());
    keptBytes.sort(false);
    written.sort(false);
    EXPECT_EQ(written, keptBytes) << "a file of the other program's is not kept as it was";

    const auto alert = NOESavedFiles::savedFilesAlert({});
    EXPECT_EQ(juce::String(NOESavedFiles::keptTitle), alert.title);
    const auto lines = juce::StringArray::fromLines(alert.text);
    EXPECT_EQ("Before 200 of its saves to " + file.getFullPathName()
                  + ", Norva V found there a settings file it had not read (one changed, replaced or put there by "
                    "another program since Norva V last read or wrote it, or one it could not read when it started), "
                    "and moved each aside. The 200 files are kept unchanged as:",
              lines[0]);
    EXPECT_EQ(1 + kWrites, lines.size()) << "one sentence, then one line per file";
    for (const auto& k : kept)
        EXPECT_EQ(1, lines.indexOf(k.getFullPathName()) >= 0 ? 1 : 0) << k.getFullPathName();
    EXPECT_EQ(1, occurrences(alert.text, "kept unchanged as")) << "a sentence said again";

    // A quit signal's line instead: one line, the count, every name.
    const auto line = NOESavedFiles::untoldLine(kept);
    EXPECT_EQ(-1, line.indexOfChar('\n'));
    EXPECT_TRUE(line.startsWith("Norva V: 200 settings files it had not read were set aside and kept unchanged as "))
        << line.substring(0, 200);
    for (const auto& k : kept)
        EXPECT_TRUE(line.contains(k.getFullPathName())) << k.getFullPathName();
    EXPECT_TRUE(NOESavedFiles::untold().isEmpty());
    properties.closeFiles();

    // Several alike of the other kinds: counted and listed too, one alone in its own words.
    struct Case
    {
        const char* what;
        int count;
        bool earlierRun; // set aside by a run that ended before telling
        const char* mark; // the marker's text: "" damaged, "unread\n" unread
        juce::String sentence; // the first line of the alert
    };
    const Case cases[] = {
        { "3 damaged files this run", 3, false, "", "3 damaged files were set aside. They are kept unchanged as:" },
        { "1 damaged file this run", 1, false, "", "A damaged file was set aside. The file is kept unchanged as:" },
        { "3 damaged files of an earlier run", 3, true, "",
          "When Norva V last ran, it set 3 damaged files aside and ended before it could tell you. They are kept "
          "unchanged as:" },
        { "4 unread files of an earlier run", 4, true, "unread\n",
          "When Norva V last ran, it set aside 4 settings files that it had not read and ended before it could tell "
          "you. They are kept unchanged as:" },
        { "1 unread file of an earlier run", 1, true, "unread\n",
          "When Norva V last ran, it set aside a settings file that it had not read and ended before it could tell "
          "you. The file is kept unchanged as:" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        forgetEarlierTests();
        TempFolder folder;
        const auto settingsFile = folder.getFile().getChildFile("Norva V.settings");
        juce::Array<juce::File> made;
        for (int i = 0; i < c.count; ++i)
        {
            if (c.earlierRun)
            {
                const auto k = folder.getFile().getChildFile("Norva V.settings.unreadable-2026-12-15-07445" + juce::String(i));
                ASSERT_TRUE(k.replaceWithText("file " + juce::String(i)));
                ASSERT_TRUE(markerOf(k).replaceWithText(c.mark, false, false, "\n"));
                made.add(k);
            }
            else
            {
                ASSERT_TRUE(settingsFile.replaceWithText("damaged " + juce::String(i)));
                made.add(NOESavedFiles::setAside(settingsFile, juce::Time(2026, 11, 15, 7, 44, 55)));
            }
        }
        juce::StringArray notices;
        if (c.earlierRun)
            notices.add(NOESavedFiles::setAsideByEarlierStart(NOESavedFiles::untoldByEarlierStart(settingsFile)));
        const auto shown = show(notices, false);
        const auto shownLines = juce::StringArray::fromLines(shown.text);
        EXPECT_EQ(c.sentence, shownLines[0]) << shown.text;
        EXPECT_EQ(1 + c.count, shownLines.size()) << shown.text;
        for (const auto& k : made)
            EXPECT_TRUE(NOESavedFiles::namesFile(shown.text, k)) << k.getFullPathName();
        EXPECT_TRUE(NOESavedFiles::untold().isEmpty());
    }
}
