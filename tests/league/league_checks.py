"""What the league's Python tests share: the checks and their failures
(one list, whichever module checks), a door directory's configuration and
user file as a board has them, and the last line of a run."""
import struct

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def finish(passed):
    """The exit status: 1 after any failure, else 0 and `passed` printed
    (None prints nothing)."""
    if failures:
        print("%d failures" % len(failures))
        return 1
    if passed:
        print(passed)
    return 0


def door_config(bbs):
    """The door's twelve-line configuration for a board named `bbs`."""
    lines = [bbs, "not used", "DOOR.SYS", "HIGH.ANS", "HIGH.ASC", "5", "1",
             "0", "Y", "Y", "not used", "30"]
    return "\r\n".join(lines) + "\r\n"


def record(name, date, score, played, won):
    """A user file's record."""
    return (name.encode("cp437").ljust(50, b" ") + date.encode("ascii") +
            struct.pack("<iihi", score, played, 0, won) + b"N")
