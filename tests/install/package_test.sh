#!/usr/bin/env bash
# Builds the Debian package with scripts/package.sh (its own build, in a
# temporary directory), checks it with lintian, unpacks it into a scratch
# root and runs the program from there: --version, --help, a refusal and a
# local visit. Skips (status 77) where the Debian packaging tools are not
# there.
# Usage: package_test.sh SOURCE_DIR [CXX]
set -euo pipefail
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
for tool in dpkg-buildflags dpkg-shlibdeps dpkg-parsechangelog lintian \
            readelf python3 setsid; do
  command -v "$tool" >/dev/null 2>&1 || need+=("$tool")
done
((${#need[@]} == 0)) ||
  skip "${need[*]} not installed (scripts/install-deps.sh installs them)"

tmp=$(mktemp -d /tmp/quentar-package-XXXXXX)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

deb=$("$src/scripts/package.sh" --build-dir "$tmp/build" \
        --out-dir "$tmp/dist" 2>"$tmp/package.log" | tail -n 1) || {
  cat "$tmp/package.log"
  echo "FAIL: scripts/package.sh failed"
  exit 1
}
version=$(dpkg-parsechangelog -l "$src/packaging/changelog" -S Version)
arch=$(dpkg --print-architecture)
if [ "$deb" != "$tmp/dist/quentar_${version}_${arch}.deb" ] ||
   [ ! -f "$deb" ]; then
  echo "FAIL: the package is '$deb', not quentar_${version}_${arch}.deb"
  exit 1
fi

# lintian, plain and pedantic: nothing above info. Overridden tags show
# only as a count ("N:"); every override carries its reason in the file.
for mode in "" --pedantic; do
  status=0
  # shellcheck disable=SC2086
  lintian $mode "$deb" >"$tmp/lintian.out" 2>"$tmp/lintian.err" || status=$?
  if [ "$status" -ne 0 ] || grep -qv '^[INO]: ' "$tmp/lintian.out"; then
    fail "lintian ${mode:-(plain)} (status $status):"
    cat "$tmp/lintian.out" "$tmp/lintian.err"
  fi
done

# The files, their modes and owners: exactly these, nothing else.
expected="drwxr-xr-x root/root ./
drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/games/
-rwxr-xr-x root/root ./usr/games/quentar
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/doc/
drwxr-xr-x root/root ./usr/share/doc/quentar/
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
grep -q '^libc6 \|, libc6 ' <<<"$(field Depends)" ||
  fail "Depends does not name libc6: '$(field Depends)'"
if [ "$(dpkg-deb -f "$deb" Description | wc -l)" -lt 4 ]; then
  fail "the description has no real extended part"
fi

dpkg -x "$deb" "$tmp/root"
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

# The program: stripped, and built with the hardening flags.
program=$root/usr/games/quentar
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
grep -qE '__[a-z]+_chk@' <<<"$(readelf --dyn-syms -W "$program")" ||
  fail "the program calls no fortified functions"

# The installed program answers --version and --help on standard output
# and exits 0; any other start-up is still the door's own.
run() {
  # A session of its own: the door never finds this terminal as its console.
  status=0
  (cd "$tmp/door" && setsid --wait "$program" "$@" </dev/null \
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
python3 "$src/tests/board/local_visit.py" "$program" \
  "$root/usr/share/games/quentar/PLAYER.DOC" || fail "the local visit"

echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes;" \
     "program $(stat -c %s "$program") bytes"
if ((failures > 0)); then
  echo "$failures failed"
  exit 1
fi
echo "all package checks passed"
