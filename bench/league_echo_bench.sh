#!/bin/sh
# The league over a file echo at the network's size: 200 boards (a zone
# hub, 10 net hubs and 189 boards, each a door directory with players),
# hub stand-ins and one leg over two real binkd on 127.0.0.1. Prints the
# rounds until every bulletin lists all 200 boards, the bytes a board
# sends and receives in a round, one board's import of 199 packets
# (target <= 0.5 s) and a run ranking 200 boards into the bulletins
# (target <= 50 ms).
#   bench/league_echo_bench.sh build-bench/quentar
set -eu
here=$(cd "$(dirname "$0")" && pwd)
exec python3 "$here/../tests/league/league_echo_test.py" "${1:-$here/../build-bench/quentar}" --bench
