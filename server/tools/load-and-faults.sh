#!/usr/bin/env bash
# The server under load and under faults, on 127.0.0.1 only and bounded in time: a throwaway
# PostgreSQL (as the tests start it), real three-minute replays recorded by the autoplayer, then
#   1. the curve: 1, 2 and 4 server processes on that one PostgreSQL, board reads and submissions;
#   2. kill -9 of a server process during submissions: every run answered as accepted is still
#      there afterwards (asked of the other process);
#   3. PostgreSQL restarted under load: the servers reconnect and carry on.
# Usage: server/tools/load-and-faults.sh [BUILD_DIR]   (default build/release; REPLAYS=N, SECONDS_EACH=N)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/release}
replays=${REPLAYS:-120}
seconds=${SECONDS_EACH:-8}
for program in cratefall cratefall-server cratefall-server-load; do
  [ -x "$build/$program" ] || { echo "build $build/$program first (cmake --build --preset release)"; exit 1; }
done

# shellcheck source=../../tests/server/postgres.sh
source tests/server/postgres.sh
[ -n "${CRATEFALL_TEST_POSTGRES:-}" ] || { echo "no PostgreSQL could be started"; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/cratefall-load.XXXXXX")
server_pids=()
server_ports=()
stop_servers() {
  for pid in "${server_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${server_pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  server_pids=()
  server_ports=()
}
finish() {
  stop_servers
  rm -rf "$work"
  cratefall_stop_postgres
}
trap finish EXIT

# A database of its own for each step, in the one PostgreSQL.
database() {
  psql -q "$CRATEFALL_TEST_POSTGRES" -c "CREATE DATABASE $1" >/dev/null
  echo "${CRATEFALL_TEST_POSTGRES%/*}/$1"
}

start_servers() { # COUNT URL
  local i line port
  for ((i = 0; i < $1; i++)); do
    "$build/cratefall-server" --db "$2" --listen 127.0.0.1:0 --verify-workers 2 --verify-queue 256 \
      --address-rate 1000000 --submit-per-minute 1000000 >"$work/server-$i.out" 2>"$work/server-$i.err" &
    server_pids+=("$!")
    port=""
    for _ in $(seq 100); do
      line=$(head -n 1 "$work/server-$i.out" 2>/dev/null || true)
      port=${line##*:}
      [ -n "$port" ] && [ "$port" != "$line" ] && break
      port=""
      sleep 0.05
    done
    [ -n "$port" ] || { echo "a server did not start:"; cat "$work/server-$i.err"; exit 1; }
    server_ports+=("$port")
  done
}

ports() { local IFS=,; echo "${server_ports[*]}"; }

echo "== recording $replays three-minute runs with the autoplayer"
mkdir -p "$work/replays"
seq "$replays" | xargs -P 4 -I{} sh -c '
  d="$1/rec-$2"; mkdir -p "$d"
  "$0/cratefall" --headless --autoplay --seed "$2" --seconds 180 --data-dir "$d" >/dev/null 2>&1
  cp "$d/replays/last-Game.cfreplay" "$1/replays/$2.cfreplay"; rm -rf "$d"' "$build" "$work" {}

echo "== 1. the curve: server processes on one PostgreSQL (2 verification workers each)"
for count in 1 2 4; do
  url=$(database "curve_$count")
  start_servers "$count" "$url"
  "$build/cratefall-server-load" --servers "$(ports)" --db "$url" --players 500 --mode reads \
    --clients $((4 * count)) --seconds "$seconds" --requests 1000000
  "$build/cratefall-server-load" --servers "$(ports)" --db "$url" --players 0 --mode submits \
    --replays "$work/replays" --clients $((4 * count)) --seconds "$seconds" --requests 1000000
  stop_servers
done

echo "== 2. kill -9 of a server process during submissions"
url=$(database faults_kill)
start_servers 2 "$url"
"$build/cratefall-server-load" --servers "${server_ports[0]}" --db "$url" --players 0 --mode submits \
  --replays "$work/replays" --clients 8 --seconds 6 --requests "$replays" --accepted "$work/accepted" \
  >"$work/kill.out" &
load=$!
sleep 2
kill -9 "${server_pids[0]}"
killed_at=$(wc -l <"$work/accepted" 2>/dev/null || echo 0)
wait "$load" || true
accepted=$(wc -l <"$work/accepted")
found=0
while read -r run; do
  status=$(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:${server_ports[1]}/v1/runs/$run/replay")
  [ "$status" = 200 ] && found=$((found + 1))
done <"$work/accepted"
on_board=$(psql -qtA "$url" -c "SELECT COUNT(*) FROM runs")
echo "killed with SIGKILL after $killed_at accepted answers; accepted $accepted in all, $found of them" \
  "fetched from the other process, $((accepted - found)) lost; $on_board runs in the store"
stop_servers

echo "== 3. PostgreSQL restarted under load"
url=$(database faults_restart)
start_servers 2 "$url"
"$build/cratefall-server-load" --servers "$(ports)" --db "$url" --players 200 --mode reads --clients 4 \
  --seconds 10 --requests 1000000 >"$work/restart-reads.out" &
reads=$!
"$build/cratefall-server-load" --servers "$(ports)" --db "$url" --players 0 --mode submits \
  --replays "$work/replays" --clients 4 --seconds 10 --requests 1000000 >"$work/restart-submits.out" &
submits=$!
sleep 3
started=$(date +%s.%N)
"${cratefall_pg_runas[@]}" "$cratefall_pg_ctl" -D "$cratefall_pg_dir/data" -m fast -w restart >/dev/null
echo "PostgreSQL restarted in $(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }') s"
wait "$reads" || true
wait "$submits" || true
echo "under load, across the restart:"
cat "$work/restart-reads.out" "$work/restart-submits.out"
echo "after it:"
for port in "${server_ports[@]}"; do
  echo "health on $port: $(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:$port/v1/health")"
done
"$build/cratefall-server-load" --servers "$(ports)" --db "$url" --players 0 --mode reads --clients 4 \
  --seconds 3 --requests 1000000
