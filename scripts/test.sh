#!/usr/bin/env bash
# Installs what is missing (with apt-get), builds the door and runs all its
# tests twice: the normal build in build/, then a build with the address and
# undefined-behaviour sanitizers in build-asan/. Ends with the summary of
# each run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs="$(nproc)"
logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT

run_build() {
  local dir="$1"
  shift
  cmake -S . -B "$dir" "$@"
  cmake --build "$dir" -j"$jobs"
  ctest --test-dir "$dir" --output-on-failure -j"$jobs" | tee "$logs/$dir.log"
}

run_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
run_build build-asan -DCMAKE_BUILD_TYPE=Debug -DQUENTAR_SANITIZE=ON -DQUENTAR_BENCH=OFF

echo
for dir in build build-asan; do
  echo "== $dir"
  grep -E "tests passed|tests failed|Total Test time" "$logs/$dir.log"
done
