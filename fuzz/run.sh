#!/bin/sh
# Builds the fuzz targets with clang++ in build-fuzz and runs each one for
# the given number of seconds (default 60). Findings are left in
# build-fuzz/findings/<target>/; the corpora grow in build-fuzz/corpus/.
#   fuzz/run.sh 300
set -eu

seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"

CXX=${CXX:-clang++} cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug \
  -DQUENTAR_FUZZ=ON -DQUENTAR_WERROR=ON -DQUENTAR_TESTS=OFF -DQUENTAR_BENCH=OFF >/dev/null
# Every fuzz/*_fuzz.cc is a target.
targets=$(cd "$root/fuzz" && ls -- *_fuzz.cc | sed 's/\.cc$//')
# shellcheck disable=SC2086
cmake --build "$build" -j"$(nproc)" --target $targets

seed() {  # seed <target> <name> <printf format>
  mkdir -p "$build/corpus/$1"
  [ -e "$build/corpus/$1/$2" ] || printf "$3" >"$build/corpus/$1/$2"
}
seed numbers_fuzz plain '45'
seed numbers_fuzz fraction ' -12.5 minutes'
seed config_fuzz twelve 'My BBS\r\n\r\nDOOR.SYS\r\na.ans\r\na.asc\r\n5\r\n1\r\n0\r\nY\r\nN\r\n\r\n30\r\n'
seed config_fuzz tail 'quentar.cfg /L\r'
seed dropfile_fuzz doorsys '\001COM0:\r\n38400\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\nJOHN SMITH\r\n11\r\n12\r\n13\r\n14\r\n15\r\n16\r\n17\r\n2700\r\n19\r\nGR\r\n'
seed dropfile_fuzz dorinfo '\002A\r\nB\r\nC\r\nCOM2\r\n2400 BAUD,N,8,1\r\nF\r\nJOHN \r\nSMITH\r\nI\r\n1\r\nK\r\n45\r\n'
seed lines_fuzz mixed '\002\001\003one\r\ntwo\nthree\rfour\n\rfive'
seed lines_fuzz crlf '\001\001a\r\nb\r\n'
seed key_decoder_fuzz keys '\033[A\033OP\033[1;5C\033[15~\033[[Ax\033\303\251\177'
seed league_tic_fuzz hub 'Area QLEAGUE\r\nOrigin 1:1/20\r\nFrom 1:1/100@fidonet\r\nFile LIGHT.QLP\r\nReplaces LIGHT.QLP\r\nSize 1234\r\nCrc 0BADCAFE\r\nPath 1:1/20 1800000000 Fri Jan 15 08:00:00 2027 UTC\r\nSeenby 1:1/20 1:1/10\r\nPw SECRET\r\n'
seed telnet_fuzz opening '\003\001\002\005\377\375\001\377\375\003\377\373\003\377\373\037\377\372\037\000P\000\030\377\360\377\373\030'
seed telnet_fuzz keys '\002\003\001a\r\000b\r\nc\377\377\377\361d\377\375\030\377\376\001\377'
seed league_packet_fuzz packet 'QUENTAR-LEAGUE-PACKET 2\nleague 486172626f7572204c6561677565\nboard HARBOUR\nname 41\nstamp 1799999940\nplayer 414441 900 12 5 12-20-2026\nend 1\n'
seed league_settings_fuzz settings 'league = Harbour League\nboard = HARBOUR\nmember = LIGHT 8a88e3dd7409f195fd52db2d3cba5d72ca6709bf1d94121bf3748801b40f6f5c\ninbound = /var/spool/ftn/inb\noutbound = /var/spool/ftn/outb\nzone = 21\nnode = 21:1/200@fidonet\nansi_bulletin = L.ANS\nplain_bulletin = L.ASC\nafter_visit = both\nafter_visit_interval = 5\n'
seed league_settings_fuzz echo 'league = Harbour League\nboard = HARBOUR\nmember = LIGHT 8a88e3dd7409f195fd52db2d3cba5d72ca6709bf1d94121bf3748801b40f6f5c\ninbound = /var/spool/ftn/inb\noutbound = /var/spool/ftn/outb\nzone = 21\naddress = 21:1/100\nuplink = 21:1/1 TicPw\nfile_echo = QLEAGUE\nimport_dir = /srv/files/ql\nplayers = 25\nboard_table = yes\nansi_bulletin = L.ANS\nplain_bulletin = L.ASC\n'

status=0
for target in $targets; do
  mkdir -p "$build/findings/$target"
  echo "== $target for $seconds s"
  if ! (cd "$build/findings/$target" &&
        "$build/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
          "$build/corpus/$target"); then
    echo "!! $target found a fault: see $build/findings/$target" >&2
    status=1
  fi
done
exit $status
