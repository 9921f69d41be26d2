#!/usr/bin/env bash
# A local visit on this terminal: builds the door, makes demo/ with the
# sample configuration and the caller's instructions, and runs the door in
# demo/ with /L (it asks for your name; no dropfile, no caller's line).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target quentar

mkdir -p demo
if [ ! -f demo/quentar.cfg ]; then
  cp quentar.cfg.sample demo/quentar.cfg
fi
cp PLAYER.DOC demo/PLAYER.DOC

cd demo
status=0
"$root/build/quentar" quentar.cfg /L || status=$?
echo
echo "quentar ended with status $status; the user file and the bulletins are in demo/."
exit "$status"
