#!/usr/bin/env bash
# Installs the door into a temporary prefix and runs it from there: a local
# visit, then several callers at once on a board-like set-up.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
src=$2
prefix=$(mktemp -d /tmp/quentar-prefix-XXXXXX)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/quentar share/quentar/PLAYER.DOC share/quentar/quentar.cfg.sample \
         share/man/man6/quentar.6; do
  if [ ! -f "$prefix/$f" ]; then
    echo "not installed: $f"
    exit 1
  fi
done
# The Debian package, where the packaging tools are there.
if command -v dpkg-deb >/dev/null 2>&1 && command -v dpkg-shlibdeps >/dev/null 2>&1; then
  (cd "$build" && cpack -G DEB -B "$prefix/package" >/dev/null)
  deb=$(ls "$prefix"/package/quentar_*.deb)
  contents=$(dpkg-deb -c "$deb")
  for f in ./usr/bin/quentar ./usr/share/quentar/PLAYER.DOC \
           ./usr/share/quentar/quentar.cfg.sample ./usr/share/man/man6/quentar.6; do
    if ! grep -q " $f\$" <<<"$contents"; then
      echo "not in the package: $f"
      exit 1
    fi
  done
fi
python3 "$src/tests/board/local_visit.py" "$prefix/bin/quentar" "$prefix/share/quentar/PLAYER.DOC"
python3 "$src/tests/board/board_test.py" "$prefix/bin/quentar" "$prefix/share/quentar/PLAYER.DOC"
