# Sourced by scripts/test: starts a throwaway PostgreSQL on 127.0.0.1 for the server's tests, exports
# CRATEFALL_TEST_POSTGRES for them, and stops it (removing its files) when the test command ends, also
# on failure. Where the postgresql package cannot be installed, says so in one line and the PostgreSQL
# tests skip.

cratefall_pg_dir=""
cratefall_pg_ctl=""
cratefall_pg_runas=()

cratefall_stop_postgres() {
  if [ -n "$cratefall_pg_dir" ]; then
    "${cratefall_pg_runas[@]}" "$cratefall_pg_ctl" -D "$cratefall_pg_dir/data" -m immediate stop >/dev/null 2>&1 || true
    rm -rf "$cratefall_pg_dir"
    cratefall_pg_dir=""
  fi
}

cratefall_start_postgres() {
  scripts/setup postgresql >/dev/null 2>&1 || true
  local bin
  bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
  if [ -z "$bin" ] || [ ! -x "$bin/initdb" ]; then
    echo "== PostgreSQL tests skipped: the postgresql package could not be installed"
    return 0
  fi
  cratefall_pg_ctl="$bin/pg_ctl"
  cratefall_pg_dir=$(mktemp -d "${TMPDIR:-/tmp}/cratefall-pg.XXXXXX")
  trap cratefall_stop_postgres EXIT
  # PostgreSQL refuses to run as root: as root (CI), the server runs as nobody in a folder nobody owns.
  if [ "$(id -u)" -eq 0 ]; then
    if ! command -v runuser >/dev/null 2>&1; then
      echo "== PostgreSQL tests skipped: running as root and runuser is missing to start it as nobody"
      rm -rf "$cratefall_pg_dir"; cratefall_pg_dir=""
      return 0
    fi
    chown nobody "$cratefall_pg_dir"
    cratefall_pg_runas=(runuser -u nobody --)
  fi
  local password
  password=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
  printf '%s\n' "$password" >"$cratefall_pg_dir/password"
  chmod 600 "$cratefall_pg_dir/password"
  [ "$(id -u)" -eq 0 ] && chown nobody "$cratefall_pg_dir/password"
  "${cratefall_pg_runas[@]}" "$bin/initdb" -D "$cratefall_pg_dir/data" -U cratefall -E UTF8 --no-sync \
    --auth=scram-sha-256 --pwfile="$cratefall_pg_dir/password" >"$cratefall_pg_dir/initdb.log" 2>&1 || {
    echo "== PostgreSQL tests skipped: initdb failed (see below)"; cat "$cratefall_pg_dir/initdb.log"; return 1; }
  local port started=""
  for _ in 1 2 3 4 5 6 7 8; do
    port=$((20000 + RANDOM % 30000))
    if "${cratefall_pg_runas[@]}" "$cratefall_pg_ctl" -D "$cratefall_pg_dir/data" -l "$cratefall_pg_dir/log" -w -t 30 \
      -o "-c listen_addresses=127.0.0.1 -p $port -k $cratefall_pg_dir -c fsync=off -c max_connections=200" \
      start >/dev/null 2>&1; then
      started=yes
      break
    fi
  done
  if [ -z "$started" ]; then
    echo "== PostgreSQL could not be started:"; cat "$cratefall_pg_dir/log"; return 1
  fi
  PGPASSWORD="$password" "$bin/createdb" -h 127.0.0.1 -p "$port" -U cratefall cratefall_test
  export CRATEFALL_TEST_POSTGRES="postgresql://cratefall:$password@127.0.0.1:$port/cratefall_test"
  echo "== PostgreSQL for the server's tests on 127.0.0.1:$port"
}

cratefall_start_postgres
