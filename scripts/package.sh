#!/usr/bin/env bash
# Builds the Debian package of the door: an optimised, stripped program with
# Debian's hardening flags, built afresh in its own build directory
# (build-package/ unless told otherwise; build/ is never used), laid out by
# the Debian games policy and packed with dpkg-deb. Prints the path of
# quentar_VERSION_ARCH.deb, made in dist/ unless told otherwise. Installs
# what it needs (CMake, a C++ compiler, make, dpkg-dev) with apt-get when it
# is missing. CXX chooses the compiler, as for any CMake build.
#
# Usage: package.sh [--build-dir DIR] [--out-dir DIR]
#
# The package holds
#   /usr/games/quentar                             the program
#   /usr/share/games/quentar/PLAYER.DOC            the caller's instructions
#   /usr/share/games/quentar/quentar.cfg.sample    a sample configuration
#   /usr/share/man/man6/quentar.6.gz               the manual page
#   /usr/share/doc/quentar/copyright, changelog.gz
#   /usr/share/lintian/overrides/quentar
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

build_dir="$root/build-package"
out_dir="$root/dist"
while (($# > 0)); do
  case "$1" in
    --build-dir) build_dir="$2"; shift 2 ;;
    --out-dir) out_dir="$2"; shift 2 ;;
    *) echo "usage: $0 [--build-dir DIR] [--out-dir DIR]" >&2; exit 2 ;;
  esac
done
mkdir -p "$out_dir"
build_dir="$(mkdir -p "$build_dir" && cd "$build_dir" && pwd)"
out_dir="$(cd "$out_dir" && pwd)"

# What the build and the packing need, installed only when missing.
missing=()
have_command() { command -v "$1" >/dev/null 2>&1; }
have_command cmake || missing+=(cmake)
compiler="${CXX:-c++}"
have_command "${compiler%% *}" || missing+=(g++)
have_command make || missing+=(make)
have_command dpkg-buildflags || missing+=(dpkg-dev)
have_command dpkg-shlibdeps || missing+=(dpkg-dev)
have_command objdump || missing+=(binutils)
have_command strip || missing+=(binutils)
if ((${#missing[@]} > 0)); then
  if ! have_command apt-get; then
    echo "missing: ${missing[*]} (install them with your package manager)" >&2
    exit 1
  fi
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
  fi
  mapfile -t missing < <(printf '%s\n' "${missing[@]}" | sort -u)
  echo "installing: ${missing[*]}" >&2
  $sudo apt-get update >&2
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y \
    --no-install-recommends "${missing[@]}" >&2
fi

# The build: Debian's flags, every hardening feature, nothing from build/.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cppflags="$(dpkg-buildflags --get CPPFLAGS)"
cxxflags="$(dpkg-buildflags --get CXXFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"
# Started afresh, but only a directory that holds a CMake build (or nothing)
# is ever emptied.
if [ -n "$(ls -A "$build_dir")" ] && [ ! -f "$build_dir/CMakeCache.txt" ]; then
  echo "$build_dir is not a build directory: not emptying it" >&2
  exit 1
fi
case "$root/" in
  "$build_dir"/*) echo "$build_dir holds the source: not emptying it" >&2
                  exit 1 ;;
esac
rm -rf "$build_dir"
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=None \
  -DQUENTAR_TESTS=OFF -DQUENTAR_BENCH=OFF -DQUENTAR_FUZZ=OFF \
  -DCMAKE_CXX_FLAGS="$cppflags $cxxflags" \
  -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >&2
cmake --build "$build_dir" -j"$(nproc)" --target quentar >&2

# One version everywhere: the program's, the project's and the changelog's.
program="$build_dir/quentar"
version="$("$program" --version | sed -n 's/^quentar //p')"
project_version="$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' \
  "$build_dir/CMakeCache.txt")"
changelog_version="$(dpkg-parsechangelog -l packaging/changelog -S Version)"
if [ -z "$version" ] || [ "$version" != "$project_version" ] ||
   [ "$version" != "$changelog_version" ]; then
  echo "versions disagree: program '$version', CMakeLists.txt" \
       "'$project_version', packaging/changelog '$changelog_version'" >&2
  exit 1
fi
arch="$(dpkg --print-architecture)"
# Every file of the package carries the date of the changelog's last entry.
epoch="$(dpkg-parsechangelog -l packaging/changelog -S Timestamp)"
export SOURCE_DATE_EPOCH="$epoch"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
stage="$work/debian/quentar"
umask 022
install -d "$stage/DEBIAN" "$stage/usr/games" \
  "$stage/usr/share/games/quentar" "$stage/usr/share/man/man6" \
  "$stage/usr/share/doc/quentar" "$stage/usr/share/lintian/overrides"
install -m 0755 "$program" "$stage/usr/games/quentar"
# As Debian's own packaging strips programs.
strip --remove-section=.comment --remove-section=.note \
  "$stage/usr/games/quentar"
install -m 0644 PLAYER.DOC quentar.cfg.sample "$stage/usr/share/games/quentar/"
gzip -9n <docs/quentar.6 >"$stage/usr/share/man/man6/quentar.6.gz"
install -m 0644 packaging/copyright "$stage/usr/share/doc/quentar/copyright"
gzip -9n <packaging/changelog >"$stage/usr/share/doc/quentar/changelog.gz"
install -m 0644 packaging/lintian-overrides \
  "$stage/usr/share/lintian/overrides/quentar"
chmod 0644 "$stage/usr/share/man/man6/quentar.6.gz" \
  "$stage/usr/share/doc/quentar/changelog.gz"

# The libraries the program needs, as dpkg-shlibdeps finds them (it reads
# the package's name from a debian/control beside the staging tree).
printf 'Source: quentar\n\nPackage: quentar\nArchitecture: any\n' \
  >"$work/debian/control"
depends="$(cd "$work" && dpkg-shlibdeps -O -edebian/quentar/usr/games/quentar |
  sed -n 's/^shlibs:Depends=//p')"
if [ -z "$depends" ]; then
  echo "dpkg-shlibdeps found no dependencies" >&2
  exit 1
fi

# Installed-Size as dpkg-gencontrol counts it: KiB a file, one per directory.
installed_size="$(cd "$stage" &&
  find usr \( -type f -printf '%s\n' \) -o \( ! -type f -printf 'd\n' \) |
  awk '{ total += ($1 == "d") ? 1 : int(($1 + 1023) / 1024) }
       END { print total }')"
(cd "$stage" && find usr -type f -print0 | sort -z | xargs -0 md5sum) \
  >"$stage/DEBIAN/md5sums"
sed -e "s/@VERSION@/$version/" -e "s/@ARCH@/$arch/" \
  -e "s/@INSTALLED_SIZE@/$installed_size/" -e "s/@DEPENDS@/$depends/" \
  packaging/control.in >"$stage/DEBIAN/control"
chmod 0644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"
find "$stage" -exec touch --no-dereference --date="@$epoch" {} +

deb="$out_dir/quentar_${version}_${arch}.deb"
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >&2
echo "$deb"
