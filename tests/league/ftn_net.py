"""A small FTN network on one machine, for the league's file echo: boards
(real door directories run by the real door), hubs that pass files and
their TIC files on as FTS-5006 describes, and a mailer that carries what a
Binkley-style outbound lists to the inbound of the system it names.

A hub takes each TIC of its inbound whose area it carries, whose Pw is the
password of the link in From and whose file has the TIC's Size and Crc;
files the file in its file area (Replaces: the older file of that name
goes), then sends file and a new TIC to every link of the area that is
not in the TIC's Seenby: From and To and Pw its own, a Path line of its
own added, Seenby all that had it plus those it sends to. It does not add
itself to Seenby (an importer must not expect the hub there), and it sends
nothing back to a sender that is in Seenby (the door always is).
"""
import os
import shutil
import subprocess
import time
import zlib

from league_checks import door_config, record

LEAGUE = "Harbour League"
AREA = "QLEAGUE"


def hex_base(address):
    """The flow file's name (without extension) of a zone-1 node."""
    zone, rest = address.split(":")
    net, node = rest.split("/")
    node = node.split(".")[0]
    return "%04x%04x" % (int(net), int(node))


def address_of_base(base):
    return "1:%d/%d" % (int(base[:4], 16), int(base[4:8], 16))


def parse_tic(text):
    """The TIC's fields: single keywords lower-cased to their value,
    'path' and 'seenby' as lists."""
    fields = {"path": [], "seenby": []}
    for line in text.replace("\r\n", "\n").split("\n"):
        line = line.strip()
        if not line:
            continue
        keyword, _, value = line.partition(" ")
        keyword = keyword.lower()
        value = value.strip()
        if keyword == "path":
            fields["path"].append(value)
        elif keyword == "seenby":
            fields["seenby"].extend(value.split())
        else:
            fields[keyword] = value
    return fields


def write_tic(fields):
    lines = []
    for keyword in ("Area", "Origin", "From", "To", "File", "Replaces",
                    "Size", "Crc", "Desc", "Created"):
        if keyword.lower() in fields:
            lines.append("%s %s" % (keyword, fields[keyword.lower()]))
    lines += ["Path " + p for p in fields["path"]]
    lines += ["Seenby " + s for s in fields["seenby"]]
    if fields.get("pw"):
        lines.append("Pw " + fields["pw"])
    return "".join(l + "\r\n" for l in lines)


class Node:
    """A system with a Binkley-style outbound and an inbound."""

    def __init__(self, root, address):
        self.address = address
        self.dir = os.path.join(root, address.replace(":", "-").replace(
            "/", "-"))
        self.inbound = os.path.join(self.dir, "inb")
        self.outbound = os.path.join(self.dir, "outb")
        for d in (self.inbound, self.outbound):
            os.makedirs(d, exist_ok=True)


class Hub(Node):
    def __init__(self, root, address, links, local=()):
        """links: {address: password} of every system linked to the area;
        local: those of them that read the file area itself (the door on
        the hub's own system): files are taken from them, never sent."""
        super().__init__(root, address)
        self.links = dict(links)
        self.local = set(local)
        self.area = os.path.join(self.dir, "area")
        os.makedirs(self.area, exist_ok=True)
        self.refused = []
        self.sent = []  # (to, file) for the tests

    def queue(self, to, name, data, tic):
        """File and TIC into a directory of the outbound for `to`, listed
        in its flow file to be deleted once sent."""
        folder = os.path.join(self.outbound, "for-" + hex_base(to))
        os.makedirs(folder, exist_ok=True)
        stamp = "%07X" % (zlib.crc32((to + name + str(time.time_ns()))
                                     .encode()) & 0xfffffff)
        paths = [os.path.join(folder, name),
                 os.path.join(folder, "H" + stamp + ".TIC")]
        with open(paths[0], "wb") as f:
            f.write(data)
        with open(paths[1], "w", newline="") as f:
            f.write(tic)
        with open(os.path.join(self.outbound, hex_base(to) + ".flo"),
                  "a") as f:
            f.write("".join("^" + p + "\n" for p in paths))
        self.sent.append((to, name))

    def process(self, now=None):
        """Every TIC of the inbound; returns how many it passed on."""
        now = int(now or time.time())
        passed = 0
        for name in sorted(os.listdir(self.inbound)):
            if not name.upper().endswith(".TIC"):
                continue
            tic_path = os.path.join(self.inbound, name)
            with open(tic_path, encoding="latin-1") as f:
                tic = parse_tic(f.read())
            file_path = os.path.join(self.inbound, tic.get("file", "?"))
            if not os.path.exists(file_path):
                continue  # its file has not come yet
            with open(file_path, "rb") as f:
                data = f.read()
            why = None
            if tic.get("area", "").upper() != AREA:
                why = "area"
            elif tic.get("from") not in self.links or \
                    self.links[tic["from"]].upper() != tic.get("pw", "").upper():
                why = "password"
            elif int(tic.get("size", -1)) != len(data) or \
                    int(tic.get("crc", "0"), 16) != zlib.crc32(data):
                why = "crc"
            if why:
                self.refused.append((name, why))
                os.rename(tic_path, tic_path + ".bad")
                continue
            kept = os.path.join(self.area, tic["file"])
            with open(kept, "wb") as f:  # Replaces: one file a name
                f.write(data)
            seen = list(tic["seenby"])
            targets = [a for a in self.links
                       if a not in seen and a not in self.local]
            out = dict(tic)
            out["path"] = tic["path"] + ["%s %d %s" % (
                self.address, now,
                time.strftime("%a %b %d %H:%M:%S %Y UTC", time.gmtime(now)))]
            out["seenby"] = seen + targets
            out["from"] = self.address
            for to in targets:
                out["to"] = to
                out["pw"] = self.links[to]
                self.queue(to, tic["file"], data, write_tic(out))
                passed += 1
            os.remove(tic_path)
            os.remove(file_path)
        return passed


class Board(Node):
    def __init__(self, root, address, board_id, players, uplink, password,
                 import_dir=None):
        super().__init__(root, address)
        self.board_id = board_id
        self.door = os.path.join(self.dir, "door")
        os.makedirs(self.door, exist_ok=True)
        self.write("quentar.cfg", door_config(board_id + " BBS"))
        with open(os.path.join(self.door, "QUENTAR.USR"), "wb") as f:
            f.write(b"".join(record(*p) for p in players))
        self.uplink, self.password = uplink, password
        self.import_dir = import_dir
        self.member = None

    def make_key(self, quentar):
        """The board's own key pair; its member line, as the door prints
        it for the other sysops."""
        self.write("QUENTAR.LGC", "board = %s\n" % self.board_id)
        out = self.run(quentar, "--league-key")
        self.member = [l for l in out.splitlines()
                       if l.startswith("member = ")][0]

    def configure(self, members):
        self.write("QUENTAR.LGC", "\n".join([
            "league = " + LEAGUE,
            "board = " + self.board_id,
        ] + members + [
            "inbound = " + self.inbound,
            "outbound = " + self.outbound,
            "zone = 1",
            "address = " + self.address,
            "uplink = %s %s" % (self.uplink, self.password),
            "file_echo = " + AREA.lower(),
            "ansi_bulletin = LEAGUE.ANS",
            "plain_bulletin = LEAGUE.ASC",
            "board_table = yes",
        ] + (["import_dir = " + self.import_dir] if self.import_dir else []))
            + "\n")

    def write(self, name, text):
        with open(os.path.join(self.door, name), "w", encoding="latin-1") as f:
            f.write(text)

    def read(self, name):
        with open(os.path.join(self.door, name), "rb") as f:
            return f.read()

    def run(self, quentar, verb):
        done = subprocess.run([quentar, verb, "quentar.cfg"], cwd=self.door,
                              capture_output=True, timeout=60)
        if done.returncode != 0:
            raise RuntimeError("%s %s: status %d: %s%s" % (
                self.board_id, verb, done.returncode,
                done.stdout.decode(errors="replace"),
                done.stderr.decode(errors="replace")))
        return done.stdout.decode(errors="replace")

    def bulletin(self):
        return self.read("LEAGUE.ASC").decode("cp437")

    def boards_listed(self):
        """The board ids of the bulletin's table of boards."""
        text = self.bulletin()
        table = text[text.find(" BOARD       PLAYERS"):].split("\r\n")[1:]
        return {line.split()[0] for line in table if line.strip()}

    def top_ten(self):
        """The bulletin's ranked rows: its lines 9 to 18."""
        return self.bulletin().split("\r\n")[8:18]


class Mailer:
    """Carries what each system's flow files list to the inbound of the
    system the flow file names, as a mailer would: '^' deleted once sent,
    no prefix kept, the line then marked sent ('~'). A file of a name the
    inbound has already is written as "<name>.N" (binkd's way)."""

    def __init__(self, nodes):
        self.nodes = {n.address: n for n in nodes}
        self.sent = {a: 0 for a in self.nodes}
        self.received = {a: 0 for a in self.nodes}
        self.skip = set()  # (from, to) pairs a real mailer carries

    def carry(self):
        moved = 0
        for node in list(self.nodes.values()):
            for name in sorted(os.listdir(node.outbound)):
                if not name.endswith(".flo"):
                    continue
                to = address_of_base(name[:8])
                if (node.address, to) in self.skip or to not in self.nodes:
                    continue
                flow = os.path.join(node.outbound, name)
                target = self.nodes[to].inbound
                with open(flow) as f:
                    lines = f.read().splitlines()
                for line in lines:
                    if not line or line[0] == "~":
                        continue
                    path = line[1:] if line[0] in "^#" else line
                    if not os.path.exists(path):
                        continue
                    base = os.path.basename(path)
                    dest = os.path.join(target, base)
                    n = 0
                    while os.path.exists(dest):
                        n += 1
                        dest = os.path.join(target, "%s.%d" % (base, n))
                    shutil.copyfile(path, dest + ".part")
                    os.rename(dest + ".part", dest)
                    size = os.path.getsize(dest)
                    self.sent[node.address] += size
                    self.received[to] += size
                    moved += 1
                    if line[0] == "^":
                        os.remove(path)
                os.remove(flow)
        return moved
