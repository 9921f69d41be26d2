#!/usr/bin/env bash
# Builds an optimised door in build-bench and runs every benchmark. The
# figures are printed, not judged: compare them with the targets they show.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQUENTAR_TESTS=OFF >/dev/null
cmake --build build-bench -j"$(nproc)" >/dev/null
for bench in build-bench/bench/*_bench; do
  "$bench"
done
# The league over a file echo (needs binkd; skipped without it).
bench/league_echo_bench.sh build-bench/quentar || [ $? -eq 77 ]
