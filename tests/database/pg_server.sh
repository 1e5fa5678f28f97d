#!/usr/bin/env bash
# A private PostgreSQL server for the database tests, on a free loopback port with its own data folder.
#   pg_server.sh start STATE_FOLDER   initialise and start it; write host, port and credentials to
#                                     STATE_FOLDER/pgtest-<pid>.ini
#   pg_server.sh stop STATE_FOLDER    stop it and remove its folder
# <pid> is the process that runs this script: the ctest run, whose fixture starts and stops the server.
# Two runs in one build folder each get their own server and stop only their own; the tests find theirs
# as the state file of their nearest ancestor (tests/database/dbtest.cpp).
# As root the server runs as the unprivileged system user "postgres".
set -euo pipefail
mode=${1:?start or stop}
folder=${2:?state folder}
state=$folder/pgtest-$PPID.ini

pg_bin=${STLX_PG_BIN:-}
if [ -z "$pg_bin" ]; then
  for d in /usr/lib/postgresql/*/bin; do
    [ -x "$d/initdb" ] && pg_bin=$d
  done
fi
if [ -z "$pg_bin" ] || [ ! -x "$pg_bin/pg_ctl" ]; then
  echo "PostgreSQL server programs not found (Debian package postgresql)" >&2
  exit 1
fi

as_server() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

state_value() {
  [ -f "$state" ] || return 0
  sed -n "s/^$1=//p" "$state" 2>/dev/null | head -n 1
}

stop_server() {
  local dir
  dir=$(state_value dir)
  if [ -n "$dir" ] && [ -d "$dir" ]; then
    as_server "$pg_bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
    rm -rf "$dir"
  fi
  rm -f "$state"
}

# The servers of runs that ended without their stop (killed, interrupted): nobody else will stop them.
stop_abandoned() {
  local file owner
  for file in "$folder"/pgtest-*.ini; do
    [ -f "$file" ] || continue
    owner=${file##*/pgtest-}
    owner=${owner%.ini}
    if [ "$owner" != "$PPID" ] && [ ! -d "/proc/$owner" ]; then
      state=$file stop_server
    fi
  done
}

case "$mode" in
  start)
    # A state file under our own number is left from an ended run whose number we now have.
    [ -f "$state" ] && stop_server
    stop_abandoned
    # As root the folder must be reachable by the server's own user: /tmp, whatever TMPDIR says.
    base=${TMPDIR:-/tmp}
    [ "$(id -u)" -eq 0 ] && base=/tmp
    dir=$(mktemp -d "$base/stlx-pg.XXXXXX")
    chmod 700 "$dir"
    password=$(head -c 24 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')
    printf '%s\n' "$password" >"$dir/pw"
    [ "$(id -u)" -eq 0 ] && chown -R postgres: "$dir"
    if ! as_server "$pg_bin/initdb" -D "$dir/data" -U stlx_test --auth=scram-sha-256 --pwfile="$dir/pw" \
        -E UTF8 --no-locale >"$dir/initdb.log" 2>&1; then
      cat "$dir/initdb.log" >&2
      rm -rf "$dir"
      exit 1
    fi
    rm -f "$dir/pw"
    started=
    for _ in $(seq 1 20); do
      port=$((20000 + RANDOM % 40000))
      # A port that accepts a connection is taken.
      if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
        continue
      fi
      if as_server "$pg_bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
          -o "-p $port -k $dir -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" \
          start >/dev/null; then
        started=1
        break
      fi
    done
    if [ -z "$started" ]; then
      cat "$dir/server.log" >&2 || true
      rm -rf "$dir"
      exit 1
    fi
    mkdir -p "$(dirname "$state")"
    umask 077
    printf 'dir=%s\nhost=127.0.0.1\nport=%s\nuser=stlx_test\npassword=%s\n' "$dir" "$port" "$password" >"$state"
    echo "PostgreSQL test server on 127.0.0.1:$port"
    ;;
  stop)
    stop_server
    stop_abandoned
    ;;
  *)
    echo "usage: $0 start|stop STATE_FILE" >&2
    exit 2
    ;;
esac
