#!/usr/bin/env python3
"""Captures what a caller receives: the title screen, then the board of the
first deal after a few draws. Writes the caller's raw CP437 ANSI stream.

Usage: capture.py DOOR_BINARY PLAYER_DOC OUT_TITLE.ans OUT_BOARD.ans
"""

import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time


def make_door_dir(player_doc, prefix):
    """A door's directory for one caller, JOHN SMITH, on the board's
    standard input and output: PLAYER.DOC, a DOOR.SYS and quentar.cfg."""
    door_dir = tempfile.mkdtemp(prefix=prefix)
    shutil.copy(player_doc, os.path.join(door_dir, "PLAYER.DOC"))
    door_sys = ["COM1:", "38400", "8", "1", "38400", "Y", "Y", "Y", "Y",
                "JOHN SMITH", "Somewhere", "555-0100", "555-0100", "X",
                "100", "1", "12-22-2026", "3600", "60", "GR"]
    with open(os.path.join(door_dir, "DOOR.SYS"), "w", newline="") as f:
        f.write("\r\n".join(door_sys) + "\r\n")
    with open(os.path.join(door_dir, "quentar.cfg"), "w", newline="") as f:
        f.write("\r\n".join(["MY BOARD", "", "DOOR.SYS", "HIGHANSI.TXT",
                             "HIGHPLAIN.TXT", "5", "1", "0", "Y", "N", "",
                             "30"]) + "\r\n")
    return door_dir


def main():
    door, player_doc, out_title, out_board = sys.argv[1:5]
    door_dir = make_door_dir(player_doc, "quentar-capture-")
    try:
        ours, theirs = socket.socketpair()
        proc = subprocess.Popen([os.path.abspath(door), "quentar.cfg"],
                                cwd=door_dir, stdin=theirs, stdout=theirs,
                                stderr=subprocess.DEVNULL,
                                start_new_session=True)
        theirs.close()
        ours.settimeout(0.5)
        stream = b""

        def read_until(needle, timeout=10):
            nonlocal stream
            deadline = time.monotonic() + timeout
            while needle not in stream and time.monotonic() < deadline:
                try:
                    stream += ours.recv(65536)
                except socket.timeout:
                    pass
            return needle in stream

        read_until(b"(3/1)")
        open(out_title, "wb").write(stream)
        stream = b""
        ours.sendall(b"3")
        read_until(b"Draw Card(s)")
        for _ in range(3):
            time.sleep(0.2)
            ours.sendall(b" ")
        time.sleep(0.5)
        read_until(b"never")  # collect what the draws sent
        open(out_board, "wb").write(stream)
        ours.close()
        proc.wait(10)
    finally:
        shutil.rmtree(door_dir, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
