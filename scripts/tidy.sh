#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over the door's own code,
# using the compile commands of a build directory (build/ by default).
# Exits non-zero on any finding.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build}"
if [ ! -f "$dir/compile_commands.json" ]; then
  cmake -S . -B "$dir" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
fi
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
status=0
ls text/*.cc platform/posix/*.cc session/*.cc session/serial/*.cc game/*.cc \
  render/*.cc records/*.cc visit/*.cc admin/*.cc main.cc |
  xargs -P"$(nproc)" -n1 clang-tidy -p "$dir" --quiet >"$out" 2>&1 || status=$?
grep -v 'warnings\? generated\.$' "$out" || true
if [ "$status" -ne 0 ]; then
  echo "clang-tidy: findings above" >&2
  exit 1
fi
echo "clang-tidy: no findings"
