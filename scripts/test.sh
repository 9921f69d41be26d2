#!/usr/bin/env bash
# Installs what is missing (with apt-get), builds the door and runs all its
# tests three times: the normal build with g++ in build/, the same with
# clang++ in build-clang/, then a build with the address and
# undefined-behaviour sanitizers in build-asan/; then clang-tidy over the
# door's own code, then every fuzz target for a few seconds (build-fuzz/;
# any finding fails). Ends with the summary of each run.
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

run_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
run_build build-clang -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++
run_build build-asan -DCMAKE_BUILD_TYPE=Debug -DQUENTAR_SANITIZE=ON -DQUENTAR_BENCH=OFF
scripts/tidy.sh build
fuzz/run.sh 4

echo
for dir in build build-clang build-asan; do
  echo "== $dir"
  grep -E "tests passed|tests failed|Total Test time" "$logs/$dir.log"
done
