#!/usr/bin/env bash
# Builds the Debian packages twice from the same source tree with
# scripts/package.sh, one build after the other, in build directories of
# different paths and lengths, under another time zone, locale and umask,
# and checks that the packages are byte for byte the same (the door's, its
# debugging symbols', the source's). On a difference, lists the files that
# differ. Skips (status 77) where the Debian packaging tools are not there.
# Usage: reproducible_test.sh SOURCE_DIR
set -euo pipefail
src=$1

skip() {
  echo "SKIP: $*"
  exit 77
}
for tool in dpkg-deb dpkg-buildpackage dpkg-parsechangelog; do
  command -v "$tool" >/dev/null 2>&1 ||
    skip "$tool not installed (scripts/install-deps.sh installs it)"
done

tmp=$(mktemp -d /tmp/quentar-reproducible-XXXXXX)
trap 'rm -rf "$tmp"' EXIT
version=$(dpkg-parsechangelog -l "$src/debian/changelog" -S Version)
arch=$(dpkg --print-architecture)

build() {
  local dir=$1
  "$src/scripts/package.sh" --build-dir "$dir/build" --out-dir "$dir/dist" \
    >"$dir.log" 2>&1 || {
    tail -n 100 "$dir.log"
    echo "FAIL: scripts/package.sh failed in $dir"
    exit 1
  }
}
mkdir "$tmp/one" "$tmp/a-second-build-in-a-longer-path"
build "$tmp/one"
(umask 0002
 export TZ=Pacific/Kiritimati LC_ALL=C.UTF-8 LANG=C.UTF-8
 build "$tmp/a-second-build-in-a-longer-path")

failures=0
for file in "quentar_${version}_${arch}.deb" \
            "quentar-dbgsym_${version}_${arch}.deb" \
            "quentar_${version}.tar.xz"; do
  one=$tmp/one/dist/$file
  two=$tmp/a-second-build-in-a-longer-path/dist/$file
  if cmp -s "$one" "$two"; then
    echo "$file: the same $(stat -c %s "$one") bytes from both builds"
    continue
  fi
  echo "FAIL: $file differs between the two builds"
  failures=$((failures + 1))
  case "$file" in
    *.deb)
      for n in 1 2; do
        deb=$one
        [ "$n" = 1 ] || deb=$two
        mkdir "$tmp/x$n"
        dpkg-deb -R "$deb" "$tmp/x$n"
        (cd "$tmp/x$n" && find . -type f -exec md5sum {} + | sort -k2) \
          >"$tmp/sums$n"
        dpkg-deb --fsys-tarfile "$deb" | tar -tvf - >"$tmp/list$n"
        rm -rf "$tmp/x$n"
      done
      diff "$tmp/sums1" "$tmp/sums2" || true
      diff "$tmp/list1" "$tmp/list2" || true ;;
  esac
done
if ((failures > 0)); then
  echo "0 passed, $failures failed"
  exit 1
fi
echo "the two builds made the same packages"
