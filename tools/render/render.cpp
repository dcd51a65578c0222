// norva_render: plays a Standard MIDI File or a list of notes through
// NorvaProcessor offline, at a chosen device rate and block size, and writes
// the output as a 32-bit float WAV file, block by block (memory stays bounded
// whatever the length).
//
//   norva_render --out out.wav [--rate 48000] [--block 512]
//                [--patch file.norvaoxe-patch | --bank-file bank.norvaoxe-bank --slot N | --slot N]
//                (--midi file.mid | --note START_MS:KEY:VELOCITY:LENGTH_MS ...)
//                [--program MS:PROGRAM ...] [--tail MS] [--preroll MS] [--mode mono|poly|mpe] [--raw]
//                [--seed N] [--count-allocations]
//
// The processor's start-up mute and fade-in (a device opening) run first and
// are not written; the timeline starts after them and after the pre-roll (0 ms
// by default), so a note at 0 sounds from its start. The output passes through
// the standalone application's output stage (its DC blocker and soft clipper,
// and at another rate than 48 kHz the knee after the converter) unless --raw
// is given. A render is at most one hour of audio: longer performances are
// cut there. The random values that noise and random modulation draw on start
// from the system's entropy, new each run, as in the application; --seed N
// starts them from N, so that renders with one seed are the same bit for bit.
// With --count-allocations every heap allocation made inside processBlock is
// counted, and the tool fails when there was any. Bad arguments end with a
// message, the usage and exit status 2; a file that cannot be read or
// written ends with one line saying which and why, and exit status 1.
// --out acts by what stands at its path, never deleting it: a regular file
// (or nothing) gets the new file once it is complete, a link's target is
// written, a character device or a FIFO is written in place as a stream.
#include "base/random_table.h"
#include "patch/bank_file.h"
#include "patch/patch_file.h"
#include "processor/NorvaProcessor.h"
#include "tools/common/heap_calls.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>


namespace
{
constexpr double kMaxRenderMs = 3600.0 * 1000.0; // one hour of audio
// The latest start of a note or program change: a note's first sample comes
// 1 to 3 ms after it (the engine's 1 ms blocks, the device rate's
// conversion), so one that came later would hardly be heard within the hour.
constexpr double kLatestStartMs = kMaxRenderMs - 10.0;
constexpr double kMaxPrerollMs = 60.0 * 1000.0;

struct NoteSpec
{
    double startMs;
    int key;
    int velocity;
    double lengthMs;
};

struct ProgramSpec
{
    double startMs;
    int program;
};

struct Options
{
    juce::String out, midiPath, patchPath, bankPath;
    std::string outPath; // --out byte for byte, whatever its encoding
    std::vector<NoteSpec> notes;
    std::vector<ProgramSpec> programs;
    double rate = 48000.0;
    int block = 512;
    int slot = -1;
    double tailMs = 1000.0;
    double prerollMs = 0.0;
    int mode = -1;
    bool raw = false;
    int seed = -1; // -1: the system's entropy
    bool countAllocations = false;
};

const char* const kUsage =
    "usage: norva_render --out PATH [--rate HZ] [--block N] [--patch FILE | [--bank-file FILE] --slot N]\n"
    "                    (--midi FILE.mid | --note START_MS:KEY:VELOCITY:LENGTH_MS ...) [--program MS:PROGRAM ...]\n"
    "                    [--tail MS] [--preroll MS] [--mode mono|poly|mpe] [--raw] [--seed N]\n"
    "                    [--count-allocations]\n"
    "\n"
    "  --out PATH        where the 32-bit float WAV goes, by what stands there: a file (or\n"
    "                    nothing) is replaced once the render is complete (written beside it and\n"
    "                    renamed into place, its permissions kept: a failed render leaves it as\n"
    "                    it was); a link's target is written and the link kept (a link to no\n"
    "                    file makes it, in a folder that is there); a character device such as\n"
    "                    /dev/null or a FIFO (/dev/stdout when it is a pipe) is written in place\n"
    "                    as a stream, whose header gives both its sizes as 0xFFFFFFFF, the\n"
    "                    largest value (read the samples to the end); a folder, a socket or a\n"
    "                    block device is refused\n"
    "  --rate HZ         device rate, a whole number of Hz: 8000..384000 (default 48000)\n"
    "  --block N         device block size, 1..8192 (default 512)\n"
    "  --patch FILE      play this patch file (.norvaoxe-patch or .syx)\n"
    "  --bank-file FILE  play a slot of this bank file (.norvaoxe-bank); needs --slot\n"
    "  --slot N          play bank slot N, counted from 0: 0..199 (the window numbers the\n"
    "                    slots 1..200, so --slot 0 is the window's slot 1); without --slot\n"
    "                    and --bank-file, slot 0 of the factory bank plays\n"
    "  --midi FILE       play this Standard MIDI File\n"
    "  --note S:K:V:L    a note at S ms (0..3599990), key K (0..127), velocity V (1..127),\n"
    "                    L ms long (0..3600000); may be repeated; not with --midi\n"
    "  --program T:P     a MIDI program change to program P (0..127, the bank slot counted\n"
    "                    from 0) at T ms (0..3599990), channel 1, ahead of the notes of\n"
    "                    that instant; may be repeated, also with --midi\n"
    "  --tail MS         rendered after the last event has reached the engine (after a program\n"
    "                    change's wait), 0..3600000 (default 1000)\n"
    "  --preroll MS      rendered before time 0 and not written, 0..60000 (default 0): time for\n"
    "                    what sounds without a note (a drone, a free-running LFO or delay) to\n"
    "                    settle before the first event. The program's start-up mute and fade-in\n"
    "                    (500 ms after a device opens) always run before it and are not written,\n"
    "                    so a note at time 0 sounds from its start whatever the pre-roll.\n"
    "  --mode M          play mode: mono, poly or mpe (default mono, as the program starts:\n"
    "                    a chord plays one note unless --mode poly is given)\n"
    "  --raw             leave out the standalone application's output stage (DC blocker, soft clipper,\n"
    "                    and at a rate other than 48000 Hz the knee after the converter)\n"
    "  --seed N          start the random values that noise and random modulation draw on from N\n"
    "                    (0..2147483647), so that renders with one seed are the same bit for bit;\n"
    "                    without it they start from the system's entropy, new each run\n"
    "  --count-allocations  count heap calls inside processBlock; fail when there was any\n"
    "\n"
    "The first line printed names the slot (numbered as in the window) or the file played, the patch\n"
    "name and the mode; the lines printed go to stderr when --out is the pipe stdout is. A render\n"
    "is at most one hour of audio; longer performances are cut there, and a note or program change\n"
    "that starts too late to be heard within it is refused.\n"
    "Exit status: 0 done, 1 a file could not be read or written, 2 a bad command line.\n";

[[noreturn]] void usage(const juce::String& error)
{
    std::fprintf(stderr, "norva_render: %s\n%s", error.toRawUTF8(), kUsage);
    std::exit(2);
}

// A file that cannot be used: one line, no usage (the command line was fine).
[[noreturn]] void fileError(const juce::String& error)
{
    std::fprintf(stderr, "norva_render: %s\n", error.toRawUTF8());
    std::exit(1);
}

juce::String systemReason(int error)
{
    const juce::String m = std::strerror(error);
    return m.substring(0, 1).toLowerCase() + m.substring(1);
}

// Nothing this tool reads comes near this.
constexpr juce::int64 kMaxInputBytes = 64 * 1024 * 1024;

// The whole of an input file; `kind` names it in the messages ("MIDI file").
juce::MemoryBlock readInput(const juce::String& path, const juce::String& kind)
{
    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile(path);
    struct stat info;
    if (stat(file.getFullPathName().toRawUTF8(), &info) != 0)
        fileError("cannot read the " + kind + " " + path + ": " + systemReason(errno));
    // A pipe or a device would never end.
    if (S_ISDIR(info.st_mode))
        fileError(path + " is a folder, not a " + kind);
    if (!S_ISREG(info.st_mode))
        fileError(path + " is not a regular file, so not a " + kind);
    if (info.st_size > kMaxInputBytes)
        fileError(path + " is too large for a " + kind);
    juce::MemoryBlock data;
    std::FILE* f = std::fopen(file.getFullPathName().toRawUTF8(), "rb");
    if (f == nullptr)
        fileError("cannot read the " + kind + " " + path + ": " + systemReason(errno));
    data.setSize((size_t) info.st_size);
    const size_t got = info.st_size > 0 ? std::fread(data.getData(), 1, data.getSize(), f) : 0;
    const int error = std::ferror(f) ? errno : 0;
    std::fclose(f);
    if (got != data.getSize())
        fileError("cannot read the " + kind + " " + path + ": "
                  + (error != 0 ? systemReason(error) : juce::String("it changed while being read")));
    return data;
}

// Where the lines the tool prints go: stderr when the WAV itself goes to the
// pipe stdout is.
std::FILE* lines = stdout;

// The new file a render writes beside the one it replaces, removed if the
// render is interrupted (only while `pending` is set: the name is whole then).
char pendingFile[PATH_MAX + 32];
volatile std::sig_atomic_t pending = 0;

void removePendingAndEnd(int sig)
{
    if (pending != 0)
        ::unlink(pendingFile);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// Writes all of `size` bytes to `fd`: 0, or the errno of the write that failed.
int writeAll(int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : ENOSPC;
        data += n;
        size -= (size_t) n;
    }
    return 0;
}

// The WAV's bytes to a file or a stream, in large writes (a block may be one
// frame); the errno of the first write that failed is kept for the message.
class OutputBytes final : public juce::OutputStream
{
public:
    OutputBytes(int fd, bool seekable, int& error) : fd(fd), seekable(seekable), error(error) {}
    ~OutputBytes() override { flush(); }

    void flush() override
    {
        if (error == 0 && !held.empty())
        {
            error = writeAll(fd, held.data(), held.size());
            sent = true;
        }
        held.clear();
    }
    bool write(const void* data, size_t size) override
    {
        if (error != 0)
            return false;
        held.insert(held.end(), static_cast<const char*>(data), static_cast<const char*>(data) + size);
        position += (juce::int64) size;
        if (held.size() >= (1u << 16))
            flush();
        return error == 0;
    }
    juce::int64 getPosition() override { return position; }
    bool setPosition(juce::int64 to) override
    {
        if (to == position)
            return true;
        // A stream's header stays as first sent.
        if (!seekable)
            return false;
        flush();
        if (error != 0 || ::lseek(fd, (off_t) to, SEEK_SET) < 0)
            return false;
        position = to;
        return true;
    }
    // A stream's header, not yet sent, gives the RIFF and data sizes as the
    // largest value: they cannot be written once the length is known, and a
    // reader then takes the samples to the end of the stream.
    bool markSizesUnknown()
    {
        if (sent || held.size() < 12)
            return false;
        const auto unknown = [this](size_t at) { std::memset(held.data() + at, 0xff, 4); };
        unknown(4);
        for (size_t at = 12; at + 8 <= held.size();)
        {
            if (std::memcmp(held.data() + at, "data", 4) == 0)
            {
                unknown(at + 4);
                return true;
            }
            uint32_t size = 0;
            for (int i = 3; i >= 0; --i)
                size = size << 8 | (uint8_t) held[at + 4 + (size_t) i];
            at += 8 + (size_t) size + (size & 1);
        }
        return false;
    }

private:
    const int fd;
    const bool seekable;
    int& error;
    std::vector<char> held;
    juce::int64 position = 0;
    bool sent = false;
};

// Where --out leads: a new file beside the file it replaces (or makes), or a
// device or FIFO written in place.
struct Output
{
    int fd = -1;
    bool stream = false;
    std::string target, temp; // a file: where it goes (links followed), and its name meanwhile
    bool replacing = false;   // a regular file stood there
};

// The path a chain of links ends at, followed as the system does (a relative
// link from its own folder); `path` itself when it is no link.
std::string linkEnd(std::string path)
{
    for (int hops = 0; hops < 40; ++hops)
    {
        char to[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), to, sizeof to);
        if (n <= 0 || (size_t) n >= sizeof to)
            break;
        const auto slash = path.rfind('/');
        path = to[0] == '/' || slash == std::string::npos ? std::string(to, (size_t) n)
                                                          : path.substr(0, slash + 1) + std::string(to, (size_t) n);
    }
    return path;
}

std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Looks at what stands at the path before touching anything, and opens the
// way to it; what cannot be written ends the tool with one line.
Output openOutput(const std::string& path, const juce::String& given)
{
    const auto refuse = [&given](const juce::String& why)
    { fileError("cannot write the WAV file " + given + ": " + why); };
    struct stat at;
    bool exists = ::lstat(path.c_str(), &at) == 0;
    if (!exists && errno != ENOENT)
        refuse(systemReason(errno));
    const bool link = exists && S_ISLNK(at.st_mode);
    if (link && ::stat(path.c_str(), &at) != 0)
    {
        if (errno == ELOOP)
            refuse("it is a link that leads round in a loop");
        if (errno != ENOENT)
            refuse(systemReason(errno));
        exists = false;
    }
    const juce::String it = link ? "it leads to " : "it is ";
    Output out;
    if (exists && S_ISDIR(at.st_mode))
        refuse(it + "a folder");
    if (exists && S_ISSOCK(at.st_mode))
        refuse(it + "a socket, which cannot be opened as a file");
    if (exists && S_ISBLK(at.st_mode))
        refuse(it + "a block device (a disk or a partition), which is never written over");
    if (exists && (S_ISCHR(at.st_mode) || S_ISFIFO(at.st_mode)))
    {
        // In place, never made, cut or replaced; a FIFO waits here for its reader.
        out.fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (out.fd < 0)
            refuse(systemReason(errno));
        struct stat opened, standard;
        if (::fstat(out.fd, &opened) != 0 || !(S_ISCHR(opened.st_mode) || S_ISFIFO(opened.st_mode)))
            refuse("it changed while it was being opened");
        if (S_ISFIFO(opened.st_mode) && ::fstat(STDOUT_FILENO, &standard) == 0 && standard.st_dev == opened.st_dev
            && standard.st_ino == opened.st_ino)
            lines = stderr;
        out.stream = true;
        return out;
    }
    if (exists && !S_ISREG(at.st_mode))
        refuse(it + "not a file, a device or a pipe");
    // A file: the new one is written beside the file the links lead to and
    // renamed into place, so the links stay.
    out.target = link ? linkEnd(path) : path;
    out.replacing = exists;
    struct stat end;
    if (link && exists
        && (::stat(out.target.c_str(), &end) != 0 || end.st_dev != at.st_dev || end.st_ino != at.st_ino))
        refuse("it leads to a file that has no name to replace it by");
    const std::string folder = folderOf(out.target);
    struct stat place;
    if (::stat(folder.c_str(), &place) != 0 || !S_ISDIR(place.st_mode))
        refuse(link ? "it is a link to " + juce::String(out.target) + ", in a folder that is not there"
                    : "the folder " + juce::String(folder) + " is not there");
    if (exists && ::faccessat(AT_FDCWD, out.target.c_str(), W_OK, AT_EACCESS) != 0)
        refuse(errno == EACCES ? juce::String("the file is read-only") : systemReason(errno));
    for (const int sig : { SIGINT, SIGTERM, SIGHUP })
        if (std::signal(sig, removePendingAndEnd) == SIG_IGN)
            std::signal(sig, SIG_IGN); // as started (a job in the background, nohup)
    out.temp = (folder == "/" ? "" : folder) + "/.norva_render-XXXXXX";
    if (out.temp.size() >= sizeof pendingFile)
        refuse(systemReason(ENAMETOOLONG));
    out.fd = ::mkostemp(out.temp.data(), O_CLOEXEC);
    if (out.fd < 0)
        refuse("cannot make a new file in the folder " + juce::String(folder) + ": " + systemReason(errno));
    std::strcpy(pendingFile, out.temp.c_str());
    pending = 1;
    // The replaced file's owner (where allowed) and permissions; a new file the usual ones.
    if (exists && (at.st_uid != ::geteuid() || at.st_gid != ::getegid()) && ::fchown(out.fd, at.st_uid, at.st_gid) != 0)
    {
        // Refused to a user: the file becomes theirs, as a copy would.
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(out.fd, exists ? at.st_mode & 07777 : 0666 & ~mask);
    return out;
}

// The finished file put where it goes, by what stands there now: a regular
// file is replaced, a place left empty taken, anything else left alone.
// Empty, or why not.
juce::String placeOutput(const Output& out)
{
    for (int look = 0; look < 2; ++look)
    {
        struct stat at;
        if (::lstat(out.target.c_str(), &at) == 0)
        {
            if (!S_ISREG(at.st_mode))
                break;
            return ::rename(out.temp.c_str(), out.target.c_str()) == 0 ? juce::String() : systemReason(errno);
        }
        if (errno != ENOENT)
            return systemReason(errno);
        if (::renameat2(AT_FDCWD, out.temp.c_str(), AT_FDCWD, out.target.c_str(), RENAME_NOREPLACE) == 0)
            return {};
        // A file system without the flag: nothing stood there a moment ago.
        if (errno == EINVAL || errno == ENOSYS)
            return ::rename(out.temp.c_str(), out.target.c_str()) == 0 ? juce::String() : systemReason(errno);
        if (errno != EEXIST)
            return systemReason(errno);
    }
    return "what stands there changed during the render, and is left as it is";
}

// Ends the output: a stream closed, a file flushed and put in place (or
// removed when it is not whole). Empty, or why it failed.
juce::String finishOutput(const Output& out, int error)
{
    if (error == 0 && !out.stream && ::fsync(out.fd) != 0)
        error = errno;
    if (::close(out.fd) != 0 && error == 0)
        error = errno;
    if (out.stream)
        return error != 0 ? systemReason(error) : juce::String();
    pending = 0; // from here on removed only here, and only while it has its own name
    const juce::String why = error != 0 ? systemReason(error) : placeOutput(out);
    if (why.isNotEmpty())
        ::unlink(out.temp.c_str());
    else if (const int folder = ::open(folderOf(out.target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); folder >= 0)
    {
        ::fsync(folder); // the rename reaches the disk too
        ::close(folder);
    }
    return why;
}

// The whole text must be a finite number within lo..hi; `why` (if any) ends
// the message of a number above hi.
double parseNumber(const juce::String& text, const char* what, double lo, double hi, const char* why = nullptr)
{
    const std::string s = text.toStdString();
    char* end = nullptr;
    errno = 0;
    const double v = s.empty() ? 0.0 : std::strtod(s.c_str(), &end);
    const bool read = !s.empty() && end == s.c_str() + s.size();
    if (!read || errno == ERANGE || !(v >= lo && v <= hi))
    {
        // The reason said is the bound that was crossed: `why` is the upper one's.
        const char* reason = read && v < lo ? (lo == 0.0 ? ": it cannot be negative" : "")
                             : read && v > hi && why != nullptr ? why
                                                                : "";
        usage(juce::String(what) + " must be a number from " + juce::String::formatted("%.10g", lo) + " to "
              + juce::String::formatted("%.10g", hi) + ", not \"" + text + "\"" + reason);
    }
    return v;
}

int parseInteger(const juce::String& text, const char* what, int lo, int hi)
{
    const std::string s = text.toStdString();
    char* end = nullptr;
    errno = 0;
    const long v = s.empty() ? 0 : std::strtol(s.c_str(), &end, 10);
    if (s.empty() || end != s.c_str() + s.size() || errno == ERANGE || v < lo || v > hi)
        usage(juce::String(what) + " must be a whole number from " + juce::String(lo) + " to " + juce::String(hi)
              + ", not \"" + text + "\"");
    return (int) v;
}

// The fields of an argument such as a note, split at ':'; `form` names them.
juce::StringArray fields(const juce::String& text, int count, const char* form)
{
    juce::StringArray parts;
    parts.addTokens(text, ":", "");
    if (parts.size() != count)
        usage(juce::String(form) + ", not \"" + text + "\"");
    return parts;
}

Options parse(int argc, char** argv)
{
    const char* const tooLate = ": a render ends at one hour, and a later start would hardly be heard";
    Options o;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String a = argv[i];
        auto next = [&]() -> juce::String {
            if (i + 1 >= argc)
                usage("missing value after " + a);
            return juce::String::fromUTF8(argv[++i]);
        };
        if (a == "--help" || a == "-h")
        {
            std::fputs(kUsage, stdout);
            std::exit(0);
        }
        else if (a == "--out")
        {
            o.out = next();
            o.outPath = argv[i];
        }
        else if (a == "--rate")
            o.rate = parseInteger(next(), "--rate", 8000, 384000); // a device rate is whole hertz
        else if (a == "--block")
            o.block = parseInteger(next(), "--block", 1, 8192);
        else if (a == "--patch")
            o.patchPath = next();
        else if (a == "--bank-file")
            o.bankPath = next();
        else if (a == "--slot")
            o.slot = parseInteger(next(), "--slot", 0, SYNTH_BANK_SIZE - 1);
        else if (a == "--midi")
            o.midiPath = next();
        else if (a == "--tail")
            o.tailMs = parseNumber(next(), "--tail", 0.0, kMaxRenderMs);
        else if (a == "--preroll")
            o.prerollMs = parseNumber(next(), "--preroll", 0.0, kMaxPrerollMs);
        else if (a == "--raw")
            o.raw = true;
        else if (a == "--seed")
            o.seed = parseInteger(next(), "--seed", 0, 2147483647);
        else if (a == "--count-allocations")
            o.countAllocations = true;
        else if (a == "--mode")
        {
            const juce::String m = next();
            o.mode = m == "mono" ? 0 : m == "poly" ? 1 : m == "mpe" ? 2 : -2;
            if (o.mode < 0)
                usage("--mode must be mono, poly or mpe, not \"" + m + "\"");
        }
        else if (a == "--note")
        {
            const juce::StringArray parts = fields(next(), 4, "a note is START_MS:KEY:VELOCITY:LENGTH_MS");
            o.notes.push_back({ parseNumber(parts[0], "a note's start", 0.0, kLatestStartMs, tooLate),
                                parseInteger(parts[1], "a note's key", 0, 127),
                                parseInteger(parts[2], "a note's velocity", 1, 127),
                                parseNumber(parts[3], "a note's length", 0.0, kMaxRenderMs) });
        }
        else if (a == "--program")
        {
            const juce::StringArray parts = fields(next(), 2, "a program change is START_MS:PROGRAM");
            o.programs.push_back({ parseNumber(parts[0], "a program change's start", 0.0, kLatestStartMs, tooLate),
                                   parseInteger(parts[1], "a program change's program", 0, 127) });
        }
        else
            usage("unknown argument " + a);
    }
    if (o.out.isEmpty())
        usage("--out is required");
    if (o.midiPath.isEmpty() && o.notes.empty())
        usage("give --midi or at least one --note");
    if (o.midiPath.isNotEmpty() && !o.notes.empty())
        usage("give --midi or --note, not both");
    if (o.patchPath.isNotEmpty() && o.slot >= 0)
        usage("give --patch or --slot, not both");
    if (o.bankPath.isNotEmpty() && o.slot < 0)
        usage("--bank-file needs --slot");
    return o;
}

// Events in seconds from the start of the performance.
juce::MidiMessageSequence loadEvents(const Options& o)
{
    juce::MidiMessageSequence seq;
    if (o.midiPath.isNotEmpty())
    {
        const juce::MemoryBlock data = readInput(o.midiPath, "MIDI file");
        juce::MemoryInputStream in(data, false);
        // The file's notes as written: matching note-ons with note-offs
        // (false) would add a note-off ahead of a key's next note-on when the
        // file sends none (after All Notes Off, or overlapping notes), which
        // would end that new note at once.
        juce::MidiFile file;
        if (!file.readFrom(in, false))
            fileError(o.midiPath + " is not a Standard MIDI File");
        file.convertTimestampTicksToSeconds();
        for (int t = 0; t < file.getNumTracks(); ++t)
            seq.addSequence(*file.getTrack(t), 0.0);
    }
    // The notes in time order, at one instant the note-offs first, then the
    // program changes, then the note-ons, as a MIDI file reads and a host
    // sends them (the processor gives a zero-length note's off after its own
    // on), whatever the order of the arguments.
    std::vector<juce::MidiMessage> notes;
    for (const auto& n : o.notes)
    {
        notes.push_back(juce::MidiMessage::noteOn(1, n.key, (juce::uint8) n.velocity).withTimeStamp(n.startMs / 1000.0));
        notes.push_back(juce::MidiMessage::noteOff(1, n.key).withTimeStamp((n.startMs + n.lengthMs) / 1000.0));
    }
    for (const auto& c : o.programs)
        notes.push_back(juce::MidiMessage::programChange(1, c.program).withTimeStamp(c.startMs / 1000.0));
    const auto rank = [](const juce::MidiMessage& m) { return m.isNoteOff() ? 0 : m.isProgramChange() ? 1 : 2; };
    std::stable_sort(notes.begin(), notes.end(), [&rank](const juce::MidiMessage& a, const juce::MidiMessage& b) {
        if (a.getTimeStamp() != b.getTimeStamp())
            return a.getTimeStamp() < b.getTimeStamp();
        return rank(a) < rank(b);
    });
    if (seq.getNumEvents() == 0)
    {
        for (const auto& m : notes)
            seq.addEvent(m);
        seq.sort();
        return seq;
    }
    // Beside a MIDI file (only program changes then): each ahead of the file's
    // note-ons of its instant, the file's own events in their order.
    std::vector<juce::MidiMessage> merged;
    size_t next = 0;
    for (int i = 0; i < seq.getNumEvents(); ++i)
    {
        const auto& m = seq.getEventPointer(i)->message;
        while (next < notes.size()
               && (notes[next].getTimeStamp() < m.getTimeStamp()
                   || (notes[next].getTimeStamp() == m.getTimeStamp() && m.isNoteOn())))
            merged.push_back(notes[next++]);
        merged.push_back(m);
    }
    merged.insert(merged.end(), notes.begin() + (std::ptrdiff_t) next, notes.end());
    juce::MidiMessageSequence ordered;
    for (const auto& m : merged)
        ordered.addEvent(m); // after those of its instant already there: the order above
    return ordered;
}

int countNoteOns(const juce::MidiMessageSequence& events)
{
    int n = 0;
    for (int i = 0; i < events.getNumEvents(); ++i)
        n += events.getEventPointer(i)->message.isNoteOn() ? 1 : 0;
    return n;
}

// A time in ms as given: whole, or with its first decimal.
juce::String milliseconds(double ms)
{
    // Rounded to the tenth first: 0.7 s read back from a MIDI time stamp is 700.0000000000001 ms.
    const double tenths = std::round(ms * 10.0);
    return std::fmod(tenths, 10.0) == 0.0 ? juce::String((juce::int64) (tenths / 10.0)) : juce::String(tenths / 10.0, 1);
}

// A bank slot as the window numbers it.
juce::String slotName(const Options& o, uint64_t index)
{
    return "slot " + juce::String((juce::uint64) index + 1)
           + (o.bankPath.isNotEmpty() ? " of the bank file " + o.bankPath : juce::String(" of the factory bank"));
}

// The patch the processor holds, as the render goes: what sounds.
struct Heard
{
    uint64_t index = 0;
    metapatch_patch_t patch;
};

Heard heard(NorvaProcessor& p)
{
    Heard h;
    p.documentLock.lock();
    h.index = p.document.bankIndex;
    h.patch = p.document.currentPatch;
    p.documentLock.unlock();
    return h;
}

bool sameSound(const Heard& a, const Heard& b)
{
    return std::memcmp(&a.patch, &b.patch, sizeof(metapatch_patch_t)) == 0;
}

// A program change given to the processor: when, which, and its index among the events.
struct SentChange
{
    double ms;
    int program;
    int event;
};

// The program change that loaded `h` (the latest sent for its slot); null
// for none (a patch the start gave, or one no program change names).
const SentChange* loadedBy(const std::vector<SentChange>& sent, const Heard& h)
{
    for (auto it = sent.rbegin(); it != sent.rend(); ++it)
        if ((uint64_t) it->program == h.index)
            return &*it;
    return nullptr;
}

// The first line printed: what is played. `start` for the patch the render
// starts with (the slot or the file); otherwise the program change that
// loaded it.
juce::String describePatch(const Options& o, NorvaProcessor& p, int polyMode, const SentChange* change)
{
    juce::String where;
    if (change != nullptr)
        where = slotName(o, (uint64_t) change->program) + " (program change " + juce::String(change->program) + " at "
                + milliseconds(change->ms) + " ms)";
    else if (o.patchPath.isNotEmpty())
        where = "the patch file " + o.patchPath;
    else
    {
        p.documentLock.lock();
        const auto index = p.document.bankIndex;
        p.documentLock.unlock();
        where = slotName(o, index) + " (--slot " + juce::String((juce::uint64) index) + ")";
    }
    const char* mode = polyMode == 0 ? "mono" : polyMode == 1 ? "poly" : "mpe";
    return "playing " + where + ": \"" + p.getCurrentPatchName() + "\", " + mode + " mode";
}

// Whether every message given to the processor has reached its engine: none
// waits in the MIDI timeline (behind a program change's fade, say) and no
// patch change is on its way.
bool engineCaughtUp(const NorvaProcessor& p)
{
    return p.midiTimeline.idle();
}
} // namespace

int main(int argc, char** argv)
{
    const Options o = parse(argc, argv);
    if (o.seed >= 0)
    {
        // Before the processor draws anything: the table as start-up fills it, from this seed.
        synth_random_generator_set_state((uint64_t) o.seed);
        synth_random_table_init();
    }
    juce::ScopedJuceInitialiser_GUI juce;
    auto processor = std::make_unique<NorvaProcessor>();
    NorvaProcessor& p = *processor;

    if (o.bankPath.isNotEmpty())
    {
        const juce::MemoryBlock data = readInput(o.bankPath, "bank file");
        auto bank = std::make_unique<metapatch_patch_t[]>(SYNTH_BANK_SIZE);
        for (int i = 0; i < SYNTH_BANK_SIZE; ++i)
            bank[i] = p.document.bank[i];
        if (metapatch_read_bank(bank.get(), static_cast<const uint8_t*>(data.getData()), data.getSize()) <= 0)
            fileError(o.bankPath + " is not a bank file");
        p.documentLock.lock();
        for (int i = 0; i < SYNTH_BANK_SIZE; ++i)
            p.document.bank[i] = bank[i];
        p.documentLock.unlock();
    }
    if (o.slot >= 0)
        p.loadPatch((uint64_t) o.slot);
    if (o.patchPath.isNotEmpty())
    {
        const juce::MemoryBlock data = readInput(o.patchPath, "patch file");
        metapatch_patch_t patch;
        if (!metapatch_read_patch_file(static_cast<const uint8_t*>(data.getData()), data.getSize(), patch))
            fileError(o.patchPath + " is not a patch file");
        p.replacePatch(patch);
    }
    p.documentLock.lock();
    if (o.mode >= 0)
        p.document.polyMode = (uint8_t) o.mode;
    const int polyMode = p.document.polyMode;
    p.documentLock.unlock();

    // Frame counts in doubles first: a MIDI file may place events anywhere.
    const juce::MidiMessageSequence events = loadEvents(o);
    // Every input read: now the output, before the first line (which it may send to stderr).
    const Output out = openOutput(o.outPath, o.out);
    int outputError = 0;
    auto bytes = std::make_unique<OutputBytes>(out.fd, !out.stream, outputError);
    OutputBytes& sink = *bytes;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(bytes.get(), o.rate, 2, 32, {}, 0));
    if (writer != nullptr)
        bytes.release(); // the writer owns it now
    if (writer == nullptr || (out.stream && !sink.markSizesUnknown()))
    {
        finishOutput(out, EINVAL);
        fileError("cannot write the WAV file " + o.out);
    }
    // What is played is what the first note plays (without a note, what
    // time 0 holds): a program change sent by then may replace the patch the
    // render starts with. The first line waits until the processor has taken
    // every event up to then; later changes of the sound get a line each.
    int firstHeard = -1; // the last event the first line waits for
    bool changeBeforeIt = false;
    for (int i = 0; i < events.getNumEvents(); ++i)
    {
        const auto& m = events.getEventPointer(i)->message;
        if (m.isNoteOn())
        {
            firstHeard = i;
            break;
        }
        if (m.getTimeStamp() <= 0.0)
            firstHeard = i;
    }
    for (int i = 0; i <= firstHeard; ++i)
        changeBeforeIt = changeBeforeIt || events.getEventPointer(i)->message.isProgramChange();
    bool firstLinePrinted = false;
    const auto printFirstLine = [&](const SentChange* change) {
        std::fprintf(lines, "%s\n", describePatch(o, p, polyMode, change).toRawUTF8());
        std::fflush(lines);
        if (o.midiPath.isNotEmpty() && countNoteOns(events) == 0)
            std::fprintf(stderr, "norva_render: warning: the MIDI file %s holds no notes; the output is silence\n",
                         o.midiPath.toRawUTF8());
        firstLinePrinted = true;
    };
    if (!changeBeforeIt)
        printFirstLine(nullptr);
    const double lastEventMs = events.getNumEvents() > 0 ? events.getEndTime() * 1000.0 : 0.0;
    // Frames before time 0, not written: the start-up mute and fade-in, then the pre-roll.
    const int64_t preroll = (int64_t) std::llround((NorvaProcessor::startupMs + o.prerollMs) * o.rate / 1000.0);
    const auto framesOf = [&o](double ms) { return (int64_t) std::llround(ms * o.rate / 1000.0); };
    // An event's frame: the nearest to its time, but within its own
    // millisecond of the processor's clock (device frames since the prepare),
    // which the nearest frame can miss at a rate that is no whole number of
    // frames a millisecond: events of one millisecond stay one instant (a
    // zero-length note's off sorted ahead of its note-on ends that note).
    const double msAtZero = NorvaProcessor::startupMs + o.prerollMs;
    const auto msOfFrame = [&o](int64_t frame) { return std::floor((double) frame * 1000.0 / (double) (float) o.rate); };
    const auto firstFrameOfMs = [&o, &msOfFrame](double ms) {
        int64_t f = (int64_t) std::ceil(ms * o.rate / 1000.0);
        while (f > 0 && msOfFrame(f - 1) >= ms)
            --f;
        while (msOfFrame(f) < ms)
            ++f;
        return f;
    };
    const auto eventFrame = [&](double seconds) {
        const int64_t nearest = preroll + (int64_t) std::llround(seconds * o.rate);
        const double own = std::floor(msAtZero + seconds * 1000.0 + 1e-6);
        if (msOfFrame(nearest) < own)
            return firstFrameOfMs(own);
        if (msOfFrame(nearest) > own)
            return firstFrameOfMs(own + 1.0) - 1;
        return nearest;
    };
    // The tail counts from the last event's time, or, when the engine got it
    // later (it waited for a program change's fade), from then: the end is
    // known once the processor has caught up.
    const int64_t tailFrames = framesOf(o.tailMs);
    const int64_t endOnTime = preroll + framesOf(lastEventMs + o.tailMs);
    const int64_t hourEnd = preroll + framesOf(kMaxRenderMs);
    int64_t end = -1;

    p.outputStage = o.raw ? NorvaProcessor::OutputStage::never : NorvaProcessor::OutputStage::always;
    p.setRateAndBufferSizeDetails(o.rate, o.block);
    p.prepareToPlay(o.rate, o.block);
    juce::AudioBuffer<float> buffer(2, o.block);
    juce::MidiBuffer midi;
    midi.ensureSize(65536);

    bool countingWorks = false;
    if (o.countAllocations)
    {
        // The counter must see a plain allocation, or its zero means nothing.
        countingWorks = norva::tools::heap_calls_counted();
    }

    int next = 0;
    std::vector<SentChange> sent;
    Heard last = heard(p);
    bool startReplaced = false, watch = false;
    size_t allocations = 0;
    float peak = 0.0f;
    bool written = true;
    int64_t start = 0;
    bool waited = false; // the engine got the last event after the block it was given in
    while (written)
    {
        // Until the end is known it is at least the end on time.
        const int64_t stop = std::min(end >= 0 ? end : start < endOnTime ? endOnTime : start + o.block, hourEnd);
        if (start >= stop)
            break;
        const int n = (int) std::min<int64_t>(o.block, stop - start);
        buffer.setSize(2, n, false, false, true);
        buffer.clear();
        midi.clear();
        while (next < events.getNumEvents())
        {
            const auto& m = events.getEventPointer(next)->message;
            const int64_t at = eventFrame(m.getTimeStamp());
            if (at >= start + n)
                break;
            if (!m.isMetaEvent())
                midi.addEvent(m, (int) std::max<int64_t>(0, at - start));
            if (m.isProgramChange())
            {
                sent.push_back({ m.getTimeStamp() * 1000.0, m.getProgramChangeNumber(), next });
                watch = true;
            }
            ++next;
        }
        if (o.countAllocations)
            norva::tools::heap_calls_begin();
        p.processBlock(buffer, midi);
        if (o.countAllocations)
            allocations += norva::tools::heap_calls_end();

        // A program change taken in this block (or one held until now) that
        // changed the sound.
        if (end < 0 && next >= events.getNumEvents())
        {
            if (engineCaughtUp(p))
                end = waited ? std::max(endOnTime, start + n + tailFrames) : endOnTime;
            waited = end < 0;
        }
        if (watch)
        {
            watch = !engineCaughtUp(p);
            const Heard now = heard(p);
            const bool changed = !sameSound(now, last);
            last = now;
            if (changed && !firstLinePrinted)
                startReplaced = true;
            else if (changed)
            {
                const SentChange* by = loadedBy(sent, now);
                std::fprintf(lines, "%s: %s: \"%s\"\n",
                            by != nullptr ? ("program change " + juce::String(by->program) + " at "
                                             + milliseconds(by->ms) + " ms").toRawUTF8()
                                          : "a program change",
                            slotName(o, now.index).toRawUTF8(), p.getCurrentPatchName().toRawUTF8());
            }
        }
        // Every event up to the first note has reached the processor's interpreter.
        if (!firstLinePrinted && next > firstHeard && engineCaughtUp(p))
            printFirstLine(startReplaced ? loadedBy(sent, last) : nullptr);

        // Only the frames past the pre-roll are written.
        const int skip = (int) std::clamp<int64_t>(preroll - start, 0, n);
        if (skip < n)
        {
            const float* channels[2] = { buffer.getReadPointer(0, skip), buffer.getReadPointer(1, skip) };
            peak = std::max(peak, buffer.getMagnitude(skip, n - skip));
            written = writer->writeFromFloatArrays(channels, 2, n - skip);
        }
        start += n;
    }
    if (!firstLinePrinted)
        printFirstLine(startReplaced ? loadedBy(sent, last) : nullptr);
    p.releaseResources();
    writer = nullptr; // finishes a file's header
    if (const juce::String why = finishOutput(out, (written || outputError != 0) ? outputError : EIO); why.isNotEmpty())
    {
        std::fprintf(stderr, "norva_render: cannot write the WAV file %s: %s%s\n", o.out.toRawUTF8(), why.toRawUTF8(),
                     out.replacing ? "; the file there is kept as it was" : "");
        return 1;
    }

    const int64_t frames = std::max<int64_t>(start - preroll, 0);
    if (end < 0 || end > hourEnd)
        std::fprintf(lines, "the performance is longer than one hour: cut at %.0f s\n", kMaxRenderMs / 1000.0);
    std::fprintf(lines, "rendered %lld frames at %.0f Hz, block %d, %llu engine blocks, peak %.6f\n",
                 (long long) frames, o.rate, o.block, (unsigned long long) p.engineBlocksRun, peak);
    if (o.countAllocations)
    {
        if (!countingWorks)
        {
            std::fprintf(lines, "heap calls inside processBlock: not counted in this build\n");
            return 0;
        }
        std::fprintf(lines, "heap calls inside processBlock: %zu\n", allocations);
        if (allocations != 0)
            return 1;
    }
    return 0;
}
