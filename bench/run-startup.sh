#!/usr/bin/env bash
# Builds full-scale databases (once) and prints the start-up figures for
# SQLite and for PostgreSQL. Needs a few GB of disk and some minutes the
# first time.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh >/dev/null
bin=build/bin
root="${TAVREL_BENCH_DIR:-/tmp/tavrel-bench}"
mkdir -p "$root"

sqlite_dir="$root/sqlite"
if [ ! -f "$sqlite_dir/.generated" ]; then
    rm -rf "$sqlite_dir"
    "$bin/tavrel-datagen" --scale full "$sqlite_dir"
    touch "$sqlite_dir/.generated"
fi

pg_dir="$root/postgres"
if [ ! -f "$pg_dir/.generated" ]; then
    settings="$(scripts/start-postgres.sh)"
    get() { echo "$settings" | tr ';' '\n' | sed -n "s/^$1=//p"; }
    export PGPASSWORD="$(get password)"
    psql -h "$(get host)" -p "$(get port)" -U "$(get user)" -d postgres -qc "DROP DATABASE IF EXISTS tavrel_bench" >/dev/null
    psql -h "$(get host)" -p "$(get port)" -U "$(get user)" -d postgres -qc "CREATE DATABASE tavrel_bench" >/dev/null
    rm -rf "$pg_dir"
    mkdir -p "$pg_dir"
    printf '[oledb]\nProvider=PostgreSQL;Data Source=%s:%s;Initial Catalog=tavrel_bench;User ID=%s;Password=%s\n' \
        "$(get host)" "$(get port)" "$(get user)" "$(get password)" > "$pg_dir/Connect.udl"
    chmod 600 "$pg_dir/Connect.udl"
    "$bin/tavrel-datagen" --scale full "$pg_dir"
    touch "$pg_dir/.generated"
else
    scripts/start-postgres.sh >/dev/null
fi

for engine in sqlite postgres; do
    echo "== $engine"
    rm -f "$root/$engine/ZAV.pfADTG"
    "$bin/bench-startup" "$root/$engine"
done
