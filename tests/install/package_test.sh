#!/usr/bin/env bash
# Builds the Debian packages with scripts/package.sh (its own build, in a
# temporary directory), checks them with lintian, unpacks the door's package
# into a scratch root and runs the program from there: --version, --help, a
# refusal, a local visit, and the scripted visits of visit_bytes.py against
# a reference program, which must send the same bytes.
#
# With --arch (arm64, armhf) the package is cross-built and its program runs
# under qemu-user; the cross toolchain and qemu are installed with apt-get
# first, and the test is skipped (status 77) when they cannot be. Also
# skipped where the Debian packaging tools are not there.
#
# Usage: package_test.sh [--arch ARCH] [--reference PROGRAM] SOURCE_DIR [CXX]
set -euo pipefail
arch=""
reference=""
while (($# > 0)); do
  case "$1" in
    --arch) arch=$2; shift 2 ;;
    --reference) reference=$2; shift 2 ;;
    *) break ;;
  esac
done
src=$1
if [ $# -ge 2 ]; then
  export CXX=$2
fi

skip() {
  echo "SKIP: $*"
  exit 77
}
command -v dpkg-deb >/dev/null 2>&1 || skip "dpkg-deb is not installed"
need=()
for tool in dpkg-buildpackage dpkg-parsechangelog lintian readelf python3 \
            setsid; do
  command -v "$tool" >/dev/null 2>&1 || need+=("$tool")
done
((${#need[@]} == 0)) ||
  skip "${need[*]} not installed (scripts/install-deps.sh installs them)"
native=$(dpkg --print-architecture)
arch=${arch:-$native}

# A cross build needs Debian's cross toolchain, the other architecture's C
# and C++ runtime (for dpkg-shlibdeps and to run the program) and qemu-user.
qemu=""
if [ "$arch" != "$native" ]; then
  case "$arch" in
    arm64) cpu=aarch64 ;;
    armhf) cpu=arm ;;
    *) cpu=$arch ;;
  esac
  have_qemu() {
    qemu=$(command -v "qemu-$cpu-static" || command -v "qemu-$cpu" || true)
    [ -n "$qemu" ]
  }
  have_package() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
  }
  wanted=()
  have_package "crossbuild-essential-$arch" ||
    wanted+=("crossbuild-essential-$arch")
  have_package "libc6:$arch" || wanted+=("libc6:$arch")
  have_package "libstdc++6:$arch" || wanted+=("libstdc++6:$arch")
  have_package "libsodium-dev:$arch" || wanted+=("libsodium-dev:$arch")
  have_package "zlib1g-dev:$arch" || wanted+=("zlib1g-dev:$arch")
  have_qemu || wanted+=(qemu-user-static)
  if ((${#wanted[@]} > 0)); then
    if [ "$(id -u)" -ne 0 ] || ! command -v apt-get >/dev/null 2>&1; then
      skip "${wanted[*]} not installed, and apt-get cannot be run here"
    fi
    if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
      echo "adding the $arch architecture to dpkg (dpkg --add-architecture" \
           "$arch), for the cross-built package"
    fi
    echo "installing: ${wanted[*]}"
    if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
      # Other package tests may hold dpkg's lock for a moment.
      for _ in 1 2 3 4 5; do
        dpkg --add-architecture "$arch" 2>/dev/null && break
        sleep 5
      done
      dpkg --print-foreign-architectures | grep -qx "$arch" ||
        skip "dpkg does not take the architecture $arch"
    fi
    installed=""
    for _ in 1 2 3; do
      if apt-get -o DPkg::Lock::Timeout=600 update >/dev/null 2>&1 &&
         DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 \
           install -y --no-install-recommends "${wanted[@]}" \
           >/dev/null 2>&1; then
        installed=yes
        break
      fi
      sleep 10
    done
    [ -n "$installed" ] ||
      skip "apt-get could not install ${wanted[*]} for the $arch package"
  fi
  have_qemu || skip "no qemu-$cpu-static or qemu-$cpu after installing"
fi

tmp=$(mktemp -d /tmp/quentar-package-XXXXXX)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

started=$(date +%s)
deb=$("$src/scripts/package.sh" --arch "$arch" --build-dir "$tmp/build" \
        --out-dir "$tmp/dist" 2>"$tmp/package.log" | tail -n 1) || {
  tail -n 100 "$tmp/package.log"
  echo "FAIL: scripts/package.sh --arch $arch failed"
  exit 1
}
built=$(($(date +%s) - started))
version=$(dpkg-parsechangelog -l "$src/debian/changelog" -S Version)
if [ "$deb" != "$tmp/dist/quentar_${version}_${arch}.deb" ] ||
   [ ! -f "$deb" ]; then
  echo "FAIL: the package is '$deb', not quentar_${version}_${arch}.deb"
  exit 1
fi
dbgsym=$tmp/dist/quentar-dbgsym_${version}_${arch}.deb
dsc=$tmp/dist/quentar_${version}.dsc

# lintian, plain and pedantic, on the door's package and (once, from the
# native run) on the source package: nothing above info. Overridden tags
# show only as a count ("N:"); every override carries its reason.
checked=("$deb")
[ "$arch" != "$native" ] || checked+=("$dsc")
for package in "${checked[@]}"; do
  for mode in "" --pedantic; do
    status=0
    # shellcheck disable=SC2086
    lintian $mode "$package" >"$tmp/lintian.out" 2>"$tmp/lintian.err" ||
      status=$?
    if [ "$status" -ne 0 ] || grep -qv '^[INO]: ' "$tmp/lintian.out"; then
      fail "lintian ${mode:-(plain)} $(basename "$package") (status $status):"
      cat "$tmp/lintian.out" "$tmp/lintian.err"
    fi
  done
done

# The source package holds the source tree as the version control has it:
# no build tree, package or scratch file of the working copy (run after the
# builds of scripts/test.sh, this tree holds several).
if [ "$arch" = "$native" ] && git -C "$src" rev-parse --git-dir \
     >/dev/null 2>&1; then
  tar -tf "$tmp/dist/quentar_${version}.tar.xz" |
    sed -n "s|^quentar-$version/||p" | grep -v '^$\|/$' | sort >"$tmp/shipped"
  # (dpkg-source leaves the version control's own files out, as it should.)
  git -C "$src" ls-files --cached --others --exclude-standard |
    grep -v '\(^\|/\)\.git\(ignore\|attributes\|modules\)$' |
    while read -r file; do
      if [ -e "$src/$file" ]; then echo "$file"; fi
    done |
    sort >"$tmp/tracked"
  if ! cmp -s "$tmp/shipped" "$tmp/tracked"; then
    fail "the source package's files are not the source tree's:"
    diff "$tmp/tracked" "$tmp/shipped" | head -n 20 || true
  fi
fi

# The files, their modes and owners: exactly these, nothing else.
expected="drwxr-xr-x root/root ./
drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/games/
-rwxr-xr-x root/root ./usr/games/quentar
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/doc/
drwxr-xr-x root/root ./usr/share/doc/quentar/
-rw-r--r-- root/root ./usr/share/doc/quentar/README.md.gz
-rw-r--r-- root/root ./usr/share/doc/quentar/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/quentar/copyright
drwxr-xr-x root/root ./usr/share/games/
drwxr-xr-x root/root ./usr/share/games/quentar/
-rw-r--r-- root/root ./usr/share/games/quentar/PLAYER.DOC
-rw-r--r-- root/root ./usr/share/games/quentar/quentar.cfg.sample
drwxr-xr-x root/root ./usr/share/lintian/
drwxr-xr-x root/root ./usr/share/lintian/overrides/
-rw-r--r-- root/root ./usr/share/lintian/overrides/quentar
drwxr-xr-x root/root ./usr/share/man/
drwxr-xr-x root/root ./usr/share/man/man6/
-rw-r--r-- root/root ./usr/share/man/man6/quentar.6.gz"
actual=$(dpkg-deb -c "$deb" | awk '{ print $1, $2, $6 }' | sort -k3)
if [ "$actual" != "$(sort -k3 <<<"$expected")" ]; then
  fail "the package's files differ from the expected list:"
  diff <(sort -k3 <<<"$expected") <(echo "$actual") || true
fi

# The control fields.
field() { dpkg-deb -f "$deb" "$1"; }
for pair in "Package=quentar" "Version=$version" "Architecture=$arch" \
            "Section=games" "Priority=optional"; do
  name=${pair%%=*}
  want=${pair#*=}
  [ "$(field "$name")" = "$want" ] ||
    fail "$name is '$(field "$name")', not '$want'"
done

# What the program is linked with. Where the architecture's C library can be
# linked into a position-independent program (it has rcrt1.o) the program is
# linked whole: it depends on no package, Built-Using names the C library's
# source (its licence asks the archive to keep it) and Static-Built-Using
# that and the C++ runtime's. Elsewhere it depends on libc6 and only the C++
# runtime is linked in. Each source is the one, at its version, of a package
# installed here that holds that library for the architecture.
triplet=$(dpkg-architecture -a "$arch" -qDEB_HOST_MULTIARCH 2>/dev/null)
holding() {
  local name_re
  name_re=$(sed 's/[.+]/\\&/g' <<<"$1")
  { dpkg-query -S "*/$1" 2>/dev/null || true; } | sed '/^diversion /d' |
    { grep -E ": .*/$triplet/(.*/)?$name_re\$" || true; } |
    sed 's/: .*//' | tr ', ' '\n\n' | sed '/^$/d' | sort -u
}
sources_holding() {
  holding "$1" | while read -r package; do
      dpkg-query -W -f='${source:Package} (= ${source:Version})\n' "$package"
    done | sort -u
}
entries() { tr ',' '\n' <<<"$1" | sed 's/^ *//; s/ *$//; /^$/d'; }
libc_sources=$(sources_holding libc.a)
runtime_sources=$(sources_holding libstdc++.a)
[ -n "$libc_sources" ] && [ -n "$runtime_sources" ] ||
  fail "no package here holds libc.a and libstdc++.a for $triplet"
linked_whole=""
[ -z "$(holding rcrt1.o)" ] || linked_whole=yes
built_using=$(entries "$(field Built-Using)")
static_built_using=$(entries "$(field Static-Built-Using)")
runtime_entry=$(grep -xF "$runtime_sources" <<<"$static_built_using" || true)
if [ "$(wc -l <<<"$runtime_entry")" -ne 1 ] || [ -z "$runtime_entry" ]; then
  fail "Static-Built-Using '$(field Static-Built-Using)' does not name the" \
       "C++ runtime's source once (one of: $(echo $runtime_sources))"
fi
if [ -n "$linked_whole" ]; then
  [ -z "$(field Depends)" ] && [ -z "$(field Pre-Depends)" ] ||
    fail "the program linked whole depends on '$(field Depends)'"
  if [ "$(wc -l <<<"$built_using")" -ne 1 ] ||
     ! grep -qxF "$built_using" <<<"$libc_sources"; then
    fail "Built-Using is '$(field Built-Using)', not the C library's source" \
         "(one of: $(echo $libc_sources))"
  fi
  if [ "$(sort <<<"$static_built_using")" != \
       "$(sort <<<"$built_using"$'\n'"$runtime_entry")" ]; then
    fail "Static-Built-Using is '$(field Static-Built-Using)', not the C" \
         "library's and the C++ runtime's sources"
  fi
else
  grep -q '^libc6 \|, libc6 ' <<<"$(field Depends)" ||
    fail "Depends does not name libc6: '$(field Depends)'"
  [ -z "$(field Built-Using)" ] ||
    fail "Built-Using '$(field Built-Using)' without the C library linked in"
  [ "$static_built_using" = "$runtime_entry" ] ||
    fail "Static-Built-Using is '$(field Static-Built-Using)', not only the" \
         "C++ runtime's source"
fi
# No function of the C library linked in needs its shared modules at run
# time: the link would have warned.
if grep -F "in statically linked applications" "$tmp/package.log"; then
  fail "the program links a function that needs the shared C library"
fi
if [ "$(dpkg-deb -f "$deb" Description | wc -l)" -lt 4 ]; then
  fail "the description has no real extended part"
fi

dpkg-deb -x "$deb" "$tmp/root"
dpkg-deb -e "$deb" "$tmp/control"
root=$tmp/root

# Installed-Size counts the unpacked files, in KiB.
bytes=$(find "$root" -type f -printf '%s\n' | awk '{ n += $1 } END { print n }')
entries=$(find "$root" | wc -l)
size=$(field Installed-Size)
if ! [[ $size =~ ^[0-9]+$ ]] || ((size * 1024 < bytes)) ||
   ((size * 1024 > bytes + entries * 1024)); then
  fail "Installed-Size $size KiB does not fit $bytes bytes in $entries entries"
fi
# md5sums covers every file, and every sum holds.
listed=$(awk '{ print $2 }' "$tmp/control/md5sums" | sort)
present=$(cd "$root" && find usr -type f | sort)
[ "$listed" = "$present" ] || fail "md5sums does not list exactly the files"
(cd "$root" && md5sum --check --quiet "$tmp/control/md5sums") ||
  fail "md5sums does not match the files"
# The installed documentation is the source's.
for pair in "README.md=usr/share/doc/quentar/README.md.gz" \
            "docs/quentar.6=usr/share/man/man6/quentar.6.gz"; do
  cmp -s "$src/${pair%%=*}" <(gzip -dc "$root/${pair#*=}") ||
    fail "${pair#*=} is not ${pair%%=*}"
done

# The program: for this architecture, stripped, built with the hardening
# flags, with no trace of the directory it was built in; its debugging
# symbols are in the -dbgsym package, under its build ID.
program=$root/usr/games/quentar
declare -A machine=([amd64]="X86-64" [arm64]="AArch64" [armhf]="ARM"
                    [i386]="80386")
want_machine=${machine[$arch]:-}
if [ -n "$want_machine" ] &&
   ! grep -q "Machine: *.*$want_machine" <<<"$(readelf -h "$program")"; then
  fail "the program is not built for $arch: $(readelf -h "$program" |
        grep Machine)"
fi
sections=$(readelf -S -W "$program")
if grep -qE ' \.(symtab|debug_[a-z]+|comment) ' <<<"$sections"; then
  fail "the program is not stripped"
fi
# (Each output is read whole: grep -q on a pipe would cut readelf short.)
grep -q 'BIND_NOW\|FLAGS_1.*NOW' <<<"$(readelf -d "$program")" ||
  fail "the program is not linked with -z now"
grep -q GNU_RELRO <<<"$(readelf -l -W "$program")" ||
  fail "the program has no read-only relocations"
grep -q 'Type: *DYN' <<<"$(readelf -h "$program")" ||
  fail "the program is not position-independent"
# Linked whole, it has no library to interpose: no PT_INTERP, no DT_NEEDED.
# Else it has both.
if [ -n "$linked_whole" ]; then
  if grep -q INTERP <<<"$(readelf -l -W "$program")" ||
     grep -q NEEDED <<<"$(readelf -d "$program")"; then
    fail "the program is not linked whole (static-pie)"
  fi
elif ! grep -q INTERP <<<"$(readelf -l -W "$program")"; then
  fail "the program does not use the shared C library"
fi
if grep -qF "$tmp" "$program"; then
  fail "the program holds the path it was built in ($tmp)"
fi
build_id=$(readelf -n "$program" | sed -n 's/^ *Build ID: *//p')
if [ ! -f "$dbgsym" ]; then
  fail "no debugging symbols package $(basename "$dbgsym")"
elif [ -z "$build_id" ] ||
     ! grep -q "/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug$" \
       <<<"$(dpkg-deb -c "$dbgsym")"; then
  fail "$(basename "$dbgsym") holds no symbols for build ID '$build_id'"
fi
# The fortified functions the door calls: imported from the C library, or,
# linked whole, among the program's own symbols (in its debugging symbols;
# an unfortified program has no __NAME_chk function at all).
debug_file=$tmp/dbgsym/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug
[ ! -f "$dbgsym" ] || dpkg-deb -x "$dbgsym" "$tmp/dbgsym"
if [ -n "$linked_whole" ]; then
  [ -f "$debug_file" ] &&
    grep -qE ' __[a-z]+_chk$' <<<"$(readelf -s -W "$debug_file")" ||
    fail "the program calls no fortified functions"
else
  grep -qE '__[a-z]+_chk@' <<<"$(readelf --dyn-syms -W "$program")" ||
    fail "the program calls no fortified functions"
fi
# Every unit of the door's own that g++ compiled has the stack protector
# (g++ records its options in the debugging information; clang does not).
if [ -f "$debug_file" ]; then
  producers=$(readelf --debug-dump=info "$debug_file" 2>/dev/null |
              sed -n 's/.*DW_AT_producer *:.*: \(GNU C++.*\)/\1/p')
  if grep -v -- '-fstack-protector-strong' <<<"$producers" | grep -q .; then
    fail "parts of the program have no stack protector:" \
         "$(grep -v -- '-fstack-protector-strong' <<<"$producers" | head -n 1)"
  fi
fi

# How the program is started: itself, or under qemu for another machine.
door=$program
if [ -n "$qemu" ]; then
  door=$tmp/door.sh
  printf '#!/bin/sh\nexec %s %s "$@"\n' "$qemu" "$program" >"$door"
  chmod +x "$door"
fi

# The installed program answers --version and --help on standard output
# and exits 0; any other start-up is still the door's own.
run() {
  # A session of its own: the door never finds this terminal as its console.
  status=0
  (cd "$tmp/door" && setsid --wait "$door" "$@" </dev/null \
     >"$tmp/out" 2>"$tmp/err") || status=$?
}
mkdir "$tmp/door"
run --version
if [ "$status" -ne 0 ] || [ "$(cat "$tmp/out")" != "quentar $version" ] ||
   [ -s "$tmp/err" ]; then
  fail "--version: status $status, '$(cat "$tmp/out" "$tmp/err")'"
fi
for flag in --help -h; do
  run "$flag"
  for needle in "quentar CONFIGFILE [/L] [/U]" "/L " "/U " "--version" \
                "QUENTAR.USR" "QUENTAR.ERR" "QUENTAR.LOG" "PLAYER.DOC"; do
    grep -qF -- "$needle" "$tmp/out" || fail "$flag does not mention $needle"
  done
  if [ "$status" -ne 0 ] || [ -s "$tmp/err" ]; then
    fail "$flag: status $status, standard error '$(cat "$tmp/err")'"
  fi
done
if [ -e "$tmp/door/QUENTAR.LOG" ]; then
  fail "--help or --version wrote the visit log"
fi
for args in "" "--HELP" "-version" "quentar.cfg --help"; do
  # shellcheck disable=SC2086
  run $args
  want="quentar: unknown option"
  [ -n "$args" ] || want="You must specify a configuration file!"
  if [ "$status" -ne 1 ] || ! grep -qF "$want" "$tmp/err"; then
    fail "'quentar $args': status $status, '$(cat "$tmp/out" "$tmp/err")'"
  fi
done

# A local visit of the unpacked program with the unpacked instructions.
player_doc=$root/usr/share/games/quentar/PLAYER.DOC
python3 "$src/tests/board/local_visit.py" "$door" "$player_doc" ||
  fail "the local visit"
# The same visits as the reference program, remote and local, byte for byte.
if [ -n "$reference" ]; then
  python3 "$src/tests/board/visit_bytes.py" "$player_doc" "$reference" \
    "$door" || fail "the visits do not send the reference's bytes"
fi

echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes;" \
     "program $(stat -c %s "$program") bytes; built in ${built} s"
if ((failures > 0)); then
  echo "$failures failed"
  exit 1
fi
echo "all package checks passed"
