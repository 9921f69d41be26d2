#!/usr/bin/env bash
# Checks that the door's C and C++ files (its code, tests, benchmarks and
# fuzz targets) are laid out as .clang-format says; exits non-zero with the
# files that are not. With --fix, lays them out instead.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cc' '*.h' '*.c')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
bad=()
for f in "${files[@]}"; do
  if ! clang-format --dry-run --Werror "$f" >/dev/null 2>&1; then
    bad+=("$f")
  fi
done
if ((${#bad[@]} > 0)); then
  printf '%s\n' "${bad[@]}"
  echo "format: the files above differ from .clang-format (scripts/format.sh --fix)" >&2
  exit 1
fi
echo "format: every file as .clang-format says"
