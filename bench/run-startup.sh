#!/usr/bin/env bash
# Prints the start-up figures on the full-scale databases, SQLite first,
# then PostgreSQL (built once by bench/prepare.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
for dir in $(bench/prepare.sh); do
    echo "== $(basename "$dir")"
    rm -f "$dir/ZAV.pfADTG"
    build/bin/bench-startup "$dir"
done
