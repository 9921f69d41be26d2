#!/usr/bin/env bash
# Installs the door from the source into a temporary prefix and runs it from
# there: a local visit, then several callers at once on a board-like set-up.
# (The Debian package has its own test, package_test.sh.)
# Usage: install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
src=$2
prefix=$(mktemp -d /tmp/quentar-prefix-XXXXXX)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
# bin/ and share/ unless the build chose others (the Debian package's build
# chooses games/ and share/games/).
dir() {
  sed -n "s|^CMAKE_INSTALL_$1:[A-Z]*=||p" "$build/CMakeCache.txt"
}
bin=$(dir BINDIR)
bin=${bin:-bin}
data=$(dir DATADIR)
data=${data:-share}
for f in "$bin/quentar" "$data/quentar/PLAYER.DOC" \
         "$data/quentar/quentar.cfg.sample" share/man/man6/quentar.6; do
  if [ ! -f "$prefix/$f" ]; then
    echo "not installed: $f"
    exit 1
  fi
done
python3 "$src/tests/board/local_visit.py" "$prefix/$bin/quentar" "$prefix/$data/quentar/PLAYER.DOC"
python3 "$src/tests/board/board_test.py" "$prefix/$bin/quentar" "$prefix/$data/quentar/PLAYER.DOC"
