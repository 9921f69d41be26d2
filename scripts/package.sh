#!/usr/bin/env bash
# Builds the door's Debian packages with Debian's own tools: the source
# package (dpkg-source, from this tree), then the binary packages from that
# source (dpkg-buildpackage and debian/rules), for this machine's
# architecture or, with --arch, cross-built for another (arm64, armhf) with
# Debian's cross toolchain. Everything happens afresh in the build directory
# (build-package/ unless told otherwise; no other build tree is used); the
# results are copied to dist/ unless told otherwise, and the path of
# quentar_VERSION_ARCH.deb is printed. What the build needs (debian/control's
# Build-Depends, the cross toolchain) is installed with apt-get when it is
# missing.
#
# Usage: package.sh [--build-dir DIR] [--out-dir DIR] [--arch ARCH]
#
# The out directory receives
#   quentar_VERSION_ARCH.deb          the door (what sysops install)
#   quentar-dbgsym_VERSION_ARCH.deb   its debugging symbols
#   quentar_VERSION_ARCH.buildinfo, quentar_VERSION_ARCH.changes
#   quentar_VERSION.dsc, quentar_VERSION.tar.xz   the source package
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# The unpacked source tree's modes are packed again into the source package:
# the same whatever the caller's umask.
umask 022

usage() {
  echo "usage: $0 [--build-dir DIR] [--out-dir DIR] [--arch ARCH]" >&2
  exit 2
}
build_dir="$root/build-package"
out_dir="$root/dist"
arch=""
while (($# > 0)); do
  (($# >= 2)) || usage
  case "$1" in
    --build-dir) build_dir="$2" ;;
    --out-dir) out_dir="$2" ;;
    --arch) arch="$2" ;;
    *) usage ;;
  esac
  shift 2
done

have_command() { command -v "$1" >/dev/null 2>&1; }
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
apt_get() {
  if ! have_command apt-get; then
    echo "cannot install what is missing without apt-get" >&2
    exit 1
  fi
  DEBIAN_FRONTEND=noninteractive $sudo apt-get \
    -o DPkg::Lock::Timeout=600 "$@" >&2
}
apt_updated=""
apt_update() {
  [ -n "$apt_updated" ] || apt_get update
  apt_updated=yes
}

# The packaging tools themselves.
if ! have_command dpkg-buildpackage || ! have_command dpkg-source; then
  apt_update
  apt_get install -y --no-install-recommends dpkg-dev
fi
native="$(dpkg --print-architecture)"
arch="${arch:-$native}"
cross=()
apt_cross=()
if [ "$arch" != "$native" ]; then
  # A cross build: Debian's cross profile, and no tests (they would have to
  # run on the other machine); the cross compiler, not this machine's.
  cross=(-a "$arch" "-Pcross,nocheck")
  apt_cross=(-a "$arch" -P "cross,nocheck")
  export DEB_BUILD_OPTIONS="nocheck${DEB_BUILD_OPTIONS:+ $DEB_BUILD_OPTIONS}"
  unset CC CXX
  if ! dpkg-architecture -a "$arch" >/dev/null 2>&1; then
    echo "$arch is not an architecture dpkg knows" >&2
    exit 1
  fi
fi

# Started afresh, but only a directory this script made (or an empty one,
# or the CMake build its earlier versions made there) is ever emptied.
mark=.quentar-package-build
mkdir -p "$build_dir" "$out_dir"
build_dir="$(cd "$build_dir" && pwd)"
out_dir="$(cd "$out_dir" && pwd)"
if [ -n "$(ls -A "$build_dir")" ] && [ ! -f "$build_dir/$mark" ] &&
   [ ! -f "$build_dir/CMakeCache.txt" ]; then
  echo "$build_dir was not made by $0: not emptying it" >&2
  exit 1
fi
case "$root/" in
  "$build_dir"/*) echo "$build_dir holds the source: not emptying it" >&2
                  exit 1 ;;
esac
find "$build_dir" -mindepth 1 -delete
touch "$build_dir/$mark"

# The source package, from this tree as it is (debian/source/options keeps
# build trees and scratch files out), and the tree the packages are built
# in, unpacked from it. The source package is made again from that tree,
# so that its files are in quentar-VERSION/ whatever this tree's name.
version="$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)"
src="$build_dir/quentar-$version"
mkdir "$build_dir/tree"
(cd "$build_dir/tree" && dpkg-source -b "$root" &&
   dpkg-source -x "quentar_$version.dsc" "$src") >&2
rm -r "$build_dir/tree"
(cd "$build_dir" && dpkg-source -b "quentar-$version") >&2

# Build-Depends (for a cross build, those of the other architecture under
# the cross profile) and for a cross build the cross toolchain and the other
# architecture's C and C++ runtime (dpkg-shlibdeps reads their symbols),
# installed when missing.
cd "$src"
if [ "$arch" != "$native" ]; then
  wanted=()
  for package in "crossbuild-essential-$arch" "libc6:$arch" \
                 "libstdc++6:$arch"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null |
      grep -q "install ok installed" || wanted+=("$package")
  done
  if ((${#wanted[@]} > 0)); then
    if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
      echo "adding the $arch architecture to dpkg (dpkg --add-architecture" \
           "$arch), for the cross build"
      $sudo dpkg --add-architecture "$arch"
      apt_updated=""
    fi
    apt_update
    apt_get install -y --no-install-recommends "${wanted[@]}"
  fi
fi
if ! dpkg-checkbuilddeps "${cross[@]}" >/dev/null 2>&1; then
  apt_update
  apt_get build-dep -y --no-install-recommends "${apt_cross[@]}" "$src"
fi

jobs=()
case " ${DEB_BUILD_OPTIONS:-} " in
  *" parallel="*) ;;
  *) jobs=(-j"$(nproc)") ;;
esac
dpkg-buildpackage -b -us -uc "${jobs[@]}" "${cross[@]}" >&2

changes="$build_dir/quentar_${version}_${arch}.changes"
# The files the .changes lists (the packages, the .buildinfo), itself and
# the source package.
for file in $(sed -n '/^Files:/,/^[^ ]/s/^ [0-9a-f]* [0-9]* [^ ]* [^ ]* //p' \
              "$changes") "quentar_$version.dsc" "quentar_$version.tar.xz"; do
  cp "$build_dir/$file" "$out_dir/"
done
cp "$changes" "$out_dir/"
echo "$out_dir/quentar_${version}_${arch}.deb"
