#!/usr/bin/env bash
# Installs, builds and runs the whole test suite on SQLite and PostgreSQL.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
TAVREL_WERROR=ON scripts/build.sh
export TAVREL_TEST_PG="$(scripts/start-postgres.sh)"
export QT_QPA_PLATFORM=offscreen
cd build
ctest --output-on-failure --timeout 600 -j "$(nproc)"
