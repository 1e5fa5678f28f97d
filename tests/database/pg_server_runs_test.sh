#!/usr/bin/env bash
# Two ctest runs in one build folder: each starts its own server with the fixture script, and the stop of
# one leaves the other's server running. Each "run" here is a process that starts a server, waits for
# its turn and stops it, as ctest does around its tests.
set -euo pipefail
script=${1:?pg_server.sh}
# The runs' state folder stays the same from one run of this test to the next, so that the servers of a
# run that was killed (a time-out) are stopped by the next one.
folder=${2:?state folder}
work=$(mktemp -d)
# On a failure the runs are ended and any stop then removes the servers they leave.
cleanup() {
  kill $(jobs -p) 2>/dev/null || true
  wait 2>/dev/null || true
  bash "$script" stop "$folder" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# run NAME: a process that starts a server, writes its own number to NAME.pid, stops at NAME.go.
run() {
  mkfifo "$work/$1.go"
  (
    bash "$script" start "$folder" >/dev/null
    echo "$BASHPID" >"$work/$1.pid.tmp" && mv "$work/$1.pid.tmp" "$work/$1.pid"
    read -r _ <"$work/$1.go"
    bash "$script" stop "$folder"
    true
  ) &
}

# started NAME: waits until the run's server is up.
started() {
  for _ in $(seq 1 450); do
    [ -f "$work/$1.pid" ] && return 0
    sleep 0.1
  done
  echo "run $1: no server after 45 s" >&2
  exit 1
}

value() { sed -n "s/^$2=//p" "$folder/pgtest-$(cat "$work/$1.pid").ini"; }
answers() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
fail() { echo "FAIL: $*" >&2; exit 1; }

# The two runs start at once, as two ctest commands in one build folder may.
run a
run b
started a
started b
port_a=$(value a port)
dir_a=$(value a dir)
answers "$port_a" || fail "run a's server does not answer"
port_b=$(value b port)
[ "$port_b" != "$port_a" ] || fail "both runs got port $port_a"
[ "$(value b dir)" != "$dir_a" ] || fail "both runs got folder $dir_a"
answers "$port_a" || fail "starting run b stopped run a's server"
answers "$port_b" || fail "run b's server does not answer"

echo go >"$work/b.go"
wait %2
answers "$port_b" && fail "run b's server still answers after its stop"
answers "$port_a" || fail "stopping run b stopped run a's server"
[ -d "$dir_a/data" ] || fail "stopping run b removed run a's folder"

echo go >"$work/a.go"
wait %1
answers "$port_a" && fail "run a's server still answers after its stop"
[ -d "$dir_a" ] && fail "run a's folder is left"
[ -z "$(ls -A "$folder")" ] || fail "state files are left: $(ls "$folder")"
echo "two runs, two servers (ports $port_a and $port_b), each stopped by its own run"
