#!/usr/bin/env python3
"""Checks what norva_render --out does with each kind of path, through the
renderer's own output: a regular file (or nothing) gets the new WAV once it is
whole, a link's target is written and the link kept, a character device or a
FIFO is written in place as a stream (its header's sizes 0xFFFFFFFF), and a
folder, a socket or a link that leads nowhere is refused with one line naming
the path and why, status 1. Nothing that stood there is ever deleted or
replaced by anything but the new file.

  check_render_out.py NORVA_RENDER WORK_DIR [devices]

With "devices" it checks device nodes of its own instead (made with mknod),
and ends with status 77 (a skip) where they cannot be made or opened.
"""
import os
import resource
import shutil
import signal
import socket
import stat
import struct
import subprocess
import sys
import threading
import time

render, work = sys.argv[1], os.path.abspath(sys.argv[2])
devices = len(sys.argv) > 3 and sys.argv[3] == "devices"
SKIP = 77
base = os.path.join(work, "out_paths_devices" if devices else "out_paths")
shutil.rmtree(base, ignore_errors=True)
os.makedirs(base)
os.umask(0o022)
failures = []

# One short note with a seed: every render here is the same, bit for bit.
ARGS = ["--seed", "1", "--slot", "0", "--note", "0:69:100:60", "--tail", "40"]
UNKNOWN = 0xFFFFFFFF


def run(out, **kwargs):
    kwargs.setdefault("capture_output", True)
    return subprocess.run([render, "--out", out] + ARGS, timeout=120, **kwargs)


def wav_data(data, streamed):
    """The samples of a 32-bit float stereo WAV; its sizes are the file's own, or
    both 0xFFFFFFFF when it was streamed. Raises ValueError on anything else."""
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError("not a WAV: begins %r" % data[:12])
    riff = struct.unpack("<I", data[4:8])[0]
    if riff != (UNKNOWN if streamed else len(data) - 8):
        raise ValueError("RIFF size %#x for %d bytes" % (riff, len(data)))
    pos = 12
    while pos + 8 <= len(data):
        tag, size = data[pos : pos + 4], struct.unpack("<I", data[pos + 4 : pos + 8])[0]
        if tag == b"fmt ":
            fmt = struct.unpack("<HHIIHH", data[pos + 8 : pos + 24])
            if fmt[1] != 2 or fmt[5] != 32:
                raise ValueError("not 32-bit stereo: %r" % (fmt,))
        if tag == b"data":
            samples = data[pos + 8 :]
            if size != (UNKNOWN if streamed else len(samples)):
                raise ValueError("data size %#x for %d bytes" % (size, len(samples)))
            return samples
        pos += 8 + size + (size & 1)
    raise ValueError("no data chunk")


reference_file = os.path.join(base, "reference.wav")
r = run(reference_file)
with open(reference_file, "rb") as f:
    reference = wav_data(f.read(), False)
if r.returncode != 0 or not any(reference):
    print("the reference render failed or is silent: exit %d %r" % (r.returncode, r.stderr[:300]))
    sys.exit(1)


def identity(path):
    """What stands at a path, without following a link: its kind, inode and device number."""
    st = os.lstat(path)
    return (stat.S_IFMT(st.st_mode), st.st_ino, st.st_rdev)


def leftovers():
    found = []
    for folder, _, names in os.walk(base):
        found += [os.path.join(folder, n) for n in names if n.startswith(".norva_render-")]
    return found


def check_written(name, path, r, mode=None):
    """The render ended well and `path` (through any link) holds its WAV."""
    if r.returncode != 0:
        failures.append("%s: exit %d, stderr %r" % (name, r.returncode, r.stderr[:300]))
        return
    if not stat.S_ISREG(os.stat(path).st_mode):
        failures.append("%s: %s is not a regular file after the render" % (name, path))
        return
    with open(path, "rb") as f:
        try:
            if wav_data(f.read(), False) != reference:
                failures.append("%s: the samples differ from the same render to a new file" % name)
        except ValueError as e:
            failures.append("%s: %s" % (name, e))
    if mode is not None and stat.S_IMODE(os.stat(path).st_mode) != mode:
        failures.append("%s: mode %o, want %o" % (name, stat.S_IMODE(os.stat(path).st_mode), mode))


def check_refused(name, path, r, words):
    """Status 1 and one line on stderr naming the path and saying why."""
    err = r.stderr.decode(errors="replace") if isinstance(r.stderr, bytes) else r.stderr
    line = "norva_render: cannot write the WAV file %s: " % path
    if r.returncode != 1 or err.count("\n") != 1 or not err.startswith(line) or words not in err:
        failures.append("%s: exit %d, stderr %r (want status 1 and one line %r... %r)"
                        % (name, r.returncode, err[:300], line, words))


def check_stays(name, path, before):
    if not os.path.lexists(path) or identity(path) != before:
        failures.append("%s: what stood at %s was deleted or replaced" % (name, path))


def place(name):
    folder = os.path.join(base, name.replace(" ", "_").replace("/", "_"))
    os.makedirs(folder)
    return folder


def old_file(path, mode):
    with open(path, "wb") as f:
        f.write(b"the user's earlier file\n")
    os.chmod(path, mode)


def stream_from_fifo(name, fifo):
    """A reader opens the FIFO first; the renderer writes into it."""
    got = {}

    def read():
        with open(fifo, "rb") as f:
            got["data"] = f.read()

    reader = threading.Thread(target=read, daemon=True)
    reader.start()
    r = run(fifo)
    # A reader still waiting for a writer (the FIFO refused or replaced) gets one that writes nothing.
    try:
        os.close(os.open(fifo, os.O_WRONLY | os.O_NONBLOCK))
    except OSError:
        pass
    reader.join(120)  # a failsafe only: the reader ends when its writer closes
    return r, got.get("data", b"")


def check_stream(name, data):
    try:
        if wav_data(data, True) != reference:
            failures.append("%s: the streamed samples differ from the same render to a file" % name)
    except ValueError as e:
        failures.append("%s: the stream is not a WAV stream: %s" % (name, e))


def limited_file_size():
    # A write past 16 KB fails (EFBIG) instead of ending the process.
    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    resource.setrlimit(resource.RLIMIT_FSIZE, (16384, 16384))


def main_cases():
    # Nothing there: a new file with the usual permissions.
    d = place("nothing")
    check_written("nothing", os.path.join(d, "new.wav"), run(os.path.join(d, "new.wav")), 0o644)

    # A name that is not UTF-8 text (a Latin-1 byte) is written under that very name.
    d = os.fsencode(place("latin1 name"))
    r = run(os.path.join(d, b"lat\xe9.wav"))
    if r.returncode != 0 or os.listdir(d) != [b"lat\xe9.wav"]:
        failures.append("a Latin-1 name: exit %d, the folder holds %r" % (r.returncode, os.listdir(d)))

    # A regular file: replaced by the new one, its permissions kept.
    d = place("regular file")
    path = os.path.join(d, "old.wav")
    old_file(path, 0o640)
    check_written("a regular file", path, run(path), 0o640)

    # A read-only file is not written over, but by root (as the shell's > would).
    d = place("read-only file")
    path = os.path.join(d, "old.wav")
    old_file(path, 0o444)
    r = run(path)
    if os.geteuid() == 0:
        check_written("a read-only file, as root", path, r, 0o444)
    else:
        check_refused("a read-only file", path, r, "read-only")
        with open(path, "rb") as f:
            if f.read() != b"the user's earlier file\n":
                failures.append("a read-only file: changed")

    # A render that fails part way (a file size limit) leaves the earlier file as it was, and nothing beside it.
    d = place("regular file failed")
    path = os.path.join(d, "old.wav")
    old_file(path, 0o640)
    before = identity(path)
    r = run(path, preexec_fn=limited_file_size)
    check_refused("a failed render over a regular file", path, r, "file too large; the file there is kept as it was")
    check_stays("a failed render over a regular file", path, before)
    with open(path, "rb") as f:
        if f.read() != b"the user's earlier file\n":
            failures.append("a failed render over a regular file: the earlier file was changed")
    # Ended by a signal (Ctrl+C, kill) once its new file is there: the same.
    for sig in (signal.SIGINT, signal.SIGTERM):
        d = place("regular file ended by %s" % sig.name)
        path = os.path.join(d, "old.wav")
        old_file(path, 0o640)
        before = identity(path)
        long_render = subprocess.Popen([render, "--out", path, "--seed", "1", "--note", "0:60:100:3000000"],
                                       stdout=subprocess.DEVNULL, preexec_fn=lambda: signal.signal(sig, signal.SIG_DFL))
        failsafe = time.monotonic() + 120
        while len(os.listdir(d)) < 2 and long_render.poll() is None and time.monotonic() < failsafe:
            time.sleep(0.01)  # until its new file is made (the render lasts minutes)
        long_render.send_signal(sig)
        status = long_render.wait(120)
        check_stays("a render ended by %s" % sig.name, path, before)
        if status != -sig or os.listdir(d) != ["old.wav"]:
            failures.append("a render ended by %s: status %d, the folder holds %r" % (sig.name, status, os.listdir(d)))
    d = place("nothing failed")
    path = os.path.join(d, "new.wav")
    r = run(path, preexec_fn=limited_file_size)
    check_refused("a failed render to a new file", path, r, "file too large")
    if os.listdir(d):
        failures.append("a failed render to a new file left %r" % os.listdir(d))

    # A link: its target written, the link kept, in a folder of its own (relative links, two of them).
    d = place("links")
    os.makedirs(os.path.join(d, "a"))
    os.makedirs(os.path.join(d, "b"))
    target = os.path.join(d, "b", "song.wav")
    old_file(target, 0o600)
    os.symlink("../b/song.wav", os.path.join(d, "a", "first"))
    os.symlink("a/first", os.path.join(d, "second"))
    for name, link in (("a link to a file", os.path.join(d, "a", "first")),
                       ("a link to a link to a file", os.path.join(d, "second"))):
        before = identity(link)
        check_written(name, link, run(link), 0o600)
        check_stays(name, link, before)
        if os.path.islink(link) and os.readlink(link) not in ("../b/song.wav", "a/first"):
            failures.append("%s: the link now leads to %r" % (name, os.readlink(link)))
    if sorted(os.listdir(os.path.join(d, "b"))) != ["song.wav"]:
        failures.append("links: the target's folder holds %r" % os.listdir(os.path.join(d, "b")))

    # A link to no file: the file made at its end where that folder is there, refused where it is not.
    d = place("dangling link")
    link = os.path.join(d, "link")
    os.symlink("made.wav", link)
    before = identity(link)
    check_written("a link to no file", link, run(link), 0o644)
    check_stays("a link to no file", link, before)
    link = os.path.join(d, "nowhere")
    os.symlink("missing/made.wav", link)
    before = identity(link)
    check_refused("a link into a missing folder", link, run(link), "in a folder that is not there")
    check_stays("a link into a missing folder", link, before)
    if os.path.exists(os.path.join(d, "missing")):
        failures.append("a link into a missing folder: the folder was made")
    link = os.path.join(d, "loop")
    os.symlink("loop", link)
    before = identity(link)
    check_refused("a link in a loop", link, run(link), "loop")
    check_stays("a link in a loop", link, before)

    # A folder, a link to one and a socket are refused and stay as they were.
    d = place("refused")
    folder = os.path.join(d, "folder")
    os.makedirs(folder)
    old_file(os.path.join(folder, "inside"), 0o644)
    os.symlink("folder", os.path.join(d, "to_folder"))
    sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    cwd = os.getcwd()
    os.chdir(d)  # a socket's name is short; the folder's path may not be
    sock.bind("socket")
    os.chdir(cwd)
    for name, path, words in (("a folder", folder, "it is a folder"),
                              ("a link to a folder", os.path.join(d, "to_folder"), "it leads to a folder"),
                              ("a socket", os.path.join(d, "socket"), "it is a socket")):
        before = identity(path)
        check_refused(name, path, run(path), words)
        check_stays(name, path, before)
    sock.close()
    if os.listdir(folder) != ["inside"]:
        failures.append("a folder: it now holds %r" % os.listdir(folder))

    # /dev/null stays the device (a render by root must not replace it); /dev/full says it is full.
    before = identity("/dev/null")
    r = run("/dev/null")
    if r.returncode != 0:
        failures.append("/dev/null: exit %d, stderr %r" % (r.returncode, r.stderr[:300]))
    if identity("/dev/null") != before:
        failures.append("/dev/null was replaced")
        if os.geteuid() == 0 and not stat.S_ISCHR(os.lstat("/dev/null").st_mode):
            os.unlink("/dev/null")  # the regular file the render made there
            os.mknod("/dev/null", 0o666 | stat.S_IFCHR, before[2])
            os.chmod("/dev/null", 0o666)
    if os.path.exists("/dev/full"):
        before = identity("/dev/full")
        check_refused("/dev/full", "/dev/full", run("/dev/full"), "no space left on device")
        check_stays("/dev/full", "/dev/full", before)

    # A FIFO with a reader: the reader gets the WAV stream, and the FIFO stays.
    d = place("fifo")
    fifo = os.path.join(d, "fifo")
    os.mkfifo(fifo)
    before = identity(fifo)
    r, data = stream_from_fifo("a FIFO", fifo)
    if r.returncode != 0:
        failures.append("a FIFO: exit %d, stderr %r" % (r.returncode, r.stderr[:300]))
    check_stream("a FIFO", data)
    check_stays("a FIFO", fifo, before)

    # /dev/stdout as a pipe: the WAV stream on it, the lines on stderr.
    r = run("/dev/stdout")
    err = r.stderr.decode(errors="replace")
    if r.returncode != 0 or not err.startswith("playing slot 1") or "\nrendered " not in err:
        failures.append("/dev/stdout as a pipe: exit %d, stderr %r" % (r.returncode, err[:300]))
    check_stream("/dev/stdout as a pipe", r.stdout)

    # /dev/stdout as a file (the shell's > out.wav): that file gets the WAV, whole.
    d = place("stdout file")
    path = os.path.join(d, "out.wav")
    with open(path, "wb") as f:
        r = run("/dev/stdout", stdout=f, stderr=subprocess.PIPE, capture_output=False)
    check_written("/dev/stdout as a file", path, r)
    if os.listdir(d) != ["out.wav"]:
        failures.append("/dev/stdout as a file: the folder holds %r" % os.listdir(d))


def device_cases():
    d = place("devices")
    null = os.path.join(d, "null")
    disk = os.path.join(d, "disk")
    try:
        os.mknod(null, 0o666 | stat.S_IFCHR, os.makedev(1, 3))
        os.mknod(disk, 0o666 | stat.S_IFBLK, os.makedev(0, 0))
    except OSError as e:
        print("SKIP: device nodes cannot be made here: %s" % e)
        sys.exit(SKIP)
    try:
        os.close(os.open(null, os.O_WRONLY))
    except OSError as e:
        print("SKIP: a device node made here cannot be opened (a nodev mount?): %s" % e)
        sys.exit(SKIP)
    before = identity(null)
    r = run(null)
    if r.returncode != 0:
        failures.append("a character device: exit %d, stderr %r" % (r.returncode, r.stderr[:300]))
    check_stays("a character device", null, before)
    before = identity(disk)
    check_refused("a block device", disk, run(disk), "block device")
    check_stays("a block device", disk, before)


device_cases() if devices else main_cases()
left = leftovers()
if left:
    failures.append("new files left beside their place: %r" % left)
if failures:
    print("\n".join(failures))
    sys.exit(1)
print("render output path checks passed")
