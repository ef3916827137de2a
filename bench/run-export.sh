#!/usr/bin/env bash
# Prints the grid export figures on the full-scale databases, SQLite first,
# then PostgreSQL. LibreOffice, which the figures compare with, is needed
# here only, not to build or test Tavrel.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v soffice >/dev/null; then
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends libreoffice-calc-nogui
fi
for dir in $(bench/prepare.sh); do
    echo "== $(basename "$dir")"
    build/bin/bench-export "$dir" "$@"
done
