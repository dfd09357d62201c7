# A PostgreSQL 15 cluster for the tests: a fresh data folder, loopback only,
# owned by a user that is not root (PostgreSQL refuses to run as root).

pg_cluster_start() {
  local bindir
  bindir="$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)"
  PG_PORT="${VELLUMAR_PG_PORT:-54329}"
  PG_DIR="$(mktemp -d /tmp/vellumar-pg.XXXXXX)"
  local password
  password="$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')"
  local run=()
  if [ "$(id -u)" -eq 0 ]; then
    chown postgres:postgres "$PG_DIR"
    run=(runuser -u postgres --)
  fi
  printf '%s\n' "$password" > "$PG_DIR/pw"
  [ "$(id -u)" -eq 0 ] && chown postgres "$PG_DIR/pw"
  "${run[@]}" "$bindir/initdb" -D "$PG_DIR/data" -U vellumar --pwfile="$PG_DIR/pw" \
      -A scram-sha-256 -E UTF8 --locale=C.UTF-8 >"$PG_DIR/initdb.log" 2>&1 \
    || { cat "$PG_DIR/initdb.log"; return 1; }
  rm -f "$PG_DIR/pw"
  "${run[@]}" "$bindir/pg_ctl" -D "$PG_DIR/data" -l "$PG_DIR/server.log" -w \
      -o "-c listen_addresses=127.0.0.1 -p $PG_PORT -k $PG_DIR -c max_connections=200 -c fsync=off" start >/dev/null \
    || { cat "$PG_DIR/server.log"; return 1; }
  PGPASSWORD="$password" "$bindir/psql" -h 127.0.0.1 -p "$PG_PORT" -U vellumar -d postgres -qc "CREATE DATABASE vellumar_test" >/dev/null
  VELLUMAR_TEST_PG="Provider=PostgreSQL;Host=127.0.0.1;Port=$PG_PORT;Database=vellumar_test;User ID=vellumar;Password=$password"
  PG_RUN=("${run[@]}")
  PG_BINDIR="$bindir"
  echo "PostgreSQL test cluster on 127.0.0.1:$PG_PORT"
}

pg_cluster_stop() {
  [ -n "${PG_DIR:-}" ] || return 0
  "${PG_RUN[@]}" "$PG_BINDIR/pg_ctl" -D "$PG_DIR/data" -m fast -w stop >/dev/null 2>&1 || true
  rm -rf "$PG_DIR"
}
