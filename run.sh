#!/usr/bin/env bash
# Builds everything and starts the application.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

tools/install-deps.sh

build_dir="${BUILD_DIR:-build}"
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build_dir" --parallel "$(nproc)"

if [[ -x "$build_dir/bin/Corvalis" ]]; then
    exec "$build_dir/bin/Corvalis" "$@"
fi

# The application's start-up is not built yet: serve a meter instead, so the
# device layer can be tried against it.
echo "The Corvalis application is not built yet; starting the meter emulator on 127.0.0.1:5025 instead."
exec "$build_dir/bin/meter-emulator" --tcp 5025 "$@"
