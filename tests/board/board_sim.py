#!/usr/bin/env python3
"""A small board for tests: it runs the door the way native Linux boards run
stdio doors.

It listens on a loopback port. A caller connects and sends its name and a line
feed (the board's log-in); the board writes a DOOR.SYS for that connection in a
node directory of its own and starts the door with a pseudo-terminal in cooked
mode as its controlling terminal, standard input and standard output, bridged
to the connection. All nodes share the door's directory, so they share
QUENTAR.USR and the bulletins.
"""

import fcntl
import os
import pty
import select
import socket
import termios
import threading
import time

DOOR_SYS_TEMPLATE = [
    "COM1:",        # 1  port
    "38400",        # 2  speed
    "8",            # 3
    "{node}",       # 4  node
    "38400",        # 5
    "Y", "Y", "Y", "Y",  # 6-9
    "{name}",       # 10 caller's name
    "Somewhere",    # 11
    "555-0100", "555-0100", "PASSWORD",  # 12-14
    "100",          # 15 security level
    "1",            # 16 calls
    "12-22-2026",   # 17 last call
    "{seconds}",    # 18 seconds left
    "{minutes}",    # 19 minutes left
    "GR",           # 20 graphics
]


def write_config(path, name, dropfile, door_dir):
    lines = [
        "TEST BOARD",
        "",
        dropfile,
        os.path.join(door_dir, "HIGHANSI.TXT"),
        os.path.join(door_dir, "HIGHPLAIN.TXT"),
        "50",
        "1",
        "0",
        "Y",
        "N",
        "",
        "30",
    ]
    with open(path, "w", newline="") as f:
        f.write("\r\n".join(lines) + "\r\n")


class Board:
    def __init__(self, door, door_dir, seconds=3600):
        self.door = door
        self.door_dir = door_dir
        self.seconds = seconds
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(32)
        self.port = self.sock.getsockname()[1]
        self.results = []          # (node, name, exit status)
        self.lock = threading.Lock()
        self.threads = []
        self.next_node = 1
        self.stopping = False

    def serve(self, connections):
        """Accepts `connections` callers, each on a node thread of its own."""
        for _ in range(connections):
            conn, _ = self.sock.accept()
            node = self.next_node
            self.next_node += 1
            t = threading.Thread(target=self.run_node, args=(conn, node))
            t.start()
            self.threads.append(t)
        for t in self.threads:
            t.join(120)
        self.sock.close()

    def read_name(self, conn):
        name = b""
        conn.settimeout(10)
        while not name.endswith(b"\n"):
            chunk = conn.recv(1)
            if not chunk:
                return None
            name += chunk
        conn.settimeout(None)
        return name.strip().decode("latin-1")

    def run_node(self, conn, node):
        name = self.read_name(conn)
        if name is None:
            conn.close()
            return
        node_dir = os.path.join(self.door_dir, "node%d" % node)
        os.makedirs(node_dir, exist_ok=True)
        dropfile = os.path.join(node_dir, "DOOR.SYS")
        fields = {"node": node, "name": name, "seconds": self.seconds,
                  "minutes": self.seconds // 60}
        with open(dropfile, "w", newline="") as f:
            for line in DOOR_SYS_TEMPLATE:
                f.write(line.format(**fields) + "\r\n")
        config = os.path.join(node_dir, "quentar.cfg")
        write_config(config, name, dropfile, self.door_dir)

        master, slave = pty.openpty()
        log = open(os.path.join(node_dir, "stderr.log"), "wb")
        pid = os.fork()
        if pid == 0:  # the door
            try:
                os.setsid()
                fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
                os.dup2(slave, 0)
                os.dup2(slave, 1)
                os.dup2(log.fileno(), 2)
                os.close(master)
                os.chdir(self.door_dir)
                os.execv(self.door, [self.door, config])
            finally:
                os._exit(127)
        os.close(slave)
        log.close()
        self.bridge(conn, master)
        _, status = os.waitpid(pid, 0)
        code = os.waitstatus_to_exitcode(status)
        with self.lock:
            self.results.append((node, name, code))

    def bridge(self, conn, master):
        """Copies bytes both ways until either side is gone."""
        deadline = time.monotonic() + 120
        caller_open = True
        try:
            while time.monotonic() < deadline:
                fds = [master] + ([conn] if caller_open else [])
                ready, _, _ = select.select(fds, [], [], 0.5)
                if conn in ready:
                    try:
                        data = conn.recv(4096)
                    except OSError:  # reset by the caller
                        data = b""
                    if not data:
                        # The caller hung up: the board drops the line.
                        caller_open = False
                        break
                    os.write(master, data)
                if master in ready:
                    try:
                        data = os.read(master, 4096)
                    except OSError:
                        data = b""
                    if not data:
                        break
                    try:
                        conn.sendall(data)
                    except OSError:
                        caller_open = False
                        break
        finally:
            try:
                conn.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            conn.close()
            os.close(master)
