#!/usr/bin/env python3
"""A local visit of the door as a sysop makes it: the console is a
pseudo-terminal, the name is typed at the prompt.

Usage: local_visit.py DOOR_BINARY PLAYER_DOC
"""

import os
import pty
import select
import shutil
import sys
import tempfile
import time


def main():
    door, player_doc = os.path.abspath(sys.argv[1]), sys.argv[2]
    door_dir = tempfile.mkdtemp(prefix="quentar-local-")
    try:
        shutil.copy(player_doc, os.path.join(door_dir, "PLAYER.DOC"))
        with open(os.path.join(door_dir, "quentar.cfg"), "w", newline="") as f:
            f.write("\r\n".join(["MY BOARD", "", "DOOR.SYS", "HIGHANSI.TXT",
                                 "HIGHPLAIN.TXT", "5", "1", "0", "Y", "N", "",
                                 "30"]) + "\r\n")
        pid, fd = pty.fork()
        if pid == 0:
            os.chdir(door_dir)
            os.execv(door, [door, "quentar.cfg", "/L"])
        seen = b""

        def expect(needle, timeout=15):
            nonlocal seen
            deadline = time.monotonic() + timeout
            while needle not in seen:
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError("console never showed %r; last %r"
                                         % (needle, seen[-300:]))
                ready, _, _ = select.select([fd], [], [], left)
                if ready:
                    try:
                        data = os.read(fd, 65536)
                    except OSError:
                        data = b""
                    if not data:
                        raise AssertionError("console closed before %r" % needle)
                    seen += data
            seen = seen[seen.index(needle) + len(needle):]

        steps = [(b"Enter Your Name:", b"SYSOP\r"),
                 (b"Use this name? (Y/N)", b"Y"),
                 (b"(3/1)", b"3"),
                 (b"Draw Card(s)", b"Q"),
                 (b"(Y/N)", b"N"),
                 (b"High Scores", b"N"),
                 (b"Thank you for playing", None)]
        for needle, keys in steps:
            expect(needle)
            if keys:
                os.write(fd, keys)
        _, status = os.waitpid(pid, 0)
        code = os.waitstatus_to_exitcode(status)
        users = open(os.path.join(door_dir, "QUENTAR.USR"), "rb").read()
        if code != 0 or len(users) != 75 or not users.startswith(b"SYSOP "):
            print("local visit ended with %d, user file %r" % (code, users))
            print("0 passed, 1 failed")
            return 1
        print("local visit: goodbye reached, SYSOP saved")
        print("1 passed, 0 failed")
        return 0
    finally:
        shutil.rmtree(door_dir, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
