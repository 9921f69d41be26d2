#!/usr/bin/env python3
"""Runs the same two scripted visits with a reference door and with other
builds of it, and checks that every door sends the same bytes: a remote
visit (the caller on a socket pair, DOOR.SYS, no console) and a local visit
(the sysop's console a pseudo-terminal). Each visit is kept as the pieces
the door sends between two keys; the pieces that show the deal (random) are
only checked to arrive, all the others must match byte for byte (but for
the minutes left on the console's status line), and so must the exit
status, the user file and the two bulletins the visit leaves.

A door is a command: a program, or a wrapper that runs it (under an
emulator, say).

Usage: visit_bytes.py PLAYER_DOC REFERENCE_DOOR DOOR [DOOR ...]
"""

import os
import pty
import re
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from capture import make_door_dir  # noqa: E402

MORE = b"Any other key to continue..."
# (what the door shows before it waits, the key then pressed, whether the
# piece is the same on every run)
GAME = [(b"(3/1)", b"3", True),
        (b"Draw Card(s)", b"I", False),
        (MORE, b" ", True),
        (MORE, b" ", True),
        (MORE, b"Q", True),
        (b"Draw Card(s)", b"Q", False),
        (b"(Y/N)", b"N", True),
        (b"High Scores", b"N", True)]
LOCAL = [(b"Enter Your Name:", b"SYSOP\r", True),
         (b"Use this name? (Y/N)", b"Y", True)] + GAME
KEPT_FILES = ["QUENTAR.USR", "HIGHANSI.TXT", "HIGHPLAIN.TXT"]
# The minutes left on the console's status line follow the clock (to the
# hundredth, redrawn when they change), not the door's code: left out.
MINUTES = re.compile(rb"\x1b7\x1b\[25;70H\x1b\[0;30;47m"
                     rb"[0-9]{1,2}\.[0-9]{2}\x1b8")


class Stream:
    """Reads what the door sends on one descriptor."""

    def __init__(self, fd):
        self.fd = fd
        self.pending = b""

    def _read(self, timeout):
        ready, _, _ = select.select([self.fd], [], [], max(timeout, 0))
        if not ready:
            return None
        try:
            data = os.read(self.fd, 65536)
        except OSError:
            data = b""
        return data

    def piece(self, needle, timeout=60):
        """What arrives up to the needle and until the door falls quiet."""
        deadline = time.monotonic() + timeout
        while needle not in self.pending:
            data = self._read(deadline - time.monotonic())
            if data is None:
                raise AssertionError("never saw %r; last %r"
                                     % (needle, self.pending[-300:]))
            if not data:
                raise AssertionError("closed before %r; last %r"
                                     % (needle, self.pending[-300:]))
            self.pending += data
        while True:
            data = self._read(0.5)
            if not data:
                break
            self.pending += data
        piece, self.pending = self.pending, b""
        return MINUTES.sub(b"", piece)

    def rest(self, timeout=60):
        """Everything until the door closes its end."""
        deadline = time.monotonic() + timeout
        while True:
            data = self._read(deadline - time.monotonic())
            if data is None:
                raise AssertionError("still open; last %r"
                                     % self.pending[-300:])
            if not data:
                break
            self.pending += data
        piece, self.pending = self.pending, b""
        return MINUTES.sub(b"", piece)


def play(stream, send, steps):
    pieces = []
    for needle, key, same in steps:
        piece = stream.piece(needle)
        pieces.append((needle, piece if same else None))
        send(key)
    pieces.append((b"(goodbye)", stream.rest()))
    return pieces


def kept(door_dir):
    files = {}
    for name in KEPT_FILES:
        with open(os.path.join(door_dir, name), "rb") as f:
            files[name] = f.read()
    return files


def remote_visit(door, player_doc):
    door_dir = make_door_dir(player_doc, "quentar-bytes-")
    try:
        ours, theirs = socket.socketpair()
        proc = subprocess.Popen([door, "quentar.cfg"], cwd=door_dir,
                                stdin=theirs, stdout=theirs,
                                stderr=subprocess.DEVNULL,
                                start_new_session=True)
        theirs.close()
        try:
            pieces = play(Stream(ours.fileno()), ours.sendall, GAME)
        finally:
            ours.close()
        return pieces, proc.wait(60), kept(door_dir)
    finally:
        shutil.rmtree(door_dir, ignore_errors=True)


def local_visit(door, player_doc):
    door_dir = make_door_dir(player_doc, "quentar-bytes-")
    try:
        pid, fd = pty.fork()
        if pid == 0:
            os.chdir(door_dir)
            os.execv(door, [door, "quentar.cfg", "/L"])
        try:
            pieces = play(Stream(fd), lambda key: os.write(fd, key), LOCAL)
        finally:
            _, status = os.waitpid(pid, 0)
            os.close(fd)
        return pieces, os.waitstatus_to_exitcode(status), kept(door_dir)
    finally:
        shutil.rmtree(door_dir, ignore_errors=True)


def compare(kind, reference, other, door):
    """The differences between two runs of one visit, as messages."""
    faults = []
    (ref_pieces, ref_status, ref_files) = reference
    (pieces, status, files) = other
    for (needle, want), (_, got) in zip(ref_pieces, pieces):
        if want != got:
            faults.append("%s visit of %s: what leads to %r differs:\n"
                          "  reference %r\n  this door %r"
                          % (kind, door, needle, want, got))
    if status != ref_status:
        faults.append("%s visit of %s: status %d, the reference's %d"
                      % (kind, door, status, ref_status))
    for name in KEPT_FILES:
        if files[name] != ref_files[name]:
            faults.append("%s visit of %s: %s differs:\n  reference %r\n"
                          "  this door %r" % (kind, door, name,
                                              ref_files[name], files[name]))
    return faults


def main():
    player_doc, reference = sys.argv[1], os.path.abspath(sys.argv[2])
    doors = [os.path.abspath(door) for door in sys.argv[3:]]
    passed = failed = 0
    for kind, visit in (("remote", remote_visit), ("local", local_visit)):
        want = visit(reference, player_doc)
        if want[1] != 0:
            print("the reference's %s visit ended with %d" % (kind, want[1]))
            failed += 1
            continue
        for door in doors:
            try:
                faults = compare(kind, want, visit(door, player_doc), door)
            except AssertionError as fault:
                faults = ["%s visit of %s: %s" % (kind, door, fault)]
            for fault in faults:
                print(fault)
            if faults:
                failed += 1
            else:
                print("%s visit of %s: the same bytes as the reference"
                      % (kind, door))
                passed += 1
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
