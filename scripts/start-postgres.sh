#!/usr/bin/env bash
# Starts the local PostgreSQL 15 cluster and makes sure the test role exists.
# Prints the connection settings the tests read from TAVREL_TEST_PG.
set -euo pipefail
ver=15
role="${TAVREL_PG_ROLE:-tavrel_test}"
pass="${TAVREL_PG_PASSWORD:-tavrel_test}"
port="${TAVREL_PG_PORT:-5432}"
if ! pg_lsclusters -h 2>/dev/null | grep -q "^$ver  *main"; then
    pg_createcluster "$ver" main --port "$port" >/dev/null
fi
if ! pg_lsclusters -h | grep -q "^$ver  *main .* online"; then
    pg_ctlcluster "$ver" main start
fi
port=$(pg_lsclusters -h | awk -v v="$ver" '$1 == v && $2 == "main" {print $3}')
as_postgres() { if [ "$(id -u)" -eq 0 ]; then su postgres -c "$1"; else sudo -u postgres sh -c "$1"; fi; }
for _ in $(seq 1 30); do
    as_postgres "psql -p $port -qAtc 'select 1'" >/dev/null 2>&1 && break
    sleep 0.5
done
exists=$(as_postgres "psql -p $port -qAtc \"select 1 from pg_roles where rolname = '$role'\"")
if [ "$exists" != "1" ]; then
    as_postgres "psql -p $port -qc \"create role $role login createdb password '$pass'\""
fi
echo "host=127.0.0.1;port=$port;user=$role;password=$pass"
