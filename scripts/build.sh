#!/usr/bin/env bash
# Configures (once) and builds Tavrel into build/ with Ninja and ccache.
set -euo pipefail
cd "$(dirname "$0")/.."
type="${BUILD_TYPE:-RelWithDebInfo}"
if [ ! -f build/build.ninja ]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="$type" \
        -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DTAVREL_WERROR="${TAVREL_WERROR:-OFF}"
fi
cmake --build build --parallel "$(nproc)"
