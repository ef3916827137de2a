#!/usr/bin/env bash
# Builds the full-scale databases the benchmarks run on (200,000 clients,
# five million visits), once for SQLite and once for PostgreSQL, and prints
# their two working folders. They are made again when the data generator
# changed. Needs a few GB of disk and some minutes the first time.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh >/dev/null
bin=build/bin
root="${TAVREL_BENCH_DIR:-/tmp/tavrel-bench}"
mkdir -p "$root"
stamp="$(cat bench/demodata.cpp bench/demodata.h | sha1sum | cut -c1-12)"

sqlite_dir="$root/sqlite"
if [ "$(cat "$sqlite_dir/.generated" 2>/dev/null)" != "$stamp" ]; then
    rm -rf "$sqlite_dir"
    "$bin/tavrel-datagen" --scale full "$sqlite_dir" >&2
    echo "$stamp" > "$sqlite_dir/.generated"
fi

pg_dir="$root/postgres"
settings="$(scripts/start-postgres.sh)"
if [ "$(cat "$pg_dir/.generated" 2>/dev/null)" != "$stamp" ]; then
    get() { echo "$settings" | tr ';' '\n' | sed -n "s/^$1=//p"; }
    export PGPASSWORD="$(get password)"
    psql -h "$(get host)" -p "$(get port)" -U "$(get user)" -d postgres -qc "DROP DATABASE IF EXISTS tavrel_bench" >/dev/null
    psql -h "$(get host)" -p "$(get port)" -U "$(get user)" -d postgres -qc "CREATE DATABASE tavrel_bench" >/dev/null
    rm -rf "$pg_dir"
    mkdir -p "$pg_dir"
    printf '[oledb]\nProvider=PostgreSQL;Data Source=%s:%s;Initial Catalog=tavrel_bench;User ID=%s;Password=%s\n' \
        "$(get host)" "$(get port)" "$(get user)" "$(get password)" > "$pg_dir/Connect.udl"
    chmod 600 "$pg_dir/Connect.udl"
    "$bin/tavrel-datagen" --scale full "$pg_dir" >&2
    echo "$stamp" > "$pg_dir/.generated"
fi
echo "$sqlite_dir"
echo "$pg_dir"
