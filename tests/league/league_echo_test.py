#!/usr/bin/env python3
"""A league over a file echo: boards, hub stand-ins (ftn_net.py) and one
leg over two real binkd on 127.0.0.1.

  league_echo_test.py QUENTAR            the test: 2 hubs, 6 boards
  league_echo_test.py QUENTAR --bench    1 zone hub, 10 net hubs, 189 boards

The test: board A (1:2/1) sends over binkd to its hub 1:2/0, which passes
its packet to its other boards and to the hub 1:3/0, which passes it to
its boards; and back. It checks the TIC files the boards receive (Path of
every hop, Seenby, From, To and Pw of the last link, Crc), that no board
gets its own packet back, that every board's bulletin lists all six boards
and shows the same top ten, and that a second import changes nothing.

The benchmark prints the rounds until every board's bulletin lists all 200
boards, the bytes a board sends and receives in a round, the time of one
board's import of 199 packets with their TIC files (target <= 0.5 s) and
of a run that ranks 200 boards into the bulletins (target <= 50 ms).

A round: every board imports, then exports; the mailers carry; each net
hub passes on what it has, then the zone hub, the mailers carrying after
each. Exits 77 (skipped) when binkd is not installed and cannot be.
"""
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ftn_net  # noqa: E402
import league_binkd_test  # noqa: E402
from league_binkd_test import (die_with_this_test, free_port,  # noqa: E402
                               install_binkd)
from league_checks import check, failures, finish  # noqa: E402

SKIP = 77
DEADLINE = 60.0

class Binkd:
    """A real binkd for one node of the network."""

    def __init__(self, binary, node, peer, password):
        self.node = node
        self.port = free_port()
        self.conf = os.path.join(node.dir, "binkd.conf")
        self.log = os.path.join(node.dir, "binkd.log")
        self.temp = os.path.join(node.dir, "tinb")
        os.makedirs(self.temp, exist_ok=True)
        self.binary = binary
        self.peer = peer
        self.password = password
        self.process = None

    def configure(self, other):
        with open(self.conf, "w") as f:
            f.write("\n".join([
                "domain fidonet %s 1" % self.node.outbound,
                "address %s@fidonet" % self.node.address,
                'sysname "%s"' % self.node.address,
                'location "Test"', 'sysop "Sysop"',
                "nodeinfo 115200,TCP,BINKP",
                "iport %d" % self.port, "bindaddr 127.0.0.1",
                "call-delay 1", "rescan-delay 1",
                "inbound " + self.node.inbound,
                "inbound-nonsecure " + self.temp,
                "temp-inbound " + self.temp,
                "pid-file " + os.path.join(self.node.dir, "binkd.pid"),
                "log " + self.log, "loglevel 4",
                "node %s@fidonet 127.0.0.1:%d %s" % (
                    other.node.address, other.port, self.password),
            ]) + "\n")

    def start(self):
        out = open(os.path.join(self.node.dir, "binkd.out"), "wb")
        self.process = subprocess.Popen(
            [self.binary, self.conf], stdin=subprocess.DEVNULL, stdout=out,
            stderr=out, cwd=self.node.dir, start_new_session=True,
            preexec_fn=die_with_this_test)
        out.close()

    # The two-board test's way of ending binkd's process group (it looks
    # at self.process alone).
    stop = league_binkd_test.Board.stop


def pending(node, to):
    """The bytes of what node's flow file for `to` lists, not yet sent."""
    flow = os.path.join(node.outbound, ftn_net.hex_base(to) + ".flo")
    if not os.path.exists(flow):
        return 0
    total = 0
    with open(flow) as f:
        for line in f.read().splitlines():
            if line and line[0] != "~":
                path = line[1:] if line[0] in "^#" else line
                if os.path.exists(path):
                    total += os.path.getsize(path)
    return total


class Network:
    """Net hubs 1:N/0 with their boards 1:N/1.., linked to each other or
    to a zone hub 1:1/0. Every hub is a board too: the door on the hub's
    own system (a point of it, 1:N/0.1) sends its packet to the hub and
    reads the others in the hub's file area (import_dir)."""

    def __init__(self, root, quentar, binkd, nets, zone_hub):
        self.boards, self.net_hubs = [], []
        self.zone = None
        self.score = 0
        hub_addresses = ["1:%d/0" % (2 + n) for n in range(len(nets))]
        for n, count in enumerate(nets):
            links = {}
            for i in range(1, count + 1):
                address = "1:%d/%d" % (2 + n, i)
                links[address] = "PW%d%d" % (n, i)
                self.add_board(root, address, "B%d-%d" % (2 + n, i),
                               hub_addresses[n], links[address])
            if zone_hub:
                links["1:1/0"] = "ZONE%d" % n
            else:
                for m, other in enumerate(hub_addresses):
                    if m != n:
                        links[other] = "HUBS"
            self.net_hubs.append(self.add_hub(root, hub_addresses[n], links,
                                              "H%d" % (2 + n)))
        if zone_hub:
            self.zone = self.add_hub(root, "1:1/0", {
                a: "ZONE%d" % n for n, a in enumerate(hub_addresses)}, "ZONE")
        self.hubs = self.net_hubs + ([self.zone] if self.zone else [])
        for board in self.boards:
            board.make_key(quentar)
        members = [b.member for b in self.boards]
        for board in self.boards:
            board.configure(members)
        self.mailer = ftn_net.Mailer(self.boards + self.hubs)
        # A board and its hub: over binkd.
        self.leg = (self.boards[0], self.net_hubs[0])
        self.mailer.skip = {(self.leg[0].address, self.leg[1].address),
                            (self.leg[1].address, self.leg[0].address)}
        password = self.leg[1].links[self.leg[0].address]
        self.binkd = [Binkd(binkd, self.leg[0], self.leg[1], password),
                      Binkd(binkd, self.leg[1], self.leg[0], password)]
        self.binkd[0].configure(self.binkd[1])
        self.binkd[1].configure(self.binkd[0])
        self.leg_bytes = 0

    def add_board(self, root, address, board_id, uplink, password,
                  import_dir=None):
        players = []
        for p in range(3):
            # Scores all different: the ranking of equal scores is not
            # what this shows.
            self.score += 7
            players.append(("%s P%d" % (board_id, p), "12-2%d-2026" % p,
                            self.score, 10 + p, 2 + p))
        self.boards.append(ftn_net.Board(root, address, board_id, players,
                                         uplink, password, import_dir))

    def add_hub(self, root, address, links, board_id):
        point = address + ".1"
        links[point] = "LOCAL"
        hub = ftn_net.Hub(root, address, links, local=[point])
        self.add_board(root, point, board_id, address, "LOCAL", hub.area)
        return hub

    def start(self):
        for b in self.binkd:
            b.start()

    def stop(self):
        for b in self.binkd:
            b.stop()

    def carry(self):
        self.mailer.carry()
        board, hub = self.leg
        waiting = [(board, hub), (hub, board)]
        self.leg_bytes += sum(pending(a, b.address) for a, b in waiting)
        end = time.monotonic() + DEADLINE
        while any(pending(a, b.address) for a, b in waiting):
            if time.monotonic() > end:
                check(False, "binkd carried the leg's files within %ds" %
                      DEADLINE)
                return
            time.sleep(0.1)

    def round(self, quentar):
        for board in self.boards:
            board.run(quentar, "--league-import")
        for board in self.boards:
            board.run(quentar, "--league-export")
        self.carry()
        for hub in self.hubs:
            hub.process()
            self.carry()

    def everyone_lists_all(self):
        ids = {b.board_id for b in self.boards}
        return all(b.boards_listed() == ids for b in self.boards)


def check_tic_at(board, sender, hubs):
    """A TIC in board's inbound for sender's packet, as FTS-5006 has it."""
    for name in sorted(os.listdir(board.inbound)):
        if not name.upper().endswith(".TIC"):
            continue
        with open(os.path.join(board.inbound, name), encoding="latin-1") as f:
            tic = ftn_net.parse_tic(f.read())
        if tic.get("origin") != sender.address:
            continue
        data = open(os.path.join(board.inbound, tic["file"]), "rb").read()
        hops = [p.split()[0] for p in tic["path"]]
        check(hops == [sender.address] + [h.address for h in hubs],
              "the Path lines name every system on the way: %r" % hops)
        check(sender.address in tic["seenby"] and
              board.address in tic["seenby"],
              "Seenby holds the sender and the receiver: %r" % tic["seenby"])
        check(tic["from"] == hubs[-1].address and
              tic["to"] == board.address,
              "From is the last hub, To the board: %r" % tic)
        check(tic.get("pw") == hubs[-1].links[board.address],
              "Pw is the last link's password")
        check(int(tic["crc"], 16) == ftn_net.zlib.crc32(data) and
              int(tic["size"]) == len(data) and
              tic["file"] == sender.board_id + ".QLP" and
              tic["replaces"] == tic["file"] and
              tic["area"].upper() == ftn_net.AREA,
              "Area, File, Replaces, Size and Crc are the packet's: %r" % tic)
        return True
    return False


def run_test(quentar, net):
    a = net.boards[0]
    far = [b for b in net.boards if b.board_id == "B3-1"][0]
    net.round(quentar)
    # A's packet went over binkd to 1:2/0, then to 1:3/0, then to D.
    net.net_hubs[1].process()
    net.carry()
    check(check_tic_at(far, a, net.net_hubs),
          "a board of the other hub received A's packet with its TIC")
    rounds = 1
    while not net.everyone_lists_all() and rounds < 5:
        net.round(quentar)
        rounds += 1
    for board in net.boards:
        board.run(quentar, "--league-import")
    check(net.everyone_lists_all(),
          "every board's bulletin lists all %d boards" % len(net.boards))
    tables = {tuple(b.top_ten()) for b in net.boards}
    check(len(tables) == 1 and len(next(iter(tables))) == 10,
          "every board shows the same top ten: %r" % tables)
    for board in net.boards:
        log = board.read("QUENTAR.LGL").decode("cp437", errors="replace")
        check("refused" not in log, "%s refused nothing: %s" % (
            board.board_id, [l for l in log.splitlines() if "refused" in l]))
        check(not [n for n in os.listdir(board.inbound)
                   if n.endswith(".bad")], "%s set nothing aside" %
              board.board_id)
    for hub in net.net_hubs:
        check(not hub.refused, "hub %s refused nothing: %r" % (
            hub.address, hub.refused))
    # No board was ever sent its own packet back.
    for hub in net.net_hubs:
        for to, name in hub.sent:
            owner = [b for b in net.boards if b.board_id + ".QLP" == name]
            check(not owner or owner[0].address != to,
                  "%s sent %s back to its own board" % (hub.address, name))
    standings = far.read("QUENTAR.LGS")
    far.run(quentar, "--league-import")
    check(far.read("QUENTAR.LGS") == standings,
          "importing again changes nothing")


def timed(run, times):
    spent = []
    for _ in range(times):
        start = time.perf_counter()
        run()
        spent.append(time.perf_counter() - start)
    return statistics.median(spent)


def run_bench(quentar, net):
    print("league over a file echo: %d boards (1 zone hub, %d net hubs, %d "
          "other boards), one leg over binkd" % (
              len(net.boards), len(net.net_hubs),
              len(net.boards) - len(net.hubs)))
    rounds = 0
    while rounds < 10:
        start = time.perf_counter()
        before_sent = dict(net.mailer.sent)
        before_received = dict(net.mailer.received)
        net.round(quentar)
        rounds += 1
        sent = [net.mailer.sent[b.address] - before_sent[b.address]
                for b in net.boards[1:]]
        received = [net.mailer.received[b.address] -
                    before_received[b.address] for b in net.boards[1:]]
        for board in net.boards:
            board.run(quentar, "--league-import")
        listed = min(len(b.boards_listed()) for b in net.boards)
        print("round %d: %.1f s; a board sent %d bytes and received %d "
              "(median; most %d); every bulletin lists at least %d boards" % (
                  rounds, time.perf_counter() - start,
                  statistics.median(sent), statistics.median(received),
                  max(received), listed))
        if net.everyone_lists_all():
            break
    print("rounds until every bulletin lists all %d boards: %d" % (
        len(net.boards), rounds))
    print("the binkd leg carried %d bytes" % net.leg_bytes)

    # One board's import of 199 packets with their TIC files.
    board = [b for b in net.boards if b.board_id == "B11-1"][0]
    packets = sorted(n for n in os.listdir(net.zone.area)
                     if n.endswith(".QLP") and n != board.board_id + ".QLP")
    packets += [n for n in os.listdir(net.net_hubs[-1].area)
                if n.endswith(".QLP") and n not in packets and
                n != board.board_id + ".QLP"]
    hub = net.net_hubs[-1]
    password = hub.links[board.address]

    def fill():
        for name in os.listdir(board.inbound):
            os.remove(os.path.join(board.inbound, name))
        if os.path.exists(os.path.join(board.door, "QUENTAR.LGS")):
            os.remove(os.path.join(board.door, "QUENTAR.LGS"))
        for i, name in enumerate(packets):
            source = os.path.join(net.zone.area, name)
            if not os.path.exists(source):
                source = os.path.join(hub.area, name)
            data = open(source, "rb").read()
            shutil.copyfile(source, os.path.join(board.inbound, name))
            tic = {"area": ftn_net.AREA, "from": hub.address,
                   "to": board.address, "file": name, "replaces": name,
                   "size": str(len(data)),
                   "crc": "%08X" % ftn_net.zlib.crc32(data),
                   "path": [], "seenby": [board.address], "pw": password}
            with open(os.path.join(board.inbound, "T%07d.TIC" % i), "w",
                      newline="") as f:
                f.write(ftn_net.write_tic(tic))

    spent = []
    for _ in range(5):
        fill()
        start = time.perf_counter()
        out = board.run(quentar, "--league-import")
        spent.append(time.perf_counter() - start)
        check(out.count(" taken: ") == len(packets),
              "the import took all %d packets" % len(packets))
    print("one board's import of %d packets with their TIC files: %.3f s "
          "(median of 5; target <= 0.5 s)" % (len(packets),
                                              statistics.median(spent)))
    ranked = timed(lambda: board.run(quentar, "--league-import"), 11)
    print("a run that ranks %d boards into the bulletins (nothing to "
          "import; the whole program, start to exit): %.1f ms (median of "
          "11; target <= 50 ms)" % (len(packets) + 1, ranked * 1000))


def main():
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    if len(sys.argv) not in (2, 3):
        print(__doc__)
        return 2
    quentar = os.path.abspath(sys.argv[1])
    bench = sys.argv[2:] == ["--bench"]
    binkd = install_binkd()
    if not binkd:
        print("SKIP: binkd is not installed and could not be installed "
              "(apt-get install binkd, or scripts/install-deps.sh)")
        return SKIP
    root = tempfile.mkdtemp(prefix="quentar-echo-")
    net = None
    try:
        if bench:
            net = Network(root, quentar, binkd, [19] * 9 + [18],
                          zone_hub=True)
        else:
            net = Network(root, quentar, binkd, [3, 3], zone_hub=False)
        net.start()
        time.sleep(0.5)
        if bench:
            run_bench(quentar, net)
        else:
            run_test(quentar, net)
    finally:
        if net:
            net.stop()
        if failures and net:
            for b in net.binkd:
                if os.path.exists(b.log):
                    print("---", b.log)
                    print(open(b.log, errors="replace").read()[-3000:])
        shutil.rmtree(root, ignore_errors=True)
    return finish(None if bench else
                  "league over a file echo: all checks passed")


if __name__ == "__main__":
    sys.exit(main())
