#!/usr/bin/env python3
"""The README's league schedules run as written.

The cron line is run by sh with cron's PATH (no /usr/games), the
program's path swapped for the built one and the door's directory for a
test board's: the import and the export both run, the export even when
the import is refused. The systemd unit names the program by its full
path, sets UMask=, and does not let a failed import skip the export
("-" before the import's ExecStart).

Usage: readme_schedule_test.py QUENTAR_BINARY README
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

from league_checks import check, door_config, finish

PROGRAM = "/usr/games/quentar"
DOOR = "/srv/bbs/doors/quentar"
def main():
    quentar, readme = os.path.abspath(sys.argv[1]), sys.argv[2]
    text = open(readme, encoding="utf-8").read()
    league = text[text.index("## A league across boards"):]
    cron = [l.strip() for l in league.splitlines()
            if re.match(r"\s+\*/\d+ \* \* \* \* ", l)]
    check(len(cron) == 1, "one cron line in the league's set-up: %r" % cron)
    unit = league[league.index("quentar-league.service"):]
    unit = unit[:unit.index("quentar-league.timer")]
    starts = [l.strip() for l in unit.splitlines()
              if l.strip().startswith("ExecStart=")]
    check(len(starts) == 2 and starts[0].startswith("ExecStart=-" + PROGRAM +
                                                   " --league-import") and
          starts[1].startswith("ExecStart=" + PROGRAM + " --league-export"),
          "the unit imports (its failure ignored), then exports: %r" % starts)
    check(re.search(r"^\s+UMask=0\d\d\d$", unit, re.M) is not None,
          "the unit sets UMask=")
    for line in cron + starts:
        bare = re.findall(r"(?:^|[\s;{=-])quentar --", line)
        check(not bare, "no bare quentar in %r" % line)
    if not cron:
        return 1

    root = tempfile.mkdtemp(prefix="quentar-schedule-")
    try:
        door = os.path.join(root, "door")
        for d in ("door", "inb", "outb"):
            os.makedirs(os.path.join(root, d))
        with open(os.path.join(door, "quentar.cfg"), "w") as f:
            f.write(door_config("Quiet Harbour BBS"))
        with open(os.path.join(door, "QUENTAR.LGC"), "w") as f:
            f.write("board = HARBOUR\n")
        made = subprocess.run([quentar, "--league-key"], cwd=door,
                              capture_output=True, timeout=30)
        member = made.stdout.decode().splitlines()[-1]
        with open(os.path.join(door, "QUENTAR.LGC"), "w") as f:
            f.write("\n".join([
                "league = Harbour League", "board = HARBOUR", member,
                "member = LIGHT " + "ab" * 32,
                "inbound = " + os.path.join(root, "inb"),
                "outbound = " + os.path.join(root, "outb"), "zone = 1",
                "node = 1:1/2", "ansi_bulletin = LEAGUE.ANS",
                "plain_bulletin = LEAGUE.ASC"]) + "\n")
        # The import fails (its inbound is not there); the export runs
        # all the same.
        os.rmdir(os.path.join(root, "inb"))
        command = cron[0].split(" ", 5)[5]
        command = command.replace(PROGRAM, quentar).replace(DOOR, door)
        done = subprocess.run(["/bin/sh", "-c", command],
                              env={"PATH": "/usr/bin:/bin", "HOME": root},
                              capture_output=True, timeout=60)
        err = done.stderr.decode(errors="replace")
        check("not found" not in err, "every command was found: %r" % err)
        check("Listing the inbound directory" in err,
              "the cron line ran the import: %r" % err)
        check(os.path.exists(os.path.join(root, "outb", "00010002.flo")),
              "the cron line exported after the import failed")
    finally:
        shutil.rmtree(root, ignore_errors=True)
    return finish("README schedules: all checks passed")


if __name__ == "__main__":
    sys.exit(main())
