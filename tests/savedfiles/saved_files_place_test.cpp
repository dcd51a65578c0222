// What stands at a settings file's place between the start and a save: a
// file this run has not read (the start could not look, it turned up, it was
// changed or replaced since) is never written over: it goes aside unchanged
// and named before anything takes its place, or the save fails and leaves it;
// what this run read or wrote (or a copy of its bytes) is written over.
// Every start state meets every change and every event during the save (a
// generated table): its write failing at the last byte changes nothing, and
// another program writing the file just before or just after the new file
// takes its place loses nothing. As root the test runs again as the user
// nobody, whom the folders' modes bind.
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
// What happens while the first save runs.
enum class During
{
    nothing,
    writeFails,          // the disk fills up at its new file's last byte
    anotherWriteBefore,  // another program writes the file (a new file renamed over it) before the new one takes its place
    anotherWriteAfter,   // the same, just after it took its place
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
const char* name(During d)
{
    const char* names[] = { "nothing", "the write failing", "another program writing before the new file is in place",
                            "another program writing once it is in place" };
    return names[(int) d];
}
// Another program writes `bytes` at `place` as a sync tool does: a new file renamed over it.
void writeAsAnotherProgram(const juce::File& place, const juce::MemoryBlock& bytes)
{
    const auto next = place.getSiblingFile("next");
    writeBytes(next, bytes.getData(), bytes.getSize());
    ASSERT_EQ(::rename(next.getFullPathName().toRawUTF8(), place.getFullPathName().toRawUTF8()), 0);
}
// The save's temporary files beside `place`.
juce::Array<juce::File> temporaryFiles(const juce::File& place)
{
    return place.getParentDirectory().findChildFiles(juce::File::findFiles, false, place.getFileName() + ".saving-*");
}
bool isAmong(const juce::File& f, const juce::Array<juce::File>& files)
{
    for (const auto& g : files)
        if (real(g) == real(f))
            return true;
    return false;
}
// Clears the save's test seam however the case ends.
struct SaveStepHook
{
    explicit SaveStepHook(std::function<void(NOESavedFiles::SaveStep, const juce::File&)> hook)
    {
        NOESavedFiles::setSaveStepHook(std::move(hook));
    }
    ~SaveStepHook() { NOESavedFiles::setSaveStepHook({}); }
};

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
    const During durings[] = { During::nothing, During::writeFails, During::anotherWriteBefore, During::anotherWriteAfter };
    int cases = 0, keptAside = 0, refused = 0, written = 0, failedWrites = 0, raced = 0;
    for (const auto at : starts)
        for (const auto change : changes)
            for (const auto during : durings)
            {
                const auto what = std::string(name(at)) + ", then " + name(change) + ", the save meeting " + name(during);
                SCOPED_TRACE(what);
                forgetEarlierTests();
                TempFolder temp;
                const auto home = temp.getFile();
                const auto config = home.getChildFile("config");
                const auto drive = home.getChildFile("drive");
                ASSERT_TRUE(config.createDirectory());
                // Opened again however the case ends, so that it can be removed.
                const struct Reopen
                {
                    juce::File folder;
                    ~Reopen() { ::chmod(folder.getFullPathName().toRawUTF8(), 0755); }
                } reopen{ config };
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
                            writeAsAnotherProgram(file, change == Change::replaced ? other : read);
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
                if (during == During::writeFails)
                {
                    // A failed write changes nothing: what stood there stays, nothing is kept or left beside it.
                    {
                        FileSizeLimit full(NOESavedFiles::settingsFileText(settings->getAllProperties()).getSize() - 1);
                        EXPECT_TRUE(NOESavedFiles::saveIfNeeded(*settings).failed());
                    }
                    ++failedWrites;
                    EXPECT_EQ(regular, NOESavedFiles::isRegularFile(end)) << "the place was emptied";
                    if (regular)
                        EXPECT_TRUE(contentOf(end) == before) << "the file there was changed";
                    EXPECT_EQ(keptFiles(end.getParentDirectory(), end.getFileName()).size(), keptBefore.size());
                    EXPECT_TRUE(temporaryFiles(end).isEmpty()) << "a new file left beside it";
                    EXPECT_TRUE(NOESavedFiles::untold().isEmpty());
                    EXPECT_TRUE(settings->needsToBeSaved());
                }
                // Another program's file, written as the save runs.
                const auto third = usersFile("written by another program while the save ran");
                bool wroteDuring = false;
                const SaveStepHook hook([&](NOESavedFiles::SaveStep step, const juce::File& place) {
                    const auto when = during == During::anotherWriteBefore ? NOESavedFiles::SaveStep::written
                                                                           : NOESavedFiles::SaveStep::placed;
                    if (step != when || wroteDuring || (during != During::anotherWriteBefore && during != During::anotherWriteAfter))
                        return;
                    wroteDuring = true;
                    EXPECT_EQ(real(place), real(end));
                    writeAsAnotherProgram(place, third);
                });
                const auto result = NOESavedFiles::saveIfNeeded(*settings);
                NOESavedFiles::setSaveStepHook({});
                raced += wroteDuring ? 1 : 0;
                const bool thirdInPlace = wroteDuring && during == During::anotherWriteAfter;
                const auto untold = NOESavedFiles::untold();
                auto keptNow = keptFiles(end.getParentDirectory(), end.getFileName());
                keptNow.removeValuesIn(keptBefore);
                // Every file kept is named, under the title of a file this run had not read.
                if (!keptNow.isEmpty())
                {
                    const auto alert = NOESavedFiles::savedFilesAlert({});
                    EXPECT_EQ(alert.title, juce::String(NOESavedFiles::keptTitle));
                    EXPECT_FALSE(alert.text.contains("damaged")) << alert.text;
                    for (const auto& k : keptNow)
                    {
                        EXPECT_TRUE(untold.contains(k)) << "kept but not to be named";
                        EXPECT_TRUE(NOESavedFiles::namesFile(alert.text, k)) << alert.text;
                    }
                }
                if (wroteDuring)
                {
                    // The other program's file is never lost: in place (it came last) or kept aside.
                    const auto found = holding(home, third);
                    if (found.size() != 1)
                    {
                        ADD_FAILURE() << "the other program's file is gone or doubled (" << found.size() << ")";
                        continue;
                    }
                    EXPECT_TRUE(thirdInPlace ? real(found[0]) == real(end) : isAmong(found[0], keptNow));
                }
                const int keptOfThird = wroteDuring && !thirdInPlace ? 1 : 0;
                // Renamed over by the other program before the save's new file came: its doing.
                const bool unreadThere = unread && !(wroteDuring && during == During::anotherWriteBefore);
                if (unreadThere)
                {
                    // Never lost: where it was (the save failed) or kept aside and named.
                    const auto found = holding(home, before);
                    if (found.size() != 1)
                    {
                        ADD_FAILURE() << "the unread file is gone or doubled (" << found.size() << ")";
                        continue;
                    }
                    if (result.wasOk())
                    {
                        ++keptAside;
                        EXPECT_EQ(keptNow.size(), 1 + keptOfThird);
                        EXPECT_TRUE(isAmong(found[0], keptNow));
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
                    EXPECT_EQ(keptNow.size(), keptOfThird) << "what this run read was kept aside";
                EXPECT_TRUE(temporaryFiles(end).isEmpty()) << "a new file left beside it";
                // Where the way is there, the save writes; where not, nothing is made.
                const bool wayThere = end.getParentDirectory().isDirectory() && ::access(end.getParentDirectory().getFullPathName().toRawUTF8(), W_OK | X_OK) == 0;
                if (!unread || result.wasOk())
                {
                    EXPECT_EQ(result.wasOk(), wayThere) << result.getErrorMessage();
                    if (result.wasOk())
                    {
                        ++written;
                        if (!thirdInPlace)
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
                // A second save writes over what the first wrote, and keeps the
                // other program's file that came after it.
                if (result.wasOk())
                {
                    settings->setValue("shouldMuteInput", "1");
                    EXPECT_TRUE(NOESavedFiles::saveIfNeeded(*settings).wasOk());
                    EXPECT_EQ(keptFiles(end.getParentDirectory(), end.getFileName()).size(),
                              keptBefore.size() + keptNow.size() + (thirdInPlace ? 1 : 0));
                    EXPECT_TRUE(end.loadFileAsString().contains("name=\"shouldMuteInput\" val=\"1\""));
                    if (wroteDuring)
                    {
                        const auto found = holding(home, third);
                        if (found.size() != 1)
                        {
                            ADD_FAILURE() << "the other program's file is gone after the next save";
                            continue;
                        }
                        EXPECT_NE(real(found[0]), real(end));
                        EXPECT_TRUE(NOESavedFiles::namesFile(NOESavedFiles::savedFilesAlert({}).text,
                                                             end.getSiblingFile(found[0].getFileName())));
                    }
                }
                properties.closeFiles();
                ::chmod(config.getFullPathName().toRawUTF8(), 0755);
                // The file the start could not look at is there as it was, or kept aside.
                if (at == At::closed && !(wroteDuring && during == During::anotherWriteBefore))
                {
                    EXPECT_EQ(holding(home, read).size(), 1) << "the file the start could not read is lost";
                }
            }
    std::printf("%d cases: %d unread files kept aside and named, %d refused and left in place, %d saves written, "
                "%d failed writes, %d other programs' files written during a save\n",
                cases, keptAside, refused, written, failedWrites, raced);
    EXPECT_GT(keptAside, 0);
    EXPECT_GT(refused, 0);
    EXPECT_GT(raced, 0);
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
