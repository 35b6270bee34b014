#!/usr/bin/env bash
# Builds everything and starts the application, build/bin/Corvalis, beside
# the configuration folder the build lays out (language workbook, theme style
# sheets, default settings). Arguments are passed on to the program.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

tools/install-deps.sh

build_dir="${BUILD_DIR:-build}"
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build_dir" --parallel "$(nproc)"

exec "$build_dir/bin/Corvalis" "$@"
