#!/usr/bin/env python3
"""Several callers at once on a board-like set-up (see board_sim.py).

Usage: board_test.py DOOR_BINARY PLAYER_DOC

Callers play, quit or hang up in the middle of a game, at the same time, on
one door directory. Afterwards the user file must hold every player exactly
once, with the games its visits dealt, and both bulletins must be whole.
"""

import os
import shutil
import socket
import struct
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import board_sim  # noqa: E402

RECORD = 75


class Caller:
    def __init__(self, port, name):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=10)
        self.sock.sendall(name.encode("latin-1") + b"\n")
        self.seen = b""

    def expect(self, needle, timeout=15):
        deadline = time.monotonic() + timeout
        while needle not in self.seen:
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError("caller never saw %r; last bytes %r"
                                     % (needle, self.seen[-300:]))
            self.sock.settimeout(left)
            try:
                data = self.sock.recv(65536)
            except socket.timeout:
                continue
            if not data:
                raise AssertionError("line closed before %r" % needle)
            self.seen += data
        at = self.seen.index(needle) + len(needle)
        self.seen = self.seen[at:]

    def send(self, keys):
        self.sock.sendall(keys)

    def wait_closed(self, timeout=15):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            self.sock.settimeout(deadline - time.monotonic())
            try:
                data = self.sock.recv(65536)
            except socket.timeout:
                break
            except OSError:
                return
            if not data:
                return
            self.seen += data
        raise AssertionError("the door kept the line open")

    def close(self):
        self.sock.close()


BOARD_END = b"Draw Card(s)"


def play_and_quit(port, name, errors):
    try:
        c = Caller(port, name)
        c.expect(b"(3/1)")
        c.send(b"3")
        c.expect(BOARD_END)
        c.send(b" ")
        c.expect(b"\x1b[34m) ")     # the counts after the draw
        c.send(b"R")
        c.expect(BOARD_END)
        c.send(b"Q")
        c.expect(b"(Y/N)")
        c.send(b"N")
        c.expect(b"High Scores")
        c.send(b"N")
        c.expect(b"Thank you for playing")
        c.wait_closed()
        c.close()
    except Exception as e:  # noqa: BLE001
        errors.append("%s: %s" % (name, e))


def hang_up_in_game(port, name, errors):
    try:
        c = Caller(port, name)
        c.expect(b"(3/1)")
        c.send(b"1")
        c.expect(BOARD_END)
        c.send(b" ")
        time.sleep(0.2)
        c.close()
    except Exception as e:  # noqa: BLE001
        errors.append("%s: %s" % (name, e))


def read_users(path):
    with open(path, "rb") as f:
        data = f.read()
    users = []
    for k in range(len(data) // RECORD):
        rec = data[k * RECORD:(k + 1) * RECORD]
        name = rec[:50].rstrip(b" ").decode("latin-1")
        last = rec[50:60].decode("latin-1")
        total, played = struct.unpack("<ii", rec[60:68])
        (today,) = struct.unpack("<h", rec[68:70])
        (won,) = struct.unpack("<i", rec[70:74])
        users.append((name, last, total, played, today, won, rec[74:75]))
    return users, len(data)


def main():
    door, player_doc = sys.argv[1], sys.argv[2]
    door_dir = tempfile.mkdtemp(prefix="quentar-board-")
    try:
        shutil.copy(player_doc, os.path.join(door_dir, "PLAYER.DOC"))
        # Each name's visits: (plays then quits, hangs up in a game).
        visits = [("ALICE", play_and_quit), ("BOB", play_and_quit),
                  ("CAROL", hang_up_in_game), ("DAVE", play_and_quit),
                  ("ALICE", hang_up_in_game), ("BOB", play_and_quit),
                  ("ERIN", hang_up_in_game), ("CAROL", play_and_quit)]
        board = board_sim.Board(os.path.abspath(door), door_dir)
        server = threading.Thread(target=board.serve, args=(len(visits),))
        server.start()
        errors = []
        callers = [threading.Thread(target=fn, args=(board.port, name, errors))
                   for name, fn in visits]
        for t in callers:
            t.start()
        for t in callers:
            t.join(90)
        server.join(120)

        problems = list(errors)
        for node, name, code in board.results:
            if code != 0:
                log = open(os.path.join(door_dir, "node%d" % node,
                                        "stderr.log"), "rb").read()
                problems.append("node %d (%s) ended with %d: %r"
                                % (node, name, code, log[-300:]))
        if len(board.results) != len(visits):
            problems.append("%d of %d visits ended"
                            % (len(board.results), len(visits)))

        users, size = read_users(os.path.join(door_dir, "QUENTAR.USR"))
        if size % RECORD:
            problems.append("user file of %d bytes is not whole records" % size)
        names = [u[0] for u in users]
        expected = {}
        for name, _ in visits:
            expected[name] = expected.get(name, 0) + 1
        for name, count in expected.items():
            if names.count(name) != 1:
                problems.append("%s stored %d times" % (name, names.count(name)))
            for u in users:
                if u[0] == name and (u[3] != count or u[4] != count):
                    problems.append("%s played %d (today %d), expected %d"
                                    % (name, u[3], u[4], count))
                if u[0] == name and u[6] != b"N":
                    problems.append("%s has purged byte %r" % (name, u[6]))
        for bulletin in ("HIGHANSI.TXT", "HIGHPLAIN.TXT"):
            data = open(os.path.join(door_dir, bulletin), "rb").read()
            if data.count(b"\r\n") != 19 or not data.endswith(b"\r\n"):
                problems.append("%s is not 19 whole lines" % bulletin)
        plain = open(os.path.join(door_dir, "HIGHPLAIN.TXT"), "rb").read()
        for name in expected:
            if name.encode() not in plain:
                problems.append("%s missing from the plain bulletin" % name)
        # The visit log: one whole line per visit, none mixed with another.
        log = open(os.path.join(door_dir, "QUENTAR.LOG"), "rb").read()
        lines = log.split(b"\n")
        if lines[-1] != b"" or len(lines) - 1 != len(visits):
            problems.append("visit log of %d lines for %d visits: %r"
                            % (len(lines) - 1, len(visits), log[-300:]))
        for name, fn in visits:
            end = b"goodbye" if fn is play_and_quit else b"hang-up"
            if not any(b'"%s"' % name.encode() in l and l.endswith(end)
                       for l in lines):
                problems.append("no %s line for %s in the visit log"
                                % (end.decode(), name))
        leftovers = [f for f in os.listdir(door_dir)
                     if f not in ("QUENTAR.USR", "PLAYER.DOC", "HIGHANSI.TXT",
                                  "HIGHPLAIN.TXT", "QUENTAR.LOG")
                     and not f.startswith("node")]
        if leftovers:
            problems.append("files left behind: %s" % leftovers)

        if problems:
            print("\n".join(problems))
            print("board test: 0 passed, 1 failed")
            return 1
        print("board test: %d visits on %d players, user file consistent"
              % (len(visits), len(expected)))
        print("1 passed, 0 failed")
        return 0
    finally:
        shutil.rmtree(door_dir, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
