#!/usr/bin/env python3
"""What follows pass 3 of one `tarnix --trace` run, seen by inotify.

Runs the tarnix command given after `--` in the working folder WORK and
prints one line "docs=S exit=S wall=S": the seconds from the creation of
the term weight file's temporary (OUT.tmp.*, made when pass 3 has ended)
to the rename that makes INDEX/docs the new index, and to the process's
exit, and the whole run's wall time. inotify costs the run nothing (no
ptrace, which would slow its 29,000 opens several times over).

Usage: after_pass3.py WORK OUT INDEX -- tarnix ARGS...
"""
import ctypes
import os
import select
import struct
import subprocess
import sys
import time

IN_CREATE = 0x100
IN_MOVED_TO = 0x80
EVENT = struct.Struct("iIII")


def watch(libc, fd, folder, mask):
    wd = libc.inotify_add_watch(fd, os.fsencode(folder), mask)
    if wd < 0:
        sys.exit("cannot watch " + folder)
    return wd


def events(fd):
    data = os.read(fd, 65536)
    offset = 0
    while offset < len(data):
        wd, mask, _, length = EVENT.unpack_from(data, offset)
        offset += EVENT.size
        name = data[offset:offset + length].rstrip(b"\0").decode()
        offset += length
        yield wd, mask, name


def main():
    if len(sys.argv) < 6 or sys.argv[4] != "--":
        sys.exit(__doc__)
    work, out, index = sys.argv[1], sys.argv[2], sys.argv[3]
    command = sys.argv[5:]
    libc = ctypes.CDLL(None, use_errno=True)
    fd = libc.inotify_init1(os.O_NONBLOCK)
    out_folder = os.path.dirname(os.path.join(work, out)) or "."
    out_name = os.path.basename(out) + ".tmp."
    out_wd = watch(libc, fd, out_folder, IN_CREATE)
    index_wd = watch(libc, fd, os.path.join(work, index), IN_MOVED_TO)
    started = time.monotonic()
    run = subprocess.Popen(command, cwd=work, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
    pass3 = docs = None
    poll = select.poll()
    poll.register(fd, select.POLLIN)
    while run.poll() is None:
        if not poll.poll(1):
            continue
        now = time.monotonic()
        for wd, mask, name in events(fd):
            if wd == out_wd and mask & IN_CREATE and name.startswith(out_name):
                pass3 = now
            elif wd == index_wd and mask & IN_MOVED_TO and name == "docs":
                docs = now
    ended = time.monotonic()
    if run.returncode != 0:
        sys.exit("tarnix ended with status %d" % run.returncode)
    if pass3 is None or docs is None:
        sys.exit("missed the events (pass 3 %s, docs %s)" % (pass3, docs))
    print("docs=%.3f exit=%.3f wall=%.3f" % (docs - pass3, ended - pass3, ended - started))


if __name__ == "__main__":
    main()
