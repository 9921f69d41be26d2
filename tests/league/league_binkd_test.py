#!/usr/bin/env python3
"""Two boards in one league, their packets carried by the real binkd.

Each board has its own door directory with players (75-byte records, as
the door writes them), its own league settings and key, and its own binkd
on 127.0.0.1 (different ports and addresses, a session password between
them). Board A exports, binkd carries the packet to B, B imports and B's
league bulletin shows A's players and its own; then the same from B to
A. A damaged packet beside the real one is set aside without stopping
the import, and importing again changes nothing.

Run as root (as CI runs), it is a sysop's set-up on Debian: binkd runs as
a user of its own (the numeric ids below, no account is added), the door
as a board user in binkd's group, both under umask 022, the spool
directories owned by binkd's user and group, mode 2775 (g+ws). Then links
planted in A's outbound (under the next packet's name and as the flow
file) and in B's inbound are refused, and nothing outside the league's
files changes. Run as another user, both run as that user.

Usage: league_binkd_test.py QUENTAR_BINARY
Exits 77 (skipped) when binkd is not installed and cannot be.
"""
import ctypes
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

from league_checks import check, door_config, failures, finish, record

SKIP = 77
# The mailer's user and group, and the board's user (a member of the
# mailer's group): ids no account of the machine is likely to have.
FTN_UID = FTN_GID = 64101
BOARD_UID = BOARD_GID = 64102
AS_ROOT = os.geteuid() == 0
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


def as_user(uid, gid, groups):
    """The command prefix that runs a program as that user, without the
    capabilities of root, and its umask of 022 (cron's and systemd's)."""
    if not AS_ROOT:
        return []
    return ["setpriv", "--reuid=%d" % uid, "--regid=%d" % gid,
            "--groups=%s" % ",".join(str(g) for g in groups),
            "--inh-caps=-all"]


def board_user():
    return as_user(BOARD_UID, BOARD_GID, [BOARD_GID, FTN_GID])


def ftn_user():
    return as_user(FTN_UID, FTN_GID, [FTN_GID])


def with_umask():
    os.umask(0o022)


def own(path, uid, gid, mode):
    if AS_ROOT:
        os.chown(path, uid, gid)
    os.chmod(path, mode)


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Board:
    def __init__(self, root, letter, node, board_id, bbs, players):
        self.dir = os.path.join(root, letter)
        self.door = os.path.join(self.dir, "door")
        self.outbound = os.path.join(self.dir, "outb")
        self.inbound = os.path.join(self.dir, "inb")
        self.nonsecure = os.path.join(self.dir, "nsinb")
        self.spool = [self.outbound, self.inbound, self.nonsecure,
                      os.path.join(self.dir, "tinb")]
        for d in [self.door] + self.spool:
            os.makedirs(d)
        # binkd's: its directory (log, pid file) and the spool, g+ws.
        own(self.dir, FTN_UID, FTN_GID, 0o2775)
        for d in self.spool:
            own(d, FTN_UID, FTN_GID, 0o2775)
        own(self.door, BOARD_UID, BOARD_GID, 0o755)
        self.address = "1:1/%d" % node
        self.node = node
        self.board_id = board_id
        self.port = free_port()
        self.process = None
        self.write("quentar.cfg", door_config(bbs))
        with open(os.path.join(self.door, "QUENTAR.USR"), "wb") as f:
            f.write(b"".join(record(*p) for p in players))
        own(os.path.join(self.door, "QUENTAR.USR"), BOARD_UID, BOARD_GID,
            0o664)

    def write(self, name, text):
        path = os.path.join(self.door, name)
        with open(path, "w", encoding="latin-1") as f:
            f.write(text)
        own(path, BOARD_UID, BOARD_GID, 0o664)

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
            "mailer_config = " + os.path.join(self.dir, "binkd.conf"),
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
            "inbound-nonsecure " + self.nonsecure,
            "temp-inbound " + os.path.join(self.dir, "tinb"),
            "pid-file " + os.path.join(self.dir, "binkd.pid"),
            "log " + os.path.join(self.dir, "binkd.log"),
            "loglevel 6",
            "node %s@fidonet 127.0.0.1:%d league-pw" % (other.address,
                                                        other.port),
        ]) + "\n"
        with open(os.path.join(self.dir, "binkd.conf"), "w") as f:
            f.write(conf)
        own(os.path.join(self.dir, "binkd.conf"), FTN_UID, FTN_GID, 0o644)

    def start(self, binkd):
        log = open(os.path.join(self.dir, "binkd.out"), "wb")
        self.process = subprocess.Popen(
            ftn_user() + [binkd, os.path.join(self.dir, "binkd.conf")],
            stdin=subprocess.DEVNULL, stdout=log, stderr=log,
            cwd=self.dir, start_new_session=True,
            preexec_fn=lambda: (with_umask(), die_with_this_test()))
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
        return subprocess.run(board_user() + [quentar, verb, "quentar.cfg"],
                              cwd=self.door, capture_output=True, timeout=30,
                              preexec_fn=with_umask)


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


def check_queued_for_the_mailer(board):
    """What the door made in the outbound is binkd's group's, g+rw."""
    for name in os.listdir(board.outbound):
        st = os.lstat(os.path.join(board.outbound, name))
        check(st.st_gid == FTN_GID and st.st_mode & 0o060 == 0o060,
              "%s in the outbound: group %d, mode %o" %
              (name, st.st_gid, st.st_mode))


def snapshot(root, league_files):
    """Every file under root but the league's own, with its bytes."""
    seen = {}
    for top, dirs, names in os.walk(root):
        for name in names:
            path = os.path.join(top, name)
            if any(path.startswith(f) for f in league_files):
                continue
            if os.path.islink(path) or not os.path.isfile(path):
                seen[path] = "link or other"
                continue
            with open(path, "rb") as f:
                seen[path] = f.read()
    return seen


def planted_links(quentar, a, b, root):
    """Links planted in A's outbound and B's inbound by anyone who may
    write them: refused, and nothing outside the league's files changes."""
    victim = os.path.join(a.door, "victim.txt")
    a.write("victim.txt", "precious\n")
    # Every name the next export may use, and the flow file.
    now = int(time.time())
    for stamp in range(now - 2, now + 30):
        os.symlink(victim, os.path.join(
            a.outbound, "HARBOUR-%d-%04x%04x.qlp" % (stamp, 1, b.node)))
    flo = os.path.join(a.outbound, "%04x%04x.flo" % (1, b.node))
    if os.path.exists(flo):
        os.remove(flo)
    os.symlink(victim, flo)
    done = a.run(quentar, "--league-export")
    check(done.returncode == 2, "A's export with links planted: status %d" %
          done.returncode)
    report = done.stdout.decode(errors="replace")
    check("skipped:" in report, "A's export names what it refused: %r" %
          report)
    # A link in B's inbound to a file of B's door directory.
    os.symlink(os.path.join(b.door, "QUENTAR.USR"),
               os.path.join(b.inbound, "evil.qlp"))
    league = [a.inbound, a.outbound, b.inbound, b.outbound] + [
        os.path.join(board.door, name) for board in (a, b)
        for name in ("QUENTAR.LG", "LEAGUE.")] + [
        os.path.join(board.dir, "binkd.") for board in (a, b)]
    before = snapshot(root, league)
    done = a.run(quentar, "--league-export")
    check(done.returncode == 2, "A's export again: status %d" %
          done.returncode)
    done = b.run(quentar, "--league-import")
    check(done.returncode == 0, "B's import beside links: status %d, %s" %
          (done.returncode, done.stderr.decode(errors="replace")))
    after = snapshot(root, league)
    changed = sorted(p for p in set(before) | set(after)
                     if before.get(p) != after.get(p))
    check(changed == [], "nothing outside the league's files changed: %r" %
          changed)
    check(open(victim).read() == "precious\n", "the link's target is as it was")
    check(os.path.islink(flo) and os.path.islink(os.path.join(
        b.inbound, "evil.qlp")), "the planted links stay links")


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
    if AS_ROOT and not shutil.which("setpriv"):
        print("SKIP: setpriv (util-linux) is not installed")
        return SKIP
    root = tempfile.mkdtemp(prefix="quentar-league-")
    os.chmod(root, 0o755)
    # The program where the board's user may run it.
    shutil.copy(quentar, os.path.join(root, "quentar"))
    quentar = os.path.join(root, "quentar")
    os.chmod(quentar, 0o755)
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
        broken = os.path.join(b.inbound, "broken.qlp")
        with open(broken, "w") as f:
            f.write("QUENTAR-LEAGUE-PACKET 2\nleague 00\n")
        own(broken, FTN_UID, FTN_GID, 0o644)
        for board in (a, b):
            done = subprocess.run(
                board_user() + [quentar, "--check", "quentar.cfg"],
                cwd=board.door, capture_output=True, timeout=30,
                preexec_fn=with_umask)
            report = done.stdout.decode(errors="replace")
            league = report[report.find("QUENTAR.LGC:"):]
            check("QUENTAR.LGC:" in report and "WRONG" not in
                  league.split("configuration")[0],
                  "--check finds the league set up right: %s" % league)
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
        if AS_ROOT:
            check_queued_for_the_mailer(a)
        planted_links(quentar, a, b, root)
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
    return finish("league over binkd: all checks passed")


if __name__ == "__main__":
    sys.exit(main())
