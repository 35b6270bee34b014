#!/usr/bin/env bash
# Checks on a virtual X display with a window manager (openbox) that the
# minibar stays on the screen when its settings panel unfolds near the bottom
# edge: placed low on the screen, its expand button is clicked with the real
# pointer (xdotool), and what the X server then has for the minibar is
# compared with the screen. Run by hand (it needs Xvfb, openbox and xdotool);
# exits non-zero when a check fails.
#
#   tools/screenshots/check-minibar-unfold.sh [build-folder]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/xchecks.sh"

if [[ "${1:-}" != "--on-display" ]]; then
    root="$(cd "$here/../.." && pwd)"
    build="$(cd "${1:-$root/build}" && pwd)"
    cmake --build "$build" --parallel 4 --target corvalis_window_check corvalis_configuration \
        >/dev/null
    run_on_display "$build/tools/screenshots/corvalis_window_check"
fi

program="$2"
log="$(mktemp)"
"$program" >"$log" 2>&1 &
app=$!
trap 'kill "$app" 2>/dev/null || true; rm -f "$log"' EXIT

minibar="$(xdotool search --sync --name '^Corvalis Minibar$' | head -n 1)"
sleep 1

read -r screen_w screen_h < <(xdotool getdisplaygeometry)
echo "screen ${screen_w}x$screen_h"

# Where the fault was seen: low on the screen, the folded minibar still on it.
xdotool windowmove "$minibar" 1000 669
sleep 1
read -r x y w h < <(geometry "$minibar")
echo "folded minibar at $x,$y ${w}x$h"

# The expand button lies under the 54-pixel read-out.
click $((x + w / 2)) $((y + 63))
read -r x2 y2 w2 h2 < <(geometry "$minibar")
echo "  unfolded minibar at $x2,$y2 ${w2}x$h2"
grown=$( ((h2 > h)) && echo taller || echo "$h2 high")
check "the panel unfolds" "taller" "$grown"
check "its bottom edge (Restore) on the screen at" "$screen_h" "$((y2 + h2))"
check "and it keeps its column" "$x" "$x2"

# Folded again by the expand button where it now is.
click $((x2 + w2 / 2)) $((y2 + 63))
read -r x3 y3 w3 h3 < <(geometry "$minibar")
echo "  folded again at $x3,$y3 ${w3}x$h3"
check "folded, it keeps its size of before" "${w}x$h" "${w3}x$h3"

if ((failures > 0)); then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all checks passed"
