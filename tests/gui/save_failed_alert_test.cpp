// The alert when the settings could not be saved at quit: it says what is
// wrong in the user's terms (a file where a folder belongs, a full or
// read-only disk, a missing permission), speaks of an earlier file only when
// there is one, and shows the path under the home folder as ~/..., on a line
// of its own that fits the alert.
#include "temp_folder_support.h"

#include "ui/components/NOELookAndFeel.h"
#include "ui/editor/NOEAlertWindow.h"
#include "ui/editor/NOEEditorSettings.h"
#include "ui/editor/NOESavedFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace
{
// HOME points into a new folder for the test's life.
struct TemporaryHome
{
    TemporaryHome()
    {
        if (const char* h = std::getenv("HOME"))
            previous = h;
        setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
    }
    ~TemporaryHome()
    {
        if (previous.isEmpty())
            unsetenv("HOME");
        else
            setenv("HOME", previous.toRawUTF8(), 1);
        home.deleteRecursively();
    }
    juce::String previous;
    const juce::File home = makeTemporaryFolder("norva-home");
};

// A failed write's reason as the save words it: its step, then the system's text.
juce::String reasonFor(int error)
{
    return "cannot create a file in the folder: " + juce::String(std::strerror(error));
}

juce::String lines(std::initializer_list<const char*> parts)
{
    juce::StringArray a;
    for (const char* p : parts)
        a.add(p);
    return a.joinIntoString("\n");
}
} // namespace

TEST(SaveFailedAlert, SaysWhatIsWrongAndKeepsOnlyAnEarlierFileThatIsThere)
{
    struct Case
    {
        const char* what;
        // Sets up the home folder and returns the file the save was for.
        std::function<juce::File(const juce::File& home)> setUp;
        juce::String reason; // empty: the reason a real save gives
        juce::String expected;
    };
    const auto settingsIn = [](const juce::File& home) { return home.getChildFile(".config/Norva V.settings"); };
    const auto withFolder = [settingsIn](const juce::File& home)
    {
        home.getChildFile(".config").createDirectory();
        return settingsIn(home);
    };
    const auto withEarlierFile = [withFolder](const juce::File& home)
    {
        const auto f = withFolder(home);
        f.replaceWithText("<PROPERTIES/>");
        return f;
    };
    const Case cases[] = {
        { "~/.config is a file, no earlier file",
          [settingsIn](const juce::File& home)
          {
              home.getChildFile(".config").replaceWithText("x");
              return settingsIn(home);
          },
          {},
          lines({ "Norva V could not save its settings to", "~/.config/Norva V.settings",
                  "~/.config is a file, not a folder.", "Move or rename it, then quit again." }) },
        { "a folder further down is a file",
          [](const juce::File& home)
          {
              home.getChildFile(".config").createDirectory();
              home.getChildFile(".config/Norva V").replaceWithText("x");
              return home.getChildFile(".config/Norva V/NorvaV.xml");
          },
          {},
          lines({ "Norva V could not save its settings to", "~/.config/Norva V/NorvaV.xml",
                  "~/.config/Norva V is a file, not a folder.", "Move or rename it, then quit again." }) },
        { "~/.config a link to nothing",
          [settingsIn](const juce::File& home)
          {
              home.getChildFile("gone").createSymbolicLink(home.getChildFile(".config"), true);
              return settingsIn(home);
          },
          {},
          lines({ "Norva V could not save its settings to", "~/.config/Norva V.settings",
                  "~/.config is a link to ~/gone, which is not there.",
                  "Make that folder (mount the disk it is on), or remove the link, then quit again." }) },
        { "a folder where the file belongs",
          [settingsIn](const juce::File& home)
          {
              settingsIn(home).createDirectory();
              return settingsIn(home);
          },
          {},
          lines({ "Norva V could not save its settings to", "~/.config/Norva V.settings",
                  "~/.config/Norva V.settings is a folder, not a file.",
                  "Move or rename that folder, then quit again." }) },
        // What the program refuses to write in place of, said as the program's own refusal, with no
        // earlier file to keep.
        { "a pipe where the file belongs",
          [settingsIn, withFolder](const juce::File& home)
          {
              withFolder(home);
              ::mkfifo(settingsIn(home).getFullPathName().toRawUTF8(), 0600);
              return settingsIn(home);
          },
          {},
          lines({ "Norva V could not save its settings to", "~/.config/Norva V.settings",
                  "~/.config/Norva V.settings is a pipe (FIFO), not a regular file.",
                  "Remove or rename it, then quit again." }) },
        { "a socket where the file belongs",
          [settingsIn, withFolder](const juce::File& home)
          {
              withFolder(home);
              const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
              sockaddr_un address = {};
              address.sun_family = AF_UNIX;
              const auto path = settingsIn(home).getFullPathName();
              std::strncpy(address.sun_path, path.toRawUTF8(), sizeof address.sun_path - 1);
              EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
              ::close(fd);
              return settingsIn(home);
          },
          {},
          lines({ "Norva V could not save its settings to", "~/.config/Norva V.settings",
                  "~/.config/Norva V.settings is a socket, not a regular file.",
                  "Remove or rename it, then quit again." }) },
        { "a link to a device",
          [settingsIn, withFolder](const juce::File& home)
          {
              withFolder(home);
              juce::File("/dev/zero").createSymbolicLink(settingsIn(home), true);
              return settingsIn(home);
          },
          {},
          lines({ "Norva V could not save its settings to", "~/.config/Norva V.settings",
                  "~/.config/Norva V.settings is a link to /dev/zero, a device, not a regular file.",
                  "Remove the link, or point it to a regular file, then quit again." }) },
        { "a link to itself",
          [settingsIn, withFolder](const juce::File& home)
          {
              withFolder(home);
              ::symlink("Norva V.settings", settingsIn(home).getFullPathName().toRawUTF8());
              return settingsIn(home);
          },
          "the damaged file there could not be moved aside",
          lines({ "Norva V could not save its settings to", "~/.config/Norva V.settings",
                  "~/.config/Norva V.settings is a link that leads nowhere: it leads round in a loop of links (to itself).",
                  "Remove the link, or point it to a file, then quit again." }) },
        { "disk full, an earlier file", withEarlierFile, "cannot write: " + juce::String(std::strerror(ENOSPC)),
          lines({ "Norva V could not save its settings to", "~/.config/Norva V.settings", "The disk is full.",
                  "The earlier file is kept as it was.", "Free some disk space, then quit again." }) },
        { "disk full, no earlier file", withFolder, "cannot write: " + juce::String(std::strerror(ENOSPC)),
          lines({ "Norva V could not save its settings to", "~/.config/Norva V.settings", "The disk is full.",
                  "Free some disk space, then quit again." }) },
        { "quota used up", withEarlierFile, reasonFor(EDQUOT),
          lines({ "Norva V could not save its settings to", "~/.config/Norva V.settings",
                  "Your disk quota is used up.", "The earlier file is kept as it was.",
                  "Free some space, then quit again." }) },
        { "read-only disk", withEarlierFile, reasonFor(EROFS),
          lines({ "Norva V could not save its settings to", "~/.config/Norva V.settings",
                  "~/.config is on a read-only disk.", "The earlier file is kept as it was.",
                  "Make that disk writable, then quit again." }) },
        { "no permission", withFolder, reasonFor(EACCES),
          lines({ "Norva V could not save its settings to", "~/.config/Norva V.settings",
                  "You have no permission to write in ~/.config.", "Make the folder writable, then quit again." }) },
        { "not permitted", withEarlierFile, "cannot replace the file: " + juce::String(std::strerror(EPERM)),
          lines({ "Norva V could not save its settings to", "~/.config/Norva V.settings",
                  "You have no permission to write in ~/.config.", "The earlier file is kept as it was.",
                  "Make the folder writable, then quit again." }) },
        { "a file-size limit", withEarlierFile, "cannot write: " + juce::String(std::strerror(EFBIG)),
          lines({ "Norva V could not save its settings to", "~/.config/Norva V.settings",
                  "The file would be larger than the file-size limit Norva V runs under.",
                  "The earlier file is kept as it was.", "Raise the limit, then quit again." }) },
        { "a disk error", withEarlierFile, "cannot write: " + juce::String(std::strerror(EIO)),
          lines({ "Norva V could not save its settings to", "~/.config/Norva V.settings",
                  "The disk reported an error while writing.", "The earlier file is kept as it was.",
                  "Check the disk, then quit again." }) },
        { "anything else", withFolder, "no file",
          lines({ "Norva V could not save its settings to", "~/.config/Norva V.settings",
                  "The system reported: no file.", "Fix the cause, then quit again." }) },
        { "no permission in another user's folder (as root: chown)",
          [withFolder](const juce::File& home)
          {
              const auto f = withFolder(home);
              if (::geteuid() == 0)
              {
                  EXPECT_EQ(::chown(f.getParentDirectory().getFullPathName().toRawUTF8(), 65534, 65534), 0);
              }
              return f;
          },
          reasonFor(EACCES),
          lines({ "Norva V could not save its settings to", "~/.config/Norva V.settings",
                  "You have no permission to write in ~/.config, another user's folder.",
                  "Use a folder of your own there, then quit again." }) },
        { "a link to a file whose folder is not there",
          [withFolder, settingsIn](const juce::File& home)
          {
              withFolder(home);
              ::symlink(home.getChildFile("drive/dotfiles/norva.settings").getFullPathName().toRawUTF8(),
                        settingsIn(home).getFullPathName().toRawUTF8());
              return settingsIn(home);
          },
          {},
          lines({ "Norva V could not save its settings to", "~/.config/Norva V.settings",
                  "~/.config/Norva V.settings is a link to ~/drive/dotfiles/norva.settings, whose folder "
                  "~/drive/dotfiles is not there.",
                  "Make that folder (mount the disk it is on), or remove the link, then quit again." }) },
        { "another copy runs", withEarlierFile, NOESavedFiles::anotherCopyRuns,
          lines({ "Norva V could not save its settings to", "~/.config/Norva V.settings",
                  "Another copy of Norva V runs with these settings: it started after their folder changed under "
                  "this one, and this copy does not write over its work.",
                  "The earlier file is kept as it was.",
                  "To keep that copy's settings, choose Quit Anyway; to save this copy's instead, quit that copy "
                  "first, then quit again." }) },
        { "a file the next start would refuse", withEarlierFile,
          juce::String(NOESavedFiles::unreadableAsWritten)
              + "it would be 67108897 bytes, more than the 67108864 (64 MB) that Norva V reads",
          lines({ "Norva V could not save its settings to", "~/.config/Norva V.settings",
                  "The next start of Norva V could not read the file: it would be 67108897 bytes, more than the "
                  "67108864 (64 MB) that Norva V reads.",
                  "The earlier file is kept as it was.",
                  "Remove from the file the values this version of Norva V does not know (added by hand or by a "
                  "newer version), which make it so large, then quit again." }) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (juce::String(c.what).contains("(as root") && ::geteuid() != 0)
        {
            std::printf("skipped: %s (another user's folder needs root to make)\n", c.what);
            continue;
        }
        TemporaryHome t;
        ASSERT_TRUE(t.home.isDirectory());
        const auto file = c.setUp(t.home);
        juce::String reason = c.reason;
        if (reason.isEmpty())
        {
            // The save itself fails, with the system's own words for it.
            const auto result = NOESavedFiles::replaceFileAtomically(file, "x", 1);
            ASSERT_TRUE(result.failed());
            reason = result.getErrorMessage();
        }
        const auto message = NOESavedFiles::saveFailed(file, reason);
        EXPECT_EQ(message, c.expected);
        EXPECT_FALSE(message.contains("File exists"));
    }
}

// Away from the home folder the whole path is shown; with no HOME at all too.
TEST(SaveFailedAlert, ShowsAPathOutsideHomeWhole)
{
    TemporaryHome t;
    const auto elsewhere = makeTemporaryFolder("norva-elsewhere");
    const auto file = elsewhere.getChildFile("Norva V.settings");
    EXPECT_TRUE(NOESavedFiles::saveFailed(file, reasonFor(ENOSPC)).contains("\n" + file.getFullPathName() + "\n"));
    // A folder beside home whose name starts like it is not inside it.
    const auto beside = juce::File(t.home.getFullPathName() + "x").getChildFile("Norva V.settings");
    EXPECT_TRUE(NOESavedFiles::saveFailed(beside, reasonFor(ENOSPC)).contains("\n" + beside.getFullPathName() + "\n"));
    elsewhere.deleteRecursively();
}

// The path is a line of its own and fits the alert's width in its font, so
// the alert never breaks it (at the space in "Norva V.settings").
TEST(SaveFailedAlert, ThePathFitsOnOneLineOfTheAlert)
{
    TemporaryHome t;
    t.home.getChildFile(".config").replaceWithText("x");
    for (const char* name : { ".config/Norva V.settings", ".config/Norva V/NorvaV.xml" })
    {
        const auto file = t.home.getChildFile(name);
        const auto message = NOESavedFiles::saveFailed(file, reasonFor(EEXIST));
        const auto shown = "~/" + juce::String(name);
        ASSERT_TRUE(juce::StringArray::fromLines(message).contains(shown)) << message;
        NOEAlertWindow window(NOESavedFiles::saveFailedTitle, message, nullptr);
        window.addButton("Quit Anyway", 1);
        window.addButton("Cancel", 0);
        const auto font = window.getLookAndFeel().getAlertWindowMessageFont();
        // The text is laid out in the window's width less its margins.
        EXPECT_LE(font.getStringWidthFloat(shown), (float) (window.getWidth() - 40)) << name;
    }
}

// At start, what stands where a settings file or its folder belongs: the
// alert says what it is and what to do, never that a file that is not there
// "could not be read" or "could not be moved aside".
TEST(SaveFailedAlert, TheStartSaysWhatStandsWhereAFileBelongs)
{
    struct Case
    {
        const char* what;
        std::function<void(const juce::File& config, const juce::File& file)> make;
        const char* says;    // in the alert
        const char* notSaid; // never in it
    };
    const Case cases[] = {
        { "~/.config a file", [](const juce::File& config, const juce::File&) { config.replaceWithText("x"); },
          "~/.config is a file, not a folder. So Norva V can neither read nor save its settings there, and starts "
          "from the defaults. Move or rename it, then start Norva V again.",
          "could not" },
        { "a link to itself",
          [](const juce::File&, const juce::File& file) {
              file.getParentDirectory().createDirectory();
              ::symlink(file.getFileName().toRawUTF8(), file.getFullPathName().toRawUTF8());
          },
          "is a link that leads nowhere: it leads round in a loop of links (to itself). So Norva V can neither read "
          "nor save its settings there, and starts from the defaults. Remove the link, or point it to a file, then "
          "start Norva V again.",
          "could not be moved aside" },
        { "a FIFO",
          [](const juce::File&, const juce::File& file) {
              file.getParentDirectory().createDirectory();
              ::mkfifo(file.getFullPathName().toRawUTF8(), 0600);
          },
          "is a pipe (FIFO), not a regular file. So Norva V can neither read nor save its settings there, and starts "
          "from the defaults. Remove or rename it, then start Norva V again.",
          "kept" },
        { "a folder, set aside",
          [](const juce::File&, const juce::File& file) {
              file.getParentDirectory().createDirectory();
              file.createDirectory();
          },
          "A folder stood where the settings file belongs", "The file is kept" },
    };
    for (const bool editorFile : { false, true })
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(c.what) + (editorFile ? " (the editor's file)" : " (the state's file)"));
            TemporaryHome t;
            const auto config = t.home.getChildFile(".config");
            juce::PropertiesFile::Options options;
            options.applicationName = editorFile ? "NorvaV" : "Norva V";
            options.filenameSuffix = editorFile ? ".xml" : ".settings";
            options.folderName = editorFile ? "~/.config/Norva V" : "~/.config";
            const auto file = options.getDefaultFile();
            c.make(config, file);
            juce::ApplicationProperties properties;
            properties.setStorageParameters(options);
            std::optional<juce::File> kept;
            auto* settings = NOESettings::openUserSettings(properties, &kept);
            ASSERT_TRUE(kept.has_value()) << "not found wanting";
            const auto shown = editorFile ? NOESavedFiles::settingsUnreadable(NOESavedFiles::fileOf(*settings), *kept)
                                          : NOESavedFiles::stateUnreadable(NOESavedFiles::fileOf(*settings), *kept);
            EXPECT_TRUE(shown.contains(c.says)) << shown;
            EXPECT_FALSE(shown.contains(c.notSaid)) << shown;
        }
}

// A home folder whose path the program cannot hold as text: said at once,
// in one line with the bytes shown; a path of any text passes.
// The start's own alert (no editor behind it) says the same words with
// "OK", opaque and readable in every appearance: its corners are the
// background and hundreds of its pixels read on it at 4.5:1.
static void expectLoneAlertSays(const std::string& problem)
{
    for (int row = 0; row < NOESchemeRowCount; ++row)
    {
        SCOPED_TRACE("appearance row " + std::to_string(row));
        auto look = createLookAndFeel(makeColourScheme((uint32_t) row, 0));
        juce::LookAndFeel::setDefaultLookAndFeel(look.get());
        {
            TemporaryHome logFolder;
            const auto log = logFolder.home.getChildFile("alerts.txt");
            setenv("NORVA_ALERT_LOG", log.getFullPathName().toRawUTF8(), 1);
            const auto alert = noeLoneAlert(NOESavedFiles::homeFolderTitle, juce::String::fromUTF8(problem.c_str()));
            unsetenv("NORVA_ALERT_LOG");
            EXPECT_EQ(log.loadFileAsString().toStdString(), std::string(NOESavedFiles::homeFolderTitle) + "\n" + problem + "\n\n");
            ASSERT_EQ(alert->getNumButtons(), 1);
            juce::StringArray buttons;
            for (auto* child : alert->getChildren())
                if (auto* button = dynamic_cast<juce::TextButton*>(child))
                    buttons.add(button->getButtonText());
            EXPECT_EQ(buttons, juce::StringArray("OK"));
            const auto picture = alert->createComponentSnapshot(alert->getLocalBounds(), true, 1.0f);
            const auto background = look->findColour(backgroundColourId).withAlpha(1.0f);
            EXPECT_EQ(picture.getPixelAt(1, 1).getARGB(), background.getARGB());
            EXPECT_EQ(picture.getPixelAt(picture.getWidth() - 2, picture.getHeight() - 2).getARGB(), background.getARGB());
            int readable = 0;
            for (int y = 0; y < picture.getHeight(); ++y)
                for (int x = 0; x < picture.getWidth(); ++x)
                    readable += noeContrastRatio(picture.getPixelAt(x, y).withAlpha(1.0f), background) >= 4.5 ? 1 : 0;
            EXPECT_GT(readable, 500) << picture.getWidth() << " x " << picture.getHeight();
        }
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    }
}

TEST(SaveFailedAlert, AHomeFolderThatIsNotTextIsSaidAtOnce)
{
    struct Case
    {
        const char* home;
        bool refused;
    };
    const Case cases[] = {
        { "/home/caf\xc3\xa9", false },          // é in UTF-8
        { "/home/\xf0\x9f\x8e\xb9 keys", false }, // U+1F3B9
        { "/home/caf\xe9", true },               // é in Latin-1
        { "/home/\xc0\xaf", true },              // an overlong '/'
        { "/home/\xed\xa0\x80", true },          // a surrogate
        { "/home/\xe2\x82", true },              // cut short
        { "/home/\xff", true },
        { "/home/tab\tname", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.home);
        const auto problem = NOESavedFiles::homeFolderProblem(c.home);
        EXPECT_EQ(!problem.empty(), c.refused) << problem;
        if (c.refused)
        {
            EXPECT_EQ(problem.find('\n'), std::string::npos);
            EXPECT_NE(problem.find("/home/"), std::string::npos);
            EXPECT_NE(problem.find("\\x"), std::string::npos) << "the byte is shown as it is";
            // What to do, said whole: the last words name what HOME is set to.
            const std::string end = "with HOME set to another folder whose path is UTF-8 text.";
            EXPECT_EQ(problem.substr(problem.size() - std::min(problem.size(), end.size())), end);
            expectLoneAlertSays(problem);
        }
    }
}

// A folder on the way that is a link leading nowhere (a drive not mounted)
// or a file: the start says what it is and what to do, nothing is read,
// moved or made at the link's end, and the settings stay in memory (each
// save fails and says why) until the user decides; a file that turns up
// there later (the drive mounted), which this run never read, is never
// written over, and once nothing is there the save goes through.
TEST(SaveFailedAlert, AFolderOnTheWayThatLeadsNowhereIsSaidAtStartAndNothingIsMadeThere)
{
    struct Case
    {
        const char* what;
        bool editorFile;
        const char* blocker; // under the home folder
        bool link;           // a link to ~/drive/dotfiles/config, else a file
        const char* says;
    };
    const Case cases[] = {
        { "~/.config a link to nothing, the state's file", false, ".config", true,
          "~/.config is a link to ~/drive/dotfiles/config, which is not there. So Norva V can neither read nor save "
          "its settings there, and starts from the defaults. Make that folder (mount the disk it is on), or remove "
          "the link, then start Norva V again." },
        { "~/.config a link to nothing, the editor's file", true, ".config", true,
          "~/.config is a link to ~/drive/dotfiles/config, which is not there." },
        { "~/.config/Norva V a link to nothing", true, ".config/Norva V", true,
          "~/.config/Norva V is a link to ~/drive/dotfiles/config, which is not there." },
        { "~/.config/Norva V a file", true, ".config/Norva V", false,
          "~/.config/Norva V is a file, not a folder. So Norva V can neither read nor save its settings there" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        TemporaryHome t;
        const auto blocker = t.home.getChildFile(c.blocker);
        const auto drive = t.home.getChildFile("drive");
        ASSERT_TRUE(blocker.getParentDirectory().createDirectory());
        if (c.link)
            ASSERT_EQ(::symlink(drive.getChildFile("dotfiles/config").getFullPathName().toRawUTF8(),
                                blocker.getFullPathName().toRawUTF8()), 0);
        else
            ASSERT_TRUE(blocker.replaceWithText("the user's"));
        juce::PropertiesFile::Options options;
        options.applicationName = c.editorFile ? "NorvaV" : "Norva V";
        options.filenameSuffix = c.editorFile ? ".xml" : ".settings";
        options.folderName = c.editorFile ? "~/.config/Norva V" : "~/.config";
        juce::ApplicationProperties properties;
        properties.setStorageParameters(options);
        std::optional<juce::File> kept;
        auto* settings = NOESettings::openUserSettings(properties, &kept);
        ASSERT_TRUE(kept.has_value()) << "not said at the start";
        EXPECT_EQ(*kept, juce::File()) << "nothing is there to keep";
        const auto file = NOESavedFiles::fileOf(*settings);
        EXPECT_EQ(file, options.getDefaultFile());
        const auto shown = c.editorFile ? NOESavedFiles::settingsUnreadable(file, *kept)
                                        : NOESavedFiles::stateUnreadable(file, *kept);
        EXPECT_TRUE(shown.contains(c.says)) << shown;

        // Edits stay in memory: every save fails and makes nothing. (The
        // devices' two keys are written together: one alone would be a file
        // the next start refuses, which no save writes.)
        const juce::String key = c.editorFile ? NOESettings::didFirstRun : "shouldMuteInput";
        if (!c.editorFile)
            settings->setValue("audioSetup", "");
        settings->setValue(key, true);
        const auto failed = NOESavedFiles::saveIfNeeded(*settings);
        EXPECT_TRUE(failed.failed());
        EXPECT_TRUE(settings->needsToBeSaved());
        EXPECT_FALSE(drive.exists()) << "made at the link's end";
        if (!c.link)
        {
            EXPECT_EQ(blocker.loadFileAsString(), "the user's");
            continue;
        }
        const auto what = NOESavedFiles::pathProblem(file).what;
        EXPECT_TRUE(what.isNotEmpty() && juce::String(c.says).startsWith(what)) << what;
        EXPECT_TRUE(NOESavedFiles::saveFailed(file, failed.getErrorMessage()).contains(what)) << failed.getErrorMessage();

        // The drive mounted, with the user's own file at the link's end.
        ASSERT_TRUE(drive.getChildFile("dotfiles/config").createDirectory());
        ASSERT_TRUE(file.getParentDirectory().createDirectory());
        ASSERT_TRUE(file.replaceWithText("the user's settings"));
        const auto refused = NOESavedFiles::saveIfNeeded(*settings);
        ASSERT_TRUE(refused.failed());
        EXPECT_EQ(file.loadFileAsString(), "the user's settings");
        const auto message = NOESavedFiles::saveFailed(file, refused.getErrorMessage());
        EXPECT_TRUE(message.contains("It was not there when Norva V started")) << message;
        EXPECT_TRUE(message.contains("choose Quit Anyway")) << message;
        // Moved away by the user: this run's settings go there.
        ASSERT_TRUE(file.deleteFile());
        EXPECT_TRUE(NOESavedFiles::saveIfNeeded(*settings).wasOk());
        EXPECT_TRUE(file.loadFileAsString().contains("name=\"" + key + "\" val=\"1\"")) << file.loadFileAsString();
    }
}

namespace
{
// As root, this process acts as the user nobody until the end of the scope
// (its real and effective ids; root stays its saved one, to come back), so
// that the save meets the permissions a user meets.
struct ActingAsNobody
{
    ActingAsNobody()
    {
        if (::geteuid() != 0)
            return;
        groups.resize((size_t) std::max(0, ::getgroups(0, nullptr)));
        groups.resize((size_t) std::max(0, ::getgroups((int) groups.size(), groups.data())));
        switched = true;
        acting = ::setgroups(0, nullptr) == 0 && ::setresgid(65534, 65534, 0) == 0 && ::setresuid(65534, 65534, 0) == 0;
    }
    ~ActingAsNobody()
    {
        if (!switched)
            return;
        EXPECT_EQ(::setresuid(static_cast<uid_t>(-1), 0, static_cast<uid_t>(-1)), 0);
        EXPECT_EQ(::setresuid(0, 0, 0), 0);
        EXPECT_EQ(::setresgid(0, 0, 0), 0);
        EXPECT_EQ(::setgroups(groups.size(), groups.data()), 0);
    }
    bool acting = ::geteuid() != 0; // not root: the user as the test runs
    bool switched = false;
    std::vector<gid_t> groups;
};

// Sets chattr's mark (FS_IMMUTABLE_FL, FS_APPEND_FL) on `f`, or clears it
// (0): 0, or the errno (root only; a file system may not take it).
int setMark(const juce::File& f, int mark)
{
    const int fd = ::open(f.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int flags = 0;
    int error = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 ? 0 : errno;
    flags = (flags & ~(FS_IMMUTABLE_FL | FS_APPEND_FL)) | mark;
    if (error == 0 && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0)
        error = errno;
    ::close(fd);
    return error;
}

// chattr's marks on `f` (FS_IMMUTABLE_FL, FS_APPEND_FL), -1 when unread.
int markOf(const juce::File& f)
{
    const int fd = ::open(f.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    int flags = 0;
    const bool read = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (fd >= 0)
        ::close(fd);
    return read ? flags & (FS_IMMUTABLE_FL | FS_APPEND_FL) : -1;
}

// The real save of a settings file at `file`: its failure's reason ("" when it saved).
juce::String reasonOfARealSave(const juce::File& file)
{
    juce::PropertiesFile::Options options;
    options.millisecondsBeforeSaving = -1;
    juce::PropertiesFile settings(file, options);
    settings.setValue("audioSetup", "");
    settings.setValue("shouldMuteInput", true);
    const auto result = NOESavedFiles::saveIfNeeded(settings);
    settings.setNeedsToBeSaved(false); // JUCE's own save never writes it
    return result.failed() ? result.getErrorMessage() : juce::String();
}
} // namespace

// What refuses the save is named, as the system found it at the real save:
// chattr's marks on the file or its folder (EPERM, the folder writable), the
// folder a link leads into (EACCES there, not in ~/.config), another user's
// file in a shared folder whose sticky bit forbids replacing it (EPERM, the
// folder writable); each with a remedy that works, never "make ~/.config
// writable". The situations are made for real: as root, the save runs as
// the user nobody; what needs root to make is skipped, saying why, without.
TEST(SaveFailedAlert, NamesWhatRefusesTheSaveOnTheDisk)
{
    struct Made
    {
        juce::File file;                // the settings file the save is for
        juce::String what, remedy;      // expected
        std::function<void()> undo = {}; // as root, after the save
        bool runRemedy = false;          // its command, run as root through the shell, undoes it
    };
    struct Case
    {
        const char* what;
        bool needsRoot;
        std::function<std::optional<Made>(const juce::File& home, juce::String& skip)> make;
    };
    const auto settingsOf = [](const juce::File& home) { return home.getChildFile(".config/Norva V.settings"); };
    // ~/.config and the file there, both the user's (nobody's, as root).
    const auto usersFile = [settingsOf](const juce::File& home)
    {
        const auto file = settingsOf(home);
        EXPECT_TRUE(file.getParentDirectory().createDirectory());
        EXPECT_TRUE(file.replaceWithText("<PROPERTIES/>"));
        if (::geteuid() == 0)
        {
            for (const auto& f : { file.getParentDirectory(), file })
                EXPECT_EQ(::chown(f.getFullPathName().toRawUTF8(), 65534, 65534), 0);
        }
        return file;
    };
    const auto marked = [usersFile](bool folder, int mark, const char* letter)
    {
        return [usersFile, folder, mark, letter](const juce::File& home, juce::String& skip) -> std::optional<Made>
        {
            const auto file = usersFile(home);
            const auto target = folder ? file.getParentDirectory() : file;
            if (const int error = setMark(target, mark); error != 0)
            {
                skip = "the temporary folder's file system does not take chattr's marks (" + juce::String(std::strerror(error)) + ")";
                return std::nullopt;
            }
            const juce::String shownAs = folder ? "~/.config" : "~/.config/Norva V.settings";
            const juce::String forbids =
                folder ? (mark == FS_IMMUTABLE_FL ? " is marked immutable (chattr +i): no file in it may be made, replaced or "
                                                    "removed, not even by its owner."
                                                  : " is marked append-only (chattr +a): files may be made in it, but none "
                                                    "replaced or removed.")
                       : (mark == FS_IMMUTABLE_FL ? " is marked immutable (chattr +i): no one may change, replace or remove "
                                                    "it, not even its owner."
                                                  : " is marked append-only (chattr +a): it may only be added to, never "
                                                    "replaced.");
            // The settings file's name holds a space: one quoted word of the command.
            const juce::String word = folder ? target.getFullPathName() : "'" + target.getFullPathName() + "'";
            return Made{ file, shownAs + forbids,
                         "Clear the mark as root (sudo chattr -" + juce::String(letter) + " " + word + ")",
                         [target]
                         {
                             EXPECT_EQ(markOf(target), 0) << "the remedy's command left the mark";
                             EXPECT_EQ(setMark(target, 0), 0);
                         },
                         true };
        };
    };
    // ~/.config/Norva V.settings a link into ~/<name>, a read-only folder of
    // the user's; `word`: that folder as the remedy's command names it.
    const auto readOnlyDotfiles = [usersFile](juce::String name, juce::String word)
    {
        return [usersFile, name, word](const juce::File& home, juce::String&) -> std::optional<Made>
        {
            const auto file = usersFile(home);
            file.deleteFile();
            const auto folder = home.getChildFile(name);
            EXPECT_TRUE(folder.createDirectory());
            EXPECT_TRUE(folder.getChildFile("norva.settings").replaceWithText("<PROPERTIES/>"));
            if (::geteuid() == 0)
            {
                EXPECT_EQ(::chown(folder.getFullPathName().toRawUTF8(), 65534, 65534), 0);
            }
            EXPECT_EQ(::chmod(folder.getFullPathName().toRawUTF8(), 0555), 0);
            EXPECT_EQ(::symlink(("../" + name + "/norva.settings").toRawUTF8(), file.getFullPathName().toRawUTF8()), 0);
            return Made{ file,
                         "~/.config/Norva V.settings is a link to ~/" + name + "/norva.settings, and you have no "
                         "permission to write in its folder ~/" + name + ".",
                         "Make that folder writable (chmod u+w ~/" + word + "), or remove the link",
                         [folder]
                         {
                             struct stat info;
                             EXPECT_EQ(::stat(folder.getFullPathName().toRawUTF8(), &info), 0);
                             EXPECT_NE(info.st_mode & S_IWUSR, 0u) << "the remedy's command left the folder read-only";
                             ::chmod(folder.getFullPathName().toRawUTF8(), 0755);
                         },
                         true };
        };
    };
    const Case cases[] = {
        { "the settings file immutable", true, marked(false, FS_IMMUTABLE_FL, "i") },
        { "the settings file append-only", true, marked(false, FS_APPEND_FL, "a") },
        { "~/.config immutable", true, marked(true, FS_IMMUTABLE_FL, "i") },
        { "~/.config append-only", true, marked(true, FS_APPEND_FL, "a") },
        { "the settings file a link into root's folder", false,
          [usersFile](const juce::File& home, juce::String&) -> std::optional<Made>
          {
              const auto file = usersFile(home);
              file.deleteFile();
              // As root a folder of root's here; otherwise one of the system's.
              const auto roots = ::geteuid() == 0 ? home.getChildFile("shared") : juce::File("/etc");
              if (::geteuid() == 0)
              {
                  EXPECT_TRUE(roots.createDirectory());
              }
              const auto target = roots.getChildFile("Norva V " + juce::String::toHexString(juce::Random().nextInt64()) + ".settings");
              EXPECT_EQ(::symlink(target.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()), 0);
              const auto shownRoots = NOESavedFiles::shownPath(roots);
              return Made{ file,
                           "~/.config/Norva V.settings is a link to " + NOESavedFiles::shownPath(target)
                               + ", and you have no permission to write in its folder " + shownRoots + ", root's folder.",
                           "Point the link to a file in a folder of yours, or remove the link (Norva V then saves in "
                           "~/.config)" };
          } },
        { "the settings file a link into a folder of the user's that is read-only", false,
          readOnlyDotfiles("dotfiles", "dotfiles") },
        // A name the shell would split or expand: the command quotes it.
        { "the settings file a link into a read-only folder named with a space, a quote and a $", false,
          readOnlyDotfiles("dot files 'n $HOME", "'dot files '\\''n $HOME'") },
        { "a sticky ~/.config of another user holding that user's file", true,
          [settingsOf](const juce::File& home, juce::String&) -> std::optional<Made>
          {
              // The user daemon's: its folder open to all, with the sticky bit, as /tmp.
              const auto file = settingsOf(home);
              EXPECT_TRUE(file.getParentDirectory().createDirectory());
              EXPECT_TRUE(file.replaceWithText("<PROPERTIES/>"));
              for (const auto& f : { file.getParentDirectory(), file })
                  EXPECT_EQ(::chown(f.getFullPathName().toRawUTF8(), 1, 1), 0);
              EXPECT_EQ(::chmod(file.getParentDirectory().getFullPathName().toRawUTF8(), 01777), 0);
              const auto* entry = ::getpwuid(1);
              const juce::String owner = entry != nullptr ? juce::String(entry->pw_name) : juce::String("number 1");
              return Made{ file,
                           "~/.config/Norva V.settings belongs to another user (" + owner
                               + "), and ~/.config is a shared folder (its sticky bit is set, as on /tmp), where only a "
                                 "file's owner, the folder's owner or root may replace a file.",
                           "Ask that user (" + owner + ") or root to move that file away (Norva V then saves its own there)" };
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && ::geteuid() != 0)
        {
            std::printf("skipped: %s (making it needs root)\n", c.what);
            continue;
        }
        TemporaryHome t;
        ASSERT_EQ(::chmod(t.home.getFullPathName().toRawUTF8(), 0755), 0); // nobody enters it
        juce::String skip;
        const auto made = c.make(t.home, skip);
        if (!made)
        {
            std::printf("skipped: %s (%s)\n", c.what, skip.toRawUTF8());
            continue;
        }
        juce::String reason, message;
        {
            ActingAsNobody nobody;
            ASSERT_TRUE(nobody.acting);
            reason = reasonOfARealSave(made->file);
            message = NOESavedFiles::saveFailed(made->file, reason);
        }
        if (made->runRemedy)
        {
            // The command in the remedy's parentheses, pasted into a shell of
            // the same home (root needs no sudo).
            const auto remedy = message.fromLastOccurrenceOf("\n", false, false);
            auto command = remedy.fromFirstOccurrenceOf("(", false, false).upToFirstOccurrenceOf(")", false, false);
            if (command.startsWith("sudo "))
                command = command.substring(5);
            EXPECT_EQ(std::system(command.toRawUTF8()), 0) << command;
        }
        if (made->undo)
            made->undo();
        ASSERT_TRUE(reason.isNotEmpty()) << "the save went through";
        const juce::String kept = NOESavedFiles::isRegularFile(made->file) ? "The earlier file is kept as it was.\n" : "";
        EXPECT_EQ(message, "Norva V could not save its settings to\n~/.config/Norva V.settings\n" + made->what + "\n" + kept
                               + made->remedy + ", then quit again.")
            << "the save's reason: " << reason;
        EXPECT_FALSE(message.contains("permission to write in ~/.config")) << message;
    }
}
