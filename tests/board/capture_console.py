#!/usr/bin/env python3
"""Captures what the sysop's console shows of a board after a few draws,
status line included, as a CP437 ANSI stream a BBS terminal (or ansilove)
renders: the console's UTF-8 turned back into CP437, its cursor saves and
restores as ANSI.SYS writes them, its rows erased as blanks, its scrolling
region left out.

Usage: capture_console.py DOOR_BINARY PLAYER_DOC OUT_CONSOLE.ans
"""

import fcntl
import os
import pty
import select
import shutil
import socket
import subprocess
import sys
import termios
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import capture  # noqa: E402  (the door's directory for the capture)

# The glyphs a CP437 screen shows for the bytes 1 to 31 and 127.
LOW_GLYPHS = ("☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼")


def to_cp437(text):
    out = bytearray()
    for ch in text:
        if ch in LOW_GLYPHS:
            out.append(LOW_GLYPHS.index(ch) + 1)
        elif ch == "⌂":
            out.append(127)
        else:
            try:
                out += ch.encode("cp437")
            except UnicodeEncodeError:
                out += b"?"
    return bytes(out)


def main():
    door, player_doc, out_console = sys.argv[1:4]
    door_dir = capture.make_door_dir(player_doc, "quentar-console-")
    try:
        master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, b"\x19\x00\x50\x00\x00\x00\x00\x00")
        ours, theirs = socket.socketpair()

        def console_is_the_terminal():
            os.setsid()
            fcntl.ioctl(slave, termios.TIOCSCTTY, 0)

        proc = subprocess.Popen([os.path.abspath(door), "quentar.cfg"],
                                cwd=door_dir, stdin=theirs, stdout=theirs,
                                stderr=subprocess.DEVNULL, pass_fds=(slave,),
                                preexec_fn=console_is_the_terminal)
        theirs.close()
        os.close(slave)
        ours.setblocking(False)
        console = b""
        caller = b""

        def pump(seconds):
            nonlocal console, caller
            deadline = time.monotonic() + seconds
            while time.monotonic() < deadline:
                ready, _, _ = select.select([master, ours], [], [], 0.05)
                if master in ready:
                    try:
                        console += os.read(master, 65536)
                    except OSError:
                        return
                if ours in ready:
                    caller += ours.recv(65536)

        def until(needle):
            for _ in range(200):
                if needle in caller:
                    return
                pump(0.05)

        until(b"(3/1)")
        ours.sendall(b"3")
        until(b"Draw Card(s)")
        for _ in range(3):
            pump(0.2)
            ours.sendall(b" ")
        pump(1.5)  # the draws, and the minutes on the status line
        proc.kill()
        proc.wait(10)
        os.close(master)
        ours.close()

        text = console.decode("utf-8", errors="replace")
        text = text.replace("\x1b7", "\x1b[s").replace("\x1b8", "\x1b[u")
        for private in ("\x1b[1;24r", "\x1b[r", "\x1b[?25h", "\x1b[?25l",
                        "\x1b[?7h", "\x1b[?7l"):
            text = text.replace(private, "")
        # The console clears its text area row by row (row 25 stays); a row
        # erased is a row of blanks for a terminal without "erase line".
        text = text.replace("\x1b[2K", " " * 80)
        with open(out_console, "wb") as f:
            f.write(to_cp437(text))
    finally:
        shutil.rmtree(door_dir, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
