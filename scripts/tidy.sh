#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over the door's own code,
# using the compile commands of a build directory (build/ by default).
# Exits non-zero on any finding, and on a system or stream header included
# above the platform layer.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build}"
if [ ! -f "$dir/compile_commands.json" ]; then
  cmake -S . -B "$dir" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
fi
# The system's own headers (POSIX, the C library's .h headers, errno and
# signals) belong to platform/posix/ alone: every other layer reaches the
# machine through the platform interfaces. A library's own header is no
# system header: libsodium's (the league's signatures) and zlib's (the CRC-32
# of its TIC files) are named here.
leaks="$(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<([^>]*\.h|cerrno|csignal)>' \
  text/*.h text/*.cc session/*.h session/*.cc session/serial/*.h \
  session/serial/*.cc game/*.h game/*.cc render/*.h render/*.cc \
  records/*.h records/*.cc visit/*.h visit/*.cc admin/*.h admin/*.cc league/*.h league/*.cc \
  2>/dev/null | grep -vE ':[[:space:]]*#[[:space:]]*include[[:space:]]*<(sodium|zlib)\.h>' || true)"
if [ -n "$leaks" ]; then
  echo "$leaks"
  echo "system headers above the platform layer: move the call into platform/posix/" >&2
  exit 1
fi
# Nor do the C++ streams: the screens are frames, the files go through the
# file system, and the sysop's commands give their words back as text
# (session/sysop_command.h) for main.cc to write.
streams="$(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<(iostream|istream|ostream|fstream|sstream|iosfwd|streambuf|iomanip|syncstream|spanstream|strstream)>' \
  text/*.h text/*.cc session/*.h session/*.cc session/serial/*.h \
  session/serial/*.cc game/*.h game/*.cc render/*.h render/*.cc \
  records/*.h records/*.cc visit/*.h visit/*.cc admin/*.h admin/*.cc league/*.h league/*.cc \
  main.cc 2>/dev/null || true)"
if [ -n "$streams" ]; then
  echo "$streams"
  echo "stream headers above the platform layer: build the text, and let main.cc or platform/posix/ write it" >&2
  exit 1
fi
# Each layer sees only the staged headers of the layers below it; a path
# with ".." would reach a header of any layer from the source tree instead.
climbs="$(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*/)?\.\./' \
  text/*.h text/*.cc platform/*.h platform/posix/*.h platform/posix/*.cc \
  platform/posix/files/*.h platform/posix/files/*.cc \
  session/*.h session/*.cc session/serial/*.h session/serial/*.cc \
  game/*.h game/*.cc render/*.h render/*.cc records/*.h records/*.cc \
  visit/*.h visit/*.cc admin/*.h admin/*.cc league/*.h league/*.cc main.cc 2>/dev/null || true)"
if [ -n "$climbs" ]; then
  echo "$climbs"
  echo "includes with \"..\": name the header from the top of the tree" >&2
  exit 1
fi
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
status=0
ls text/*.cc platform/posix/*.cc platform/posix/files/*.cc session/*.cc session/serial/*.cc game/*.cc \
  render/*.cc records/*.cc visit/*.cc admin/*.cc league/*.cc main.cc |
  xargs -P"$(nproc)" -n1 clang-tidy -p "$dir" --quiet >"$out" 2>&1 || status=$?
grep -v 'warnings\? generated\.$' "$out" || true
if [ "$status" -ne 0 ]; then
  echo "clang-tidy: findings above" >&2
  exit 1
fi
echo "clang-tidy: no findings"
