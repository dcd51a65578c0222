#!/usr/bin/env python3
"""Another program writing a settings file as a sync tool does: a new file
beside it, flushed, then renamed over it.

  settings_writer.py FILE RECORD SEED SECONDS

Wakes at random intervals of 0.2-0.8 s (from SEED) for SECONDS. Each time
its own last file no longer stands at FILE (the program saved there since),
it writes another: FILE's bytes as first found with a value of its own, so
that each file it writes differs from every other. A copy of each goes into
the folder RECORD as N.bin (written before the rename), so that a check can
find every one of them afterwards, in place or kept aside. It never writes
over its own file: each of its files that is gone was taken by someone else.
Prints the number of files written.
"""
import os
import random
import sys
import time


def main():
    path, record, seed, seconds = sys.argv[1], sys.argv[2], int(sys.argv[3]), float(sys.argv[4])
    rng = random.Random(seed)
    with open(path, "rb") as f:
        original = f.read()
    head, sep, tail = original.rpartition(b"</PROPERTIES>")
    if not sep:
        sys.exit("no </PROPERTIES> in " + path)
    folder = os.path.dirname(path)
    end = time.monotonic() + seconds
    written = 0
    last = None  # (device, inode) of its own file last put in place
    while time.monotonic() < end:
        time.sleep(rng.uniform(0.2, 0.8))
        try:
            info = os.stat(path)
            if last == (info.st_dev, info.st_ino):
                continue
        except FileNotFoundError:
            pass
        written += 1
        data = head + b'  <VALUE name="writtenByAnotherProgram" val="%d"/>\n' % written + sep + tail
        with open(os.path.join(record, "%d.bin" % written), "wb") as f:
            f.write(data)
        temp = os.path.join(folder, ".sync-%d.tmp" % written)
        fd = os.open(temp, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644)
        try:
            view = memoryview(data)
            while view:
                view = view[os.write(fd, view):]
            os.fsync(fd)
            info = os.fstat(fd)
        finally:
            os.close(fd)
        os.rename(temp, path)
        last = (info.st_dev, info.st_ino)
    print(written)


if __name__ == "__main__":
    main()
