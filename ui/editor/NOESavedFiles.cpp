#include "ui/editor/NOESavedFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace NOESavedFiles
{
namespace
{
// Renames without ever replacing an existing entry.
bool renameNoReplace(const juce::File& from, const juce::File& to)
{
#if defined(RENAME_NOREPLACE)
    if (::renameat2(AT_FDCWD, from.getFullPathName().toRawUTF8(), AT_FDCWD, to.getFullPathName().toRawUTF8(),
                    RENAME_NOREPLACE)
        == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
#endif
    // A file system without the flag: check, then rename.
    return !to.exists() && ::rename(from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
}

juce::String keptSentence(const juce::File& file, const juce::File& kept)
{
    if (kept == juce::File())
        return "The file could not be moved aside and is left as it is:\n" + file.getFullPathName();
    return "The file is kept unchanged as:\n" + kept.getFullPathName();
}

juce::String count(int n, const char* one, const char* many)
{
    return juce::String(n) + " " + (n == 1 ? one : many);
}

juce::Result errnoResult(const char* what)
{
    const int e = errno;
    return juce::Result::fail(juce::String(what) + ": " + juce::String(std::strerror(e)));
}
} // namespace

juce::File setAside(const juce::File& file, juce::Time when)
{
    if (!file.exists())
        return {};
    const auto base = file.getFileName() + ".unreadable-" + when.formatted("%Y-%m-%d-%H%M%S");
    for (int n = 1; n < 1000; ++n)
    {
        const auto target = file.getSiblingFile(n == 1 ? base : base + "-" + juce::String(n));
        if (renameNoReplace(file, target))
            return target;
        if (!target.exists())
            return {}; // the rename failed for another reason (the folder is not writable)
    }
    return {};
}

juce::String stateUnreadable(const juce::File& file, const juce::File& kept)
{
    return "The saved state could not be read, so Norva V started with the factory bank. " + keptSentence(file, kept);
}

juce::String statePartlyRestored(const synth_state_restore_report_t& report, const juce::File& file,
                                 const juce::File& kept)
{
    juce::StringArray parts;
    if (report.patchesDropped > 0)
        parts.add(count(report.patchesDropped, "bank patch", "bank patches"));
    if (report.currentPatchDropped)
        parts.add("the edited patch");
    if (report.tuningsDropped)
        parts.add("the tunings");
    if (report.tuningsDamaged > 0)
        parts.add(count(report.tuningsDamaged, "tuning", "tunings"));
    if (report.mappingDropped)
        parts.add("the MIDI mapping");
    return "Part of the saved state could not be restored (" + parts.joinIntoString(", ")
           + "); the rest was loaded. " + keptSentence(file, kept);
}

juce::String settingsUnreadable(const juce::File& file, const juce::File& kept)
{
    return "The settings file could not be read, so the settings start from their defaults. "
           + keptSentence(file, kept);
}

juce::String checkRestoredState(juce::PropertiesFile& settings,
                                const std::optional<synth_state_restore_report_t>& report)
{
    if (!settings.containsKey(stateKey))
        return {};
    auto r = report;
    if (!r)
    {
        // No restore seen (the value does not decode, or the wrapper has not
        // restored yet): the value is judged here on its own.
        r.emplace();
        juce::MemoryBlock data;
        if (data.fromBase64Encoding(settings.getValue(stateKey)) && data.getSize() > 0)
        {
            const auto defaults = std::make_unique<synth_document_t>();
            const auto scratch = std::make_unique<synth_document_t>();
            synth_state_load(data.getData(), (int) data.getSize(), *defaults, *scratch, &*r);
        }
    }
    if (r->complete())
        return {};
    const auto file = settings.getFile();
    const auto kept = setAside(file);
    settings.removeValue(stateKey);
    if (r->read)
        return statePartlyRestored(*r, file, kept);
    return stateUnreadable(file, kept);
}

int writeAll(int fd, const void* data, size_t size)
{
    const auto* p = static_cast<const char*>(data);
    for (size_t left = size; left > 0;)
    {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return ENOSPC;
        p += n;
        left -= (size_t) n;
    }
    return 0;
}

juce::Result replaceFileAtomically(const juce::File& target, const void* data, size_t size)
{
    const auto folder = target.getParentDirectory();
    if (target.isDirectory())
        return juce::Result::fail("a folder is in the way");
    if (const auto made = folder.createDirectory(); made.failed())
        return made;

    std::string temp = target.getFullPathName().toStdString() + ".saving-XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return errnoResult("cannot create a file in the folder");
    // Keep the old file's permissions; a new file gets the usual ones.
    struct stat old;
    if (::stat(target.getFullPathName().toRawUTF8(), &old) == 0)
        ::fchmod(fd, old.st_mode & 07777);
    else
    {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }

    auto fail = [&](const char* what) {
        auto result = errnoResult(what);
        ::unlink(temp.c_str());
        return result;
    };
    if (const int e = writeAll(fd, data, size); e != 0)
    {
        ::close(fd);
        errno = e;
        return fail("cannot write");
    }
    if (::fsync(fd) != 0)
    {
        const int e = errno;
        ::close(fd);
        errno = e;
        return fail("cannot write");
    }
    if (::close(fd) != 0)
        return fail("cannot write");
    if (::rename(temp.c_str(), target.getFullPathName().toRawUTF8()) != 0)
        return fail("cannot replace the file");
    // The rename itself reaches the disk with the folder.
    const int dir = ::open(folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0)
    {
        ::fsync(dir);
        ::close(dir);
    }
    return juce::Result::ok();
}

juce::Result saveIfNeeded(juce::PropertiesFile& settings)
{
    const juce::ScopedLock lock(settings.getLock());
    if (!settings.needsToBeSaved())
        return juce::Result::ok();
    if (settings.getFile() == juce::File())
        return juce::Result::fail("no file");

    // The XML form JUCE's properties file writes and reads.
    juce::XmlElement doc("PROPERTIES");
    const auto& values = settings.getAllProperties();
    for (int i = 0; i < values.size(); ++i)
    {
        auto* e = doc.createNewChildElement("VALUE");
        e->setAttribute("name", values.getAllKeys()[i]);
        const auto& value = values.getAllValues()[i];
        // Values that are XML are stored as such (devices, window state).
        if (value.trimStart().startsWithChar('<'))
            if (auto child = juce::parseXML(value))
            {
                e->addChildElement(child.release());
                continue;
            }
        e->setAttribute("val", value);
    }
    juce::MemoryOutputStream text;
    doc.writeTo(text, {});
    const auto result = replaceFileAtomically(settings.getFile(), text.getData(), text.getDataSize());
    if (result.wasOk())
        settings.setNeedsToBeSaved(false);
    return result;
}

DelayedSave::DelayedSave(juce::PropertiesFile& s, int delay) : settings(s), delayMs(delay)
{
    settings.addChangeListener(this);
}

DelayedSave::~DelayedSave()
{
    settings.removeChangeListener(this);
}

void DelayedSave::changeListenerCallback(juce::ChangeBroadcaster*)
{
    startTimer(delayMs);
}

void DelayedSave::timerCallback()
{
    stopTimer();
    // A failure keeps the change pending; the save at quit reports it.
    saveIfNeeded(settings);
}

juce::String saveFailed(const juce::File& file, const juce::String& reason)
{
    return "Norva V could not save its settings (" + reason + "):\n" + file.getFullPathName()
           + "\nThe earlier file is kept as it was. Free some disk space or fix the folder, then quit again.";
}

void logAlert(const juce::String& title, const juce::String& message)
{
    const auto path = juce::SystemStats::getEnvironmentVariable("NORVA_ALERT_LOG", {});
    if (path.isNotEmpty() && juce::File::isAbsolutePath(path))
        juce::File(path).appendText(title + "\n" + message + "\n\n", false, false, "\n");
}
} // namespace NOESavedFiles
