#!/usr/bin/env python3
"""Another local user against the single-instance guard's sockets.

  guard_stranger.py names UID SETTINGS   the abstract names a copy of user UID
                                         could use for SETTINGS: the guard's
                                         (its folder's first, then its path's)
                                         and the ones earlier versions used
  guard_stranger.py flood NAME...        connects to each name and closes, over
                                         and over, until SIGTERM; prints
                                         "flooding" after the first round and
                                         at the end how many connections were made
  guard_stranger.py squat NAME...        binds and listens on every name it can,
                                         prints how many, and holds them until
                                         SIGTERM
"""
import os
import signal
import socket
import sys


def fnv1a(text):
    h = 0xcbf29ce484222325
    for b in text.encode():
        h = ((h ^ b) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return h


def series(base):
    return [base] + [base + "." + str(i) for i in range(1, 8)]


def names(uid, settings):
    path = os.path.realpath(settings)
    folder, name = os.path.split(path)
    st = os.stat(folder)
    current = series("norva-v.%d.%x.%x.%x" % (uid, st.st_dev, st.st_ino, fnv1a(name)))
    by_path = series("norva-v.%d.p%x" % (uid, fnv1a(path)))
    earlier = series("norva-v.%d.%016x" % (uid, fnv1a(path)))
    return current + by_path + earlier


stop = False


def on_term(*_):
    global stop
    stop = True


def main():
    mode, args = sys.argv[1], sys.argv[2:]
    if mode == "names":
        print("\n".join(names(int(args[0]), args[1])))
        return 0
    signal.signal(signal.SIGTERM, on_term)
    if mode == "flood":
        count, rounds = 0, 0
        while not stop:
            for name in args:
                s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                try:
                    s.connect("\0" + name)
                    count += 1
                except OSError:
                    pass
                s.close()
            rounds += 1
            if rounds == 1:
                print("flooding", flush=True)
        print("connections %d" % count, flush=True)
        return 0
    if mode == "squat":
        held = []
        for name in args:
            s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            try:
                s.bind("\0" + name)
                s.listen(1)
                held.append(s)
            except OSError:
                s.close()
        print("held %d of %d" % (len(held), len(args)), flush=True)
        while not stop:
            signal.pause()
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
