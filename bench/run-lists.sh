#!/usr/bin/env bash
# Prints the list figures (edit, save, locate, paging, sorting, filtering)
# and the client list's (opening, focus, delete and rename cascades)
# on the full-scale databases, SQLite first, then PostgreSQL.
set -euo pipefail
cd "$(dirname "$0")/.."
for dir in $(bench/prepare.sh); do
    echo "== $(basename "$dir")"
    build/bin/bench-lists "$dir"
done
