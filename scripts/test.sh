#!/usr/bin/env bash
# Installs what is missing (with apt-get), builds the door and runs all its
# tests three times: the normal build with g++ in build/, the same with
# clang++ in build-clang/, then a build with the address and
# undefined-behaviour sanitizers in build-asan/; then clang-tidy over the
# door's own code, the layout check of .clang-format, and every fuzz target
# for a few seconds (build-fuzz/; any finding fails). Ends with the summary of each run and one verdict
# line: "test.sh: PASS ..." or "test.sh: FAIL ..." with the step that failed.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs="$(nproc)"
logs="$(mktemp -d)"
step="installing the build tools"
verdict() {
  local status=$?
  rm -rf "$logs"
  local took="$((SECONDS / 60)) min $((SECONDS % 60)) s"
  if [ "$status" -eq 0 ]; then
    echo "test.sh: PASS: 3 builds, $total_tests tests passed, clang-tidy," \
         "layout and fuzzers clean, in $took"
  else
    echo "test.sh: FAIL while $step (status $status), after $took"
  fi
}
total_tests=0
trap verdict EXIT
# Said before anything is installed: what this machine may get.
echo "test.sh: installs with apt-get what is missing of the build tools" \
     "(scripts/install-deps.sh lists them); the arm64 and armhf package" \
     "tests, run as root, add those architectures to dpkg" \
     "(dpkg --add-architecture) and install their cross toolchains, C" \
     "libraries and qemu-user"
scripts/install-deps.sh

run_build() {
  local dir="$1"
  shift
  step="building in $dir"
  cmake -S . -B "$dir" "$@"
  cmake --build "$dir" -j"$jobs"
  step="testing in $dir"
  # The package tests build the whole door again and run its tests, each
  # with every core: they run on their own, one at a time, so that they
  # never starve the timing of any test.
  ctest --test-dir "$dir" --output-on-failure -j"$jobs" -E '^debian_package' |
    tee "$logs/$dir.log"
  ctest --test-dir "$dir" --output-on-failure -j1 -R '^debian_package' |
    tee -a "$logs/$dir.log"
  local n
  for n in $(sed -n 's/.* tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' \
               "$logs/$dir.log"); do
    total_tests=$((total_tests + n))
  done
}

run_build build -DQUENTAR_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
run_build build-clang -DQUENTAR_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++
run_build build-asan -DQUENTAR_WERROR=ON -DCMAKE_BUILD_TYPE=Debug -DQUENTAR_SANITIZE=ON -DQUENTAR_BENCH=OFF
step="running clang-tidy"
scripts/tidy.sh build
step="checking the layout"
scripts/format.sh
step="fuzzing"
fuzz/run.sh 4
step="summing up"

echo
for dir in build build-clang build-asan; do
  echo "== $dir"
  grep -E "tests passed|tests failed|Total Test time" "$logs/$dir.log"
done
