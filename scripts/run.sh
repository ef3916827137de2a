#!/usr/bin/env bash
# Installs, builds and starts Tavrel with var/ as its working folder.
# The first start there writes Connect.udl for the embedded SQLite database
# and creates ZAVO.db with its schema and reference data.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
mkdir -p var
cd var
exec ../build/bin/tavrel "$@"
