// What stands at a settings file's place between the start and a save: a
// file this run has not read (the start could not look, it turned up, it was
// changed or replaced since) is never written over: it goes aside unchanged
// and named before anything takes its place, or the save fails and leaves it;
// what this run read or wrote (or a copy of its bytes) is written over.
// Every start state meets every change (a generated table); as root the
// test runs again as the user nobody, whom the folders' modes bind.
#include "gui/rerun_as_nobody_support.h"
#include "savedfiles/saved_files_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <climits>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>
#include <vector>

using namespace saved_files_test;

namespace
{
// What other tests of this process left untold is no part of these.
void forgetEarlierTests()
{
    NOESavedFiles::untoldLine(NOESavedFiles::untold());
}

juce::MemoryBlock usersFile(const juce::String& mark)
{
    juce::StringPairArray values;
    values.set("audioSetup", "");
    values.set("shouldMuteInput", "1");
    values.set("usersMark", mark);
    return NOESavedFiles::settingsFileText(values);
}

// The file as the system finds it (its folder's links resolved).
juce::File real(const juce::File& f)
{
    char* folder = ::realpath(f.getParentDirectory().getFullPathName().toRawUTF8(), nullptr);
    if (folder == nullptr)
        return f;
    const juce::File resolved(juce::String::fromUTF8(folder));
    std::free(folder);
    return resolved.getChildFile(f.getFileName());
}

// Every regular file under `folder` (through no link) whose bytes are `bytes`.
juce::Array<juce::File> holding(const juce::File& folder, const juce::MemoryBlock& bytes)
{
    juce::Array<juce::File> found;
    for (const auto& f : folder.findChildFiles(juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
        if (!f.isSymbolicLink() && contentOf(f) == bytes)
            found.add(f);
    return found;
}

enum class At
{
    present,          // the user's file, read
    absent,           // nothing (a first start)
    damaged,          // set aside at the start
    closed,           // its folder mode 000: not looked at
    linkIntoMissing,  // a link to a file in a folder that is not there
    folderDangling,   // its folder a link that leads nowhere
};
enum class Change
{
    none,
    rewrittenInPlace, // the same file, other bytes
    replaced,         // another file in its place
    replacedByCopy,   // another file of the same bytes
    touched,          // its time only
    removed,
    appeared,         // a file where there was none
    folderCopied,     // its folder replaced by a copy of itself
    opened,           // the closed folder opened
    mountedEmpty,     // the missing folder made
    mountedWithFile,  // the missing folder made, a file of the user's in it
};

const char* name(At a)
{
    const char* names[] = { "present", "absent", "damaged", "closed", "linkIntoMissing", "folderDangling" };
    return names[(int) a];
}
const char* name(Change c)
{
    const char* names[] = { "none",    "rewrittenInPlace", "replaced", "replacedByCopy", "touched",        "removed",
                            "appeared", "folderCopied",    "opened",   "mountedEmpty",   "mountedWithFile" };
    return names[(int) c];
}
} // namespace

TEST(SavedFilesPlace, AFileThisRunHasNotReadIsNeverWrittenOver)
{
    NORVA_RERUN_AS_NOBODY_WHEN_ROOT();
    const At starts[] = { At::present, At::absent, At::damaged, At::closed, At::linkIntoMissing, At::folderDangling };
    const Change changes[] = { Change::none,         Change::rewrittenInPlace, Change::replaced,     Change::replacedByCopy,
                               Change::touched,      Change::removed,          Change::appeared,     Change::folderCopied,
                               Change::opened,       Change::mountedEmpty,     Change::mountedWithFile };
    int cases = 0, keptAside = 0, refused = 0, written = 0;
    for (const auto at : starts)
        for (const auto change : changes)
        {
            const auto what = std::string(name(at)) + ", then " + name(change);
            SCOPED_TRACE(what);
            forgetEarlierTests();
            TempFolder temp;
            const auto home = temp.getFile();
            const auto config = home.getChildFile("config");
            const auto drive = home.getChildFile("drive");
            ASSERT_TRUE(config.createDirectory());
            const auto file = config.getChildFile("Norva V.settings");
            const auto read = usersFile("as read");
            switch (at)
            {
                case At::present: writeBytes(file, read.getData(), read.getSize()); break;
                case At::absent: break;
                case At::damaged: ASSERT_TRUE(file.replaceWithText("<PROPERTIES><VALUE")); break;
                case At::closed:
                    writeBytes(file, read.getData(), read.getSize());
                    ASSERT_EQ(::chmod(config.getFullPathName().toRawUTF8(), 0), 0);
                    break;
                case At::linkIntoMissing:
                    ASSERT_EQ(::symlink(drive.getChildFile("dotfiles/norva.settings").getFullPathName().toRawUTF8(),
                                        file.getFullPathName().toRawUTF8()),
                              0);
                    break;
                case At::folderDangling:
                    ASSERT_TRUE(config.deleteRecursively());
                    ASSERT_EQ(::symlink(drive.getChildFile("config").getFullPathName().toRawUTF8(),
                                        config.getFullPathName().toRawUTF8()),
                              0);
                    break;
            }
            // The start.
            juce::ApplicationProperties properties;
            properties.setStorageParameters(appOptions(config));
            std::optional<juce::File> kept;
            auto* settings = NOESettings::openUserSettings(properties, &kept);
            ASSERT_NE(settings, nullptr);
            forgetEarlierTests(); // a damaged file set aside at the start is named by the start
            EXPECT_EQ(NOESavedFiles::fileOf(*settings), file);
            if (at == At::closed || at == At::linkIntoMissing || at == At::folderDangling)
            {
                ASSERT_TRUE(kept.has_value()) << "nothing said at the start";
                const auto said = NOESavedFiles::stateUnreadable(file, *kept);
                EXPECT_FALSE(said.contains("is left as it is") || said.contains("is kept")) << said;
                EXPECT_FALSE(drive.exists()) << "made at the link's end";
            }
            const auto end = NOESavedFiles::resolveLinks(file);
            const auto other = usersFile("another of the user's");
            // The change between the start and the save.
            bool applies = true;
            switch (change)
            {
                case Change::none: break;
                case Change::rewrittenInPlace:
                case Change::touched:
                {
                    applies = at == At::present;
                    if (!applies)
                        break;
                    if (change == Change::touched)
                    {
                        struct utimbuf times { 1000000, 1000000 };
                        ASSERT_EQ(::utime(file.getFullPathName().toRawUTF8(), &times), 0);
                        break;
                    }
                    const int fd = ::open(file.getFullPathName().toRawUTF8(), O_WRONLY | O_TRUNC);
                    ASSERT_GE(fd, 0);
                    ASSERT_EQ(NOESavedFiles::writeAll(fd, other.getData(), other.getSize()), 0);
                    ::close(fd);
                    break;
                }
                case Change::replaced:
                case Change::replacedByCopy:
                {
                    applies = at == At::present;
                    if (applies)
                    {
                        const auto& bytes = change == Change::replaced ? other : read;
                        const auto next = config.getChildFile("next");
                        writeBytes(next, bytes.getData(), bytes.getSize());
                        ASSERT_EQ(::rename(next.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()), 0);
                    }
                    break;
                }
                case Change::removed:
                    applies = at == At::present;
                    if (applies)
                    {
                        ASSERT_TRUE(file.deleteFile());
                    }
                    break;
                case Change::appeared:
                    applies = at == At::absent || at == At::damaged;
                    if (applies)
                    {
                        writeBytes(file, other.getData(), other.getSize());
                    }
                    break;
                case Change::folderCopied:
                {
                    applies = at == At::present || at == At::absent;
                    if (!applies)
                        break;
                    const auto copy = home.getChildFile("copy");
                    ASSERT_TRUE(config.copyDirectoryTo(copy));
                    ASSERT_TRUE(config.deleteRecursively());
                    ASSERT_TRUE(copy.moveFileTo(config));
                    break;
                }
                case Change::opened:
                    applies = at == At::closed;
                    if (applies)
                    {
                        ASSERT_EQ(::chmod(config.getFullPathName().toRawUTF8(), 0755), 0);
                    }
                    break;
                case Change::mountedEmpty:
                case Change::mountedWithFile:
                    applies = at == At::linkIntoMissing || at == At::folderDangling;
                    if (!applies)
                        break;
                    ASSERT_TRUE(drive.getChildFile(at == At::folderDangling ? "config" : "dotfiles").createDirectory());
                    if (change == Change::mountedWithFile)
                        writeBytes(end, other.getData(), other.getSize());
                    break;
            }
            if (!applies)
                continue;
            ++cases;
            // What stands there now, through links, that this run did not read.
            struct stat info;
            const bool regular = ::stat(end.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG(info.st_mode);
            const auto before = regular ? contentOf(end) : juce::MemoryBlock();
            const bool asRead = regular && at == At::present && before == read;
            const bool unread = regular && !asRead;

            const auto keptBefore = keptFiles(end.getParentDirectory(), end.getFileName());
            settings->setValue("audioSetup", "");
            settings->setValue("shouldMuteInput", "0");
            const auto result = NOESavedFiles::saveIfNeeded(*settings);
            const auto untold = NOESavedFiles::untold();
            auto keptNow = keptFiles(end.getParentDirectory(), end.getFileName());
            keptNow.removeValuesIn(keptBefore);
            if (unread)
            {
                // Never lost: where it was (the save failed) or kept aside and named.
                const auto found = holding(home, before);
                ASSERT_EQ(found.size(), 1) << "the unread file is gone or doubled";
                if (result.wasOk())
                {
                    ++keptAside;
                    ASSERT_EQ(keptNow.size(), 1);
                    EXPECT_EQ(real(found[0]), real(keptNow[0]));
                    EXPECT_TRUE(untold.contains(keptNow[0])) << "kept but not to be named";
                    const auto alert = NOESavedFiles::savedFilesAlert({});
                    EXPECT_EQ(alert.title, juce::String(NOESavedFiles::keptTitle));
                    EXPECT_TRUE(NOESavedFiles::namesFile(alert.text, keptNow[0])) << alert.text;
                    EXPECT_FALSE(alert.text.contains("damaged")) << alert.text;
                }
                else
                {
                    ++refused;
                    EXPECT_EQ(real(found[0]), real(end)) << "moved though the save failed";
                    EXPECT_TRUE(keptNow.isEmpty());
                    // A file that turned up where the way led nowhere: the user decides.
                    EXPECT_EQ(result.getErrorMessage(), juce::String(NOESavedFiles::turnedUpUnread));
                    EXPECT_TRUE(at == At::linkIntoMissing || at == At::folderDangling) << result.getErrorMessage();
                }
            }
            else
                EXPECT_TRUE(keptNow.isEmpty()) << "what this run read was kept aside";
            // Where the way is there, the save writes; where not, nothing is made.
            const bool wayThere = end.getParentDirectory().isDirectory() && ::access(end.getParentDirectory().getFullPathName().toRawUTF8(), W_OK | X_OK) == 0;
            if (!unread || result.wasOk())
            {
                EXPECT_EQ(result.wasOk(), wayThere) << result.getErrorMessage();
                if (result.wasOk())
                {
                    ++written;
                    EXPECT_TRUE(end.loadFileAsString().contains("name=\"shouldMuteInput\" val=\"0\"")) << end.loadFileAsString();
                    EXPECT_EQ(NOESavedFiles::resolveLinks(file), end) << "a link was replaced";
                }
                else
                    EXPECT_FALSE(drive.exists()) << "made at the link's end: " << result.getErrorMessage();
                // The quit says why it cannot save: the folder cannot be looked into, not only written.
                if (at == At::closed && result.failed())
                {
                    const auto said = NOESavedFiles::saveFailed(file, result.getErrorMessage());
                    EXPECT_TRUE(said.contains("You have no permission to look into")) << said;
                    EXPECT_TRUE(said.contains("(chmod u+rwx ")) << said;
                    EXPECT_FALSE(said.contains("earlier file")) << said;
                }
            }
            // A second save writes over what the first wrote.
            if (result.wasOk())
            {
                settings->setValue("shouldMuteInput", "1");
                EXPECT_TRUE(NOESavedFiles::saveIfNeeded(*settings).wasOk());
                EXPECT_EQ(keptFiles(end.getParentDirectory(), end.getFileName()).size(), keptBefore.size() + keptNow.size());
            }
            properties.closeFiles();
            ::chmod(config.getFullPathName().toRawUTF8(), 0755);
            // The file the start could not look at is there as it was, or kept aside.
            if (at == At::closed)
            {
                EXPECT_EQ(holding(home, read).size(), 1) << "the file the start could not read is lost";
            }
        }
    std::printf("%d cases: %d unread files kept aside and named, %d refused and left in place, %d saves written\n",
                cases, keptAside, refused, written);
    EXPECT_GT(keptAside, 0);
    EXPECT_GT(refused, 0);
}

// What a save writes, the next start reads: at each limit of the reader (the
// file's size, its elements, the nesting of XML in a value) a save at the
// limit is written and read back as written; one past it is refused, says
// so in the quit's words, and leaves the earlier file as it was.
TEST(SavedFilesWriter, WritesOnlyWhatTheNextStartReads)
{
    struct Limit
    {
        const char* name;
        // Sets the values that reach the limit (over 0) or pass it by one.
        std::function<void(juce::PropertiesFile&, int over)> reach;
    };
    const auto nested = [](int depth) {
        juce::String open, close;
        for (int i = 1; i < depth; ++i)
        {
            open << "<a>";
            close = "</a>" + close;
        }
        return "<DEVICESETUP>" + open + close + "</DEVICESETUP>";
    };
    const Limit limits[] = {
        { "the file's size (64 MB)",
          [](juce::PropertiesFile& s, int over) {
              s.setValue("newerVersionData", juce::String());
              const auto size = (juce::int64) NOESavedFiles::settingsFileText(s.getAllProperties()).getSize();
              s.setValue("newerVersionData", juce::String::repeatedString("x", (int) (64 * 1024 * 1024 - size + over)));
          } },
        { "its elements (10000)",
          [](juce::PropertiesFile& s, int over) {
              // The root and a VALUE for each key.
              for (int i = 1 + s.getAllProperties().size(); i < 10000 + over; ++i)
                  s.setValue("newerKey" + juce::String(i), "1");
          } },
        { "the nesting of a value's XML (256)",
          [&nested](juce::PropertiesFile& s, int over) { s.setValue("audioSetup", nested(256 + over)); } },
    };
    for (const auto& limit : limits)
        for (const int over : { 0, 1 })
        {
            SCOPED_TRACE(std::string(limit.name) + (over ? ", one past" : ", at the limit"));
            TempFolder temp;
            const auto folder = temp.getFile();
            const auto file = appOptions(folder).getDefaultFile();
            const auto earlier = usersFile("earlier");
            writeBytes(file, earlier.getData(), earlier.getSize());
            juce::ApplicationProperties properties;
            properties.setStorageParameters(appOptions(folder));
            auto* settings = NOESettings::openUserSettings(properties);
            ASSERT_NE(nullptr, settings);
            limit.reach(*settings, over);
            settings->setValue("shouldMuteInput", "0");
            const auto result = NOESavedFiles::saveIfNeeded(*settings);
            if (over == 0)
            {
                ASSERT_TRUE(result.wasOk()) << result.getErrorMessage();
                juce::String why;
                EXPECT_TRUE(NOESettings::settingsFileIsSound(file, NOESettings::standaloneKeys(), &why)) << why;
                const auto values = settings->getAllProperties();
                properties.closeFiles();
                juce::ApplicationProperties next;
                next.setStorageParameters(appOptions(folder));
                std::optional<juce::File> kept;
                auto* read = NOESettings::openUserSettings(next, &kept);
                EXPECT_FALSE(kept.has_value()) << "the next start set it aside";
                EXPECT_TRUE(read->getAllProperties() == values) << "read back otherwise";
                continue;
            }
            ASSERT_TRUE(result.failed());
            EXPECT_TRUE(result.getErrorMessage().startsWith(NOESavedFiles::unreadableAsWritten)) << result.getErrorMessage();
            EXPECT_TRUE(contentOf(file) == earlier) << "the earlier file was written over";
            EXPECT_TRUE(settings->needsToBeSaved());
            const auto said = NOESavedFiles::saveFailed(file, result.getErrorMessage());
            EXPECT_TRUE(said.contains("The next start of Norva V could not read the file")) << said;
            EXPECT_TRUE(said.contains("The earlier file is kept as it was")) << said;
            // The same values again are refused alike; without the values past the limit they are written.
            EXPECT_EQ(NOESavedFiles::saveIfNeeded(*settings).getErrorMessage(), result.getErrorMessage());
            EXPECT_TRUE(contentOf(file) == earlier);
            const auto keysNow = settings->getAllProperties().getAllKeys();
            for (const auto& key : keysNow)
                if (key.startsWith("newer"))
                    settings->removeValue(key);
            settings->setValue("audioSetup", juce::String());
            const auto back = NOESavedFiles::saveIfNeeded(*settings);
            EXPECT_TRUE(back.wasOk()) << back.getErrorMessage();
            EXPECT_TRUE(file.loadFileAsString().contains("name=\"shouldMuteInput\" val=\"0\""));
            properties.closeFiles();
        }
}
