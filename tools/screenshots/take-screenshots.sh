#!/usr/bin/env bash
# Shoots the widgets under both themes on a virtual X display, with a window
# manager as on a desktop, and saves PNGs into <build>/screenshots/ for
# looking at.
#
#   tools/screenshots/take-screenshots.sh [build-folder] [scene...]
#
# The build folder defaults to ./build; it must be configured already. With
# scene names (e.g. message-dialog toast-titled) only those are shot.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
shift || true

cmake --build "$build" --parallel 4 --target corvalis_screenshots corvalis_configuration corvalis_language_workbook

out="$build/screenshots"
mkdir -p "$out"
program="$build/tools/screenshots/corvalis_screenshots"
# The program needs a real X connection, whatever the caller's setting.
env -u QT_QPA_PLATFORM QT_QPA_PLATFORM=xcb \
    xvfb-run -a -s "-screen 0 1280x800x24" \
    "$root/tools/screenshots/with-window-manager.sh" "$program" "$out" "$@"
echo "Screenshots in $out"
