#pragma once
// The program's saved files when they cannot be used: a damaged file is
// moved aside unchanged and the user is told where it went; a save writes
// the complete new file before it replaces the old one, and says when it
// could not. Message thread.
#include "processor/DocumentState.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <optional>
#include <string>

namespace NOESavedFiles
{
// The standalone application keeps the saved state under this key of its
// settings file.
inline constexpr const char* stateKey = "filterState";

// Moves `file` (a file or a folder) aside unchanged, next to it, as
// "<name>.unreadable-YYYY-MM-DD-HHMMSS", adding "-2", "-3"... when that name
// is taken: an earlier set-aside file is never replaced. Returns where it
// went, or File() when it could not be moved.
juce::File setAside(const juce::File& file, juce::Time when = juce::Time::getCurrentTime());

// Every file set aside is named to the user before the program ends: a
// hidden marker beside it (".<kept name>.untold", made before the move)
// stays until an alert has named it, so that a start after a crash or a
// kill says what the last one could not.
// The files set aside and not yet named in an alert (this run's, and the
// earlier runs' that untoldByEarlierStart found).
juce::Array<juce::File> untold();
// An alert showing `text` is up: every untold file it names is told.
void told(const juce::String& text);
// Whether `text` names `file`: one of its lines is the file's full path, so
// that "...-074455" is not named by "...-074455-2" (the one matching rule).
bool namesFile(const juce::String& text, const juce::File& file);
// The files an earlier run set aside beside `file` (or beside the file a
// link at `file` points to) and never named; each counts as untold from now.
juce::Array<juce::File> untoldByEarlierStart(const juce::File& file);
// The alert's sentences for an untold file: set aside by an earlier run, or
// by this one (at a save, say) without a sentence of its own.
juce::String setAsideByEarlierStart(const juce::File& kept);
// The same for all the files an earlier run set aside beside one file, told
// once however many: files alike (the damaged ones; the unread ones of one
// cause) in one sentence with their count and the list of their paths.
juce::String setAsideByEarlierStart(const juce::Array<juce::File>& kept);
juce::String setAsideMeanwhile(const juce::File& kept);
// The same for files this run set aside.
juce::String setAsideMeanwhile(const juce::Array<juce::File>& kept);
// Said beside a told file whose marker cannot be removed (its folder cannot
// be written): why the alert comes again at every start and how to stop it.
juce::String toldAgain(const juce::File& kept);
// The line on stderr for untold files when a signal ends the program, counted
// and listed; they count as told once it is written.
juce::String untoldLine(const juce::Array<juce::File>& kept);

// setAside for a damaged file; through a link, for the file the link points
// to (set aside in its own folder, the link stays). When it cannot be moved (a read-only folder)
// it is remembered: the next save of that file moves it aside before
// writing, and while it cannot, the save fails and leaves it as it is.
juce::File keepAside(const juce::File& file);
// The same for a file the start may not read (its permissions): set aside as
// a file this run has not read, with its own sentence (stateUnreadable and
// settingsUnreadable give it) and title.
juce::File keepUnreadAside(const juce::File& file);
// Whether `file` is a damaged file that keepAside could not move yet.
bool isKeptInPlace(const juce::File& file);
// Whether `file` is a link whose end cannot be reached (into a folder that is
// not there, or one this user may not enter): followed, a save would make
// the folders at its end.
bool leadsNowhere(const juce::File& file);
// The folder on the way to `file` that this user may not enter (000, or
// another user's closed folder), from the top down; File() when none.
juce::File closedOnTheWay(const juce::File& file);
// The start's sentence for a file it could not look at for such a folder:
// the same for both settings files, so said once.
juce::String settingsUnreachable(const juce::File& file);

// What stands at a settings file's place as this run read or wrote it: a
// save removes only that. Anything else there (the file the start could not
// read, a file that turned up or was changed or replaced since, even while
// the save ran) is a file this run has not read: when the new file takes its
// place it is moved aside unchanged and named, as a damaged file is; while it
// cannot be, the save fails and leaves it as it is.
struct FileSeen
{
    bool present = false; // false: nothing was there
    juce::uint64 device = 0, inode = 0;
    juce::int64 size = 0, modifiedNs = 0;
    juce::uint64 check = 0; // of its bytes
};
// The file open on `fd` whose bytes are `data`.
FileSeen seenOf(int fd, const void* data, size_t size);
// What the start found at `file` (FileSeen{} for nothing).
void noteSeen(const juce::File& file, const FileSeen& seen);
// The start could not look at `file` (a folder on its way it may not enter):
// whatever is found there at a save is a file this run has not read.
void noteUnread(const juce::File& file);

// `file` could not be read at the start because a folder on its way was a
// file or a link that leads nowhere (see blockerOnTheWay), or `file` is a
// link into a folder that is not there: nothing is made there, the settings
// stay in memory, and a file that turns up there later (the drive mounted
// meanwhile), never read by this run, is never written over: its save fails
// with this reason (the user chooses to keep it or to move it away).
void noteBlockedAtStart(const juce::File& file);
inline constexpr const char* turnedUpUnread = "a settings file turned up there after the start, unread";

// Another copy of the program started with `file` after its folder changed
// under this one: this copy's saves of it fail with this reason.
void noteHeldElsewhere(const juce::File& file);
inline constexpr const char* anotherCopyRuns = "another copy of Norva V runs with these settings";

// The start of the reason a save gives when the file it would write is one
// the next start would refuse (too large, too many values); what follows
// says which limit.
inline constexpr const char* unreadableAsWritten = "the file would not be read back: ";

// Whether something other than a regular file or a folder is at `file`
// (through links): a pipe, a device or a socket, which is never read.
bool isSpecialFile(const juce::File& file);
// A name below `file` that cannot exist while `file` is not a folder: the
// settings of a file that is not a regular file are read from it (nothing),
// so that JUCE never opens the file. Remembered, for fileOf.
juce::File standInFor(const juce::File& file);
// The file `settings` stand for: their own, or the one their stand-in replaces.
juce::File fileOf(const juce::PropertiesFile& settings);

// Removes the temporary files that a save of `file` killed part way left
// beside it (or beside the file a link at `file` points to): only names this
// program made (see temporaryFileName), only regular files of this user, and
// only once no process still writes them (a save holds a lock on its
// temporary file until done). A name with another link keeps the file.
// What an exchange left at such a name is judged by the record the save made
// before it: the save's own file, or what this run read or wrote at the
// place, is removed; anything else (another program's file) is set aside and
// named as the save would have. A save into the file itself (a mount point)
// ended part way is undone from the copy of the previous bytes it left.
void removeStaleTemporaryFiles(const juce::File& file);

// The name of a save's temporary file beside `file`:
// "<name>.saving-<8 hex: random><8 hex: a check of the name and random>".
// A user's file of another name ("<name>.saving-backup") is never taken for one.
juce::String temporaryFileName(const juce::File& file, uint32_t random);
// Whether `candidate` carries such a name for `file`.
bool isTemporaryFileOf(const juce::File& candidate, const juce::File& file);

// The alert shown once the window is up, and its sentences. Each names the
// kept file (or the file that could not be moved, for an empty `kept`).
// Its title: a file kept aside, a damaged file left in place, or a file not
// used for what stands in its way (a pipe, ~/.config a file).
inline constexpr const char* alertTitle = "Damaged File Kept";
// Files kept aside that were not all damaged (a file this run had not read).
inline constexpr const char* keptTitle = "Settings File Kept";
inline constexpr const char* leftInPlaceTitle = "Damaged File Left in Place";
// Only folders kept aside: a folder stood where a settings file belongs.
inline constexpr const char* folderKeptTitle = "Folder Kept";
inline constexpr const char* notUsedTitle = "Settings File Not Used";
struct SavedFilesAlert
{
    juce::String title, text; // both empty when there is nothing to say
};
// The one composer of that alert, at start and at quit: `notices` (each said
// once) and every untold file that none of them names, with toldAgain where
// a marker stays, under the title that is true.
SavedFilesAlert savedFilesAlert(const juce::StringArray& notices);
juce::String stateUnreadable(const juce::File& file, const juce::File& kept);
juce::String statePartlyRestored(const synth_state_restore_report_t& report, const juce::File& file,
                                 const juce::File& kept);
juce::String settingsUnreadable(const juce::File& file, const juce::File& kept);

// After the wrapper restored the state from `settings` at start-up; `report`
// is the processor's (when it is empty, the value is read here to judge it).
// When the state was there but did not restore in full, the file is set
// aside as it was read (no later save writes over it) and the damaged value
// leaves `settings`: replaced by `restoredState()` (the state the processor
// holds now) when given, otherwise dropped with the keys only ever written
// with it (the window position). Either way the values left make a file the
// next start accepts. Returns the alert's sentence, or nothing when the state
// restored in full or there was none.
juce::String checkRestoredState(juce::PropertiesFile& settings,
                                const std::optional<synth_state_restore_report_t>& report,
                                const std::function<juce::String()>& restoredState = {});

// Writes `settings` (as JUCE's XML properties file) to a new file beside
// it, flushed to disk, and only then exchanges it with the old one (see
// FileSeen for what becomes of that); any failure leaves the old file as it
// was. Where the file system refuses the exchange, the old file keeps its
// place until the new one is renamed over it. Where the place cannot be
// replaced (a bind-mounted file), the bytes are written into the file there,
// after a flushed copy of what it held. A save ended at any step leaves the
// old file or the new one at the place, and every other file kept and named.
// Nothing is written when nothing changed, nor when the values hold none of
// the keys every saved file holds.
juce::Result saveIfNeeded(juce::PropertiesFile& settings);

// Test seam: the steps of saveIfNeeded at which a test plays another program
// writing the same file at that very moment (`place`: the file, links resolved).
enum class SaveStep
{
    written, // the new file is written and flushed beside the old one
    placed,  // the new file has just taken the old one's place
};
void setSaveStepHook(std::function<void(SaveStep step, const juce::File& place)> hook);

// The text of a settings file holding `values`, as saveIfNeeded writes it:
// JUCE's XML properties form with the check sum on its root; a value that
// is XML and reads back as the same text is stored as an element.
juce::MemoryBlock settingsFileText(const juce::StringPairArray& values);

// Saves `settings` with saveIfNeeded a while after each change, in place of
// JUCE's own timed save: that one can put a file cut short in place of the
// old one when the disk fills up during its last write. The settings' options
// must have millisecondsBeforeSaving below 0 (no timed save of their own).
class DelayedSave final : private juce::ChangeListener, private juce::Timer
{
public:
    DelayedSave(juce::PropertiesFile& settings, int delayMs);
    ~DelayedSave() override;

private:
    void changeListenerCallback(juce::ChangeBroadcaster*) override;
    void timerCallback() override;

    juce::PropertiesFile& settings;
    const int delayMs;
};

// Writes `data` to `target` the same way. A link at `target` stays and the
// file it points to is replaced (the new file is written in that file's
// folder); the replaced file's permission bits are kept, and a new file gets
// the usual ones (0666 less the umask).
juce::Result replaceFileAtomically(const juce::File& target, const void* data, size_t size);

// The same, for callers that word their own messages: 0, or the errno of the
// step that failed (`step` tells which).
enum class WriteStep
{
    create,  // the temporary file could not be made
    write,   // writing it or flushing it to disk failed
    replace, // the rename over the target failed
};
int writeFileAtomically(const juce::File& target, const void* data, size_t size, WriteStep* step = nullptr);

// The file a link at `file` points to, through every link; `file` itself
// when it is not a link.
juce::File resolveLinks(const juce::File& file);

// Writes all of `data` to `fd`, retrying short and interrupted writes; 0, or
// the errno of the write that failed (ENOSPC when nothing more could be written).
int writeAll(int fd, const void* data, size_t size);

// What stands where a settings file or one of its folders should be, in the
// user's words (a file where a folder belongs, a link that leads nowhere, a
// pipe, a socket, a device, a folder), and what to do; both empty when
// nothing does.
struct PathProblem
{
    juce::String what, remedy;
};
PathProblem pathProblem(const juce::File& file);
// The folder on the way to `file` that is not one, from the top down: a file,
// or a link that leads nowhere (followed, it would make the folders at its
// end); File() when there is none.
juce::File blockerOnTheWay(const juce::File& file);
// Whether a regular file is at `file` (through links).
bool isRegularFile(const juce::File& file);
// A path under the home folder as ~/...; any other as it is.
juce::String shownPath(const juce::File& file);

// The alert when the settings could not be saved at quit: the file (under
// the home folder as ~/...), what is wrong in plain words, whether an earlier
// file is kept. `reason` is the failed save's message.
inline constexpr const char* saveFailedTitle = "Settings Not Saved";
juce::String saveFailed(const juce::File& file, const juce::String& reason);
// What is wrong, in the user's words, without the alert's advice (one line, no full stop).
juce::String saveFailedCause(const juce::File& file, const juce::String& reason);
// What is wrong and what to do, for writing at `file` (a folder that cannot
// be written is found on the disk; `reason` may be empty).
PathProblem saveProblem(const juce::File& file, const juce::String& reason);

// Why the settings files cannot be kept under the home folder `home` (the
// bytes of $HOME, or of the user's entry when it is unset, as the system
// gives them): a path that is not strict UTF-8 text (base/utf8.h), which
// every path the program builds from it would garble. One line for the
// user, or nothing. Shown with this title where the user sees it (the
// alert of a start that ends).
inline constexpr const char* homeFolderTitle = "Norva V Cannot Start";
std::string homeFolderProblem(const char* home);
// The same for this process's home folder.
std::string homeFolderProblem();

// Test hook: when the environment variable NORVA_ALERT_LOG names a file,
// the title and text of every alert are appended to it (the alert window
// calls it for each alert it shows).
void logAlert(const juce::String& title, const juce::String& message);
} // namespace NOESavedFiles
