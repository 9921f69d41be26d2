#!/usr/bin/env python3
"""Two boards in one league, their packets carried by the real binkd.

Each board has its own door directory with players (75-byte records, as
the door writes them), its own league settings and its own binkd on
127.0.0.1 (different ports and addresses, a session password between
them). Board A exports, binkd carries the packet to B, B imports and B's
league bulletin shows A's players and its own; then the same from B to
A. A damaged packet beside the real one is set aside without stopping
the import, and importing again changes nothing.

Usage: league_binkd_test.py QUENTAR_BINARY
Exits 77 (skipped) when binkd is not installed and cannot be.
"""
import ctypes
import os
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time

SKIP = 77
DEADLINE = 60.0  # seconds binkd gets to carry one packet


def find_binkd():
    for path in (shutil.which("binkd"), "/usr/sbin/binkd"):
        if path and os.access(path, os.X_OK):
            return path
    return None


def install_binkd():
    if find_binkd():
        return find_binkd()
    if os.geteuid() != 0 or not shutil.which("apt-get"):
        return None
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    try:
        subprocess.run(["apt-get", "-o", "DPkg::Lock::Timeout=600", "install",
                        "-y", "-qq", "--no-install-recommends", "binkd"],
                       env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=900, check=False)
    except (OSError, subprocess.TimeoutExpired):
        return None
    return find_binkd()


def die_with_this_test():
    """In binkd's process before it starts: SIGTERM when the test goes, even
    when a timeout kills it without a chance to clean up."""
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def record(name, date, score, played, won):
    return (name.encode("cp437").ljust(50, b" ") + date.encode("ascii") +
            struct.pack("<iihi", score, played, 0, won) + b"N")


class Board:
    def __init__(self, root, letter, node, board_id, bbs, players):
        self.dir = os.path.join(root, letter)
        self.door = os.path.join(self.dir, "door")
        self.outbound = os.path.join(self.dir, "outb")
        self.inbound = os.path.join(self.dir, "inb")
        for d in (self.door, self.outbound, self.inbound,
                  os.path.join(self.dir, "tinb")):
            os.makedirs(d)
        self.address = "1:1/%d" % node
        self.node = node
        self.board_id = board_id
        self.port = free_port()
        self.process = None
        lines = [bbs, "not used", "DOOR.SYS", "HIGH.ANS", "HIGH.ASC", "5",
                 "1", "0", "Y", "Y", "not used", "30"]
        self.write("quentar.cfg", "\r\n".join(lines) + "\r\n")
        with open(os.path.join(self.door, "QUENTAR.USR"), "wb") as f:
            f.write(b"".join(record(*p) for p in players))

    def write(self, name, text):
        with open(os.path.join(self.door, name), "w", encoding="latin-1") as f:
            f.write(text)

    def read(self, name):
        with open(os.path.join(self.door, name), "rb") as f:
            return f.read()

    def make_key(self, quentar):
        """The board's own key; its member line, as the sysop gives it."""
        self.write("QUENTAR.LGC", "board = %s\n" % self.board_id)
        done = self.run(quentar, "--league-key")
        lines = [l for l in done.stdout.decode().splitlines()
                 if l.startswith("member = ")]
        check(done.returncode == 0 and len(lines) == 1,
              "%s --league-key: %r" % (self.board_id, done))
        self.member = lines[0] if lines else ""

    def configure(self, other):
        self.write("QUENTAR.LGC", "\n".join([
            "# the league between the two test boards",
            "league = Harbour League",
            "board = " + self.board_id,
            self.member,
            other.member,
            "inbound = " + self.inbound,
            "outbound = " + self.outbound,
            "zone = 1",
            "node = " + other.address,
            "ansi_bulletin = LEAGUE.ANS",
            "plain_bulletin = LEAGUE.ASC",
            "after_visit = no",
        ]) + "\n")
        conf = "\n".join([
            "domain fidonet %s 1" % self.outbound,
            "address %s@fidonet" % self.address,
            'sysname "Board %s"' % self.board_id,
            'location "Test"',
            'sysop "Sysop"',
            "nodeinfo 115200,TCP,BINKP",
            "iport %d" % self.port,
            "bindaddr 127.0.0.1",
            "call-delay 1",
            "rescan-delay 1",
            "inbound " + self.inbound,
            "inbound-nonsecure " + os.path.join(self.dir, "tinb"),
            "temp-inbound " + os.path.join(self.dir, "tinb"),
            "pid-file " + os.path.join(self.dir, "binkd.pid"),
            "log " + os.path.join(self.dir, "binkd.log"),
            "loglevel 6",
            "node %s@fidonet 127.0.0.1:%d league-pw" % (other.address,
                                                        other.port),
        ]) + "\n"
        with open(os.path.join(self.dir, "binkd.conf"), "w") as f:
            f.write(conf)

    def start(self, binkd):
        log = open(os.path.join(self.dir, "binkd.out"), "wb")
        self.process = subprocess.Popen(
            [binkd, os.path.join(self.dir, "binkd.conf")],
            stdin=subprocess.DEVNULL, stdout=log, stderr=log,
            cwd=self.dir, start_new_session=True,
            preexec_fn=die_with_this_test)
        log.close()

    def stop(self):
        if self.process and self.process.poll() is None:
            try:
                os.killpg(self.process.pid, signal.SIGTERM)
                self.process.wait(timeout=5)
            except (ProcessLookupError, subprocess.TimeoutExpired):
                try:
                    os.killpg(self.process.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                self.process.wait()

    def packets_in(self):
        return sorted(n for n in os.listdir(self.inbound)
                      if n.lower().endswith(".qlp"))

    def run(self, quentar, verb):
        return subprocess.run([quentar, verb, "quentar.cfg"], cwd=self.door,
                              capture_output=True, timeout=30)


failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def wait_for(condition, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(0.2)
    return condition()


def carry(quentar, sender, receiver):
    """sender exports, binkd carries the packet, receiver imports."""
    done = sender.run(quentar, "--league-export")
    check(done.returncode == 0,
          "%s export: status %d, %s" % (sender.board_id, done.returncode,
                                         done.stderr.decode(errors="replace")))
    flo = os.path.join(sender.outbound, "%04x%04x.flo" % (1, receiver.node))
    queued = open(flo).read() if os.path.exists(flo) else ""
    check(queued.startswith("^" + sender.outbound + "/") and
          queued.endswith(".qlp\n"),
          "%s's flow file holds the packet to delete after sending: %r" %
          (sender.board_id, queued))
    arrived = wait_for(lambda: receiver.packets_in(), DEADLINE)
    check(arrived, "binkd carried %s's packet to %s within %ds" %
          (sender.board_id, receiver.board_id, DEADLINE))
    # binkd deletes what it sent ("^") and empties the flow file.
    sent = wait_for(lambda: not [n for n in os.listdir(sender.outbound)
                                 if n.endswith(".qlp")], 10)
    check(sent, "binkd deleted %s's sent copy" % sender.board_id)
    done = receiver.run(quentar, "--league-import")
    check(done.returncode == 0,
          "%s import: status %d, %s" % (receiver.board_id, done.returncode,
                                         done.stderr.decode(errors="replace")))
    return done.stdout.decode(errors="replace")


def main():
    # A SIGTERM (ctest's timeout) unwinds through the clean-up below.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    quentar = os.path.abspath(sys.argv[1])
    binkd = install_binkd()
    if not binkd:
        print("SKIP: binkd is not installed and could not be installed "
              "(apt-get install binkd, or scripts/install-deps.sh)")
        return SKIP
    root = tempfile.mkdtemp(prefix="quentar-league-")
    a = Board(root, "a", 1, "HARBOUR", "Quiet Harbour BBS", [
        ("ADA LOVELACE", "12-20-2026", 900, 12, 5),
        ("GRACE HOPPER", "12-21-2026", 400, 9, 2)])
    b = Board(root, "b", 2, "LIGHT", "Lighthouse BBS", [
        ("ALAN TURING", "12-22-2026", 700, 10, 4),
        ("EVE\x1b[2JMALLORY", "12-23-2026", 100, 3, 1)])
    a.make_key(quentar)
    b.make_key(quentar)
    a.configure(b)
    b.configure(a)
    try:
        a.start(binkd)
        b.start(binkd)
        time.sleep(0.5)
        check(a.process.poll() is None and b.process.poll() is None,
              "both binkd instances run")

        # A damaged packet waits in B's inbound beside the one to come.
        with open(os.path.join(b.inbound, "broken.qlp"), "w") as f:
            f.write("QUENTAR-LEAGUE-PACKET 2\nleague 00\n")
        report = carry(quentar, a, b)
        check("taken: board HARBOUR, 2 players" in report,
              "B took A's packet: %r" % report)
        check("broken.qlp refused" in report, "B refused the damaged one")
        check(b.packets_in() == [] and
              os.path.exists(os.path.join(b.inbound, "broken.qlp.bad")),
              "B removed what it took and set the damaged packet aside")
        plain = b.read("LEAGUE.ASC").decode("cp437")
        for name, board in (("ADA LOVELACE", "HARBOUR"),
                            ("GRACE HOPPER", "HARBOUR"),
                            ("ALAN TURING", "LIGHT"),
                            ("EVE?[2JMALLORY", "LIGHT")):
            check(any(name in line and board in line
                      for line in plain.split("\r\n")),
                  "B's league bulletin shows %s of %s" % (name, board))
        check("\x1b" not in plain, "the plain bulletin has no escape")
        ansi = b.read("LEAGUE.ANS").decode("cp437")
        check("EVE?[2JMALLORY" in ansi and "\x1b[2J" not in ansi,
              "a name's escape is harmless in the ANSI bulletin")
        order = [plain.find(n) for n in ("ADA LOVELACE", "ALAN TURING",
                                         "GRACE HOPPER", "EVE?[2J")]
        check(order == sorted(order) and -1 not in order,
              "the league bulletin ranks by score across boards")

        standings = b.read("QUENTAR.LGS")
        done = b.run(quentar, "--league-import")
        check(done.returncode == 0 and b.read("QUENTAR.LGS") == standings,
              "importing again changes nothing")

        carry(quentar, b, a)
        plain = a.read("LEAGUE.ASC").decode("cp437")
        for name in ("ADA LOVELACE", "ALAN TURING", "EVE?[2JMALLORY"):
            check(name in plain, "A's league bulletin shows " + name)
        check("LIGHT" in plain and "HARBOUR" in plain,
              "A's league bulletin names both boards")
    finally:
        a.stop()
        b.stop()
        if failures:
            for board in (a, b):
                log = os.path.join(board.dir, "binkd.log")
                if os.path.exists(log):
                    print("---", log)
                    print(open(log, errors="replace").read()[-3000:])
        shutil.rmtree(root, ignore_errors=True)
    if failures:
        print("%d failures" % len(failures))
        return 1
    print("league over binkd: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
