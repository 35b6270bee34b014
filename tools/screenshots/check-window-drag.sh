#!/usr/bin/env bash
# Checks on a virtual X display with a window manager (openbox) that the
# frameless main window and the minibar really move and resize when the
# pointer drags them: the title bar, an edge, a corner, the minimum size, a
# double-click on the title bar, the title bar of a maximised window, the
# minibar with its stored position, and a maximised window as large as the
# screen.
# Drives the real pointer with xdotool and prints what it measured. Run by
# hand (it needs Xvfb, openbox and xdotool); exits non-zero when a check
# fails.
#
#   tools/screenshots/check-window-drag.sh [build-folder]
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

main="$(xdotool search --sync --name '^Corvalis window check$' | head -n 1)"
minibar="$(xdotool search --sync --name '^Corvalis Minibar$' | head -n 1)"
sleep 1

# what, expected dx dy, measured dx dy (or two positions): a move handed to
# the window manager starts once the pointer has left the start-drag
# distance (10 pixels, counted along both axes), so the window may trail by
# up to that much.
check_move() {
    local what=$1 ex=$2 ey=$3 mx=$4 my=$5
    local lag=$(( (ex - mx < 0 ? mx - ex : ex - mx) + (ey - my < 0 ? my - ey : ey - my) ))
    if ((lag <= 12)); then
        printf '  %-46s %-24s ok (trails by %d)\n' "$what" "$mx,$my" "$lag"
    else
        printf '  %-46s %-24s FAILED (expected %s,%s)\n' "$what" "$mx,$my" "$ex" "$ey"
        failures=$((failures + 1))
    fi
}

if xprop -root _NET_SUPPORTED | grep -q _NET_WM_MOVERESIZE; then
    echo "window manager: openbox, offers _NET_WM_MOVERESIZE (system moves and resizes)"
else
    echo "window manager: openbox, without _NET_WM_MOVERESIZE (moves and resizes by hand)"
fi

read -r x y w h < <(geometry "$main")
echo "main window at $x,$y ${w}x$h"

# The title bar, by its logo: the window follows the pointer.
drag $((x + 85)) $((y + 25)) 150 90
read -r x2 y2 w2 h2 < <(geometry "$main")
check_move "title bar drag by +150,+90 moves by" 150 90 $((x2 - x)) $((y2 - y))
check "and keeps its size" "${w}x$h" "${w2}x$h2"
x=$x2 y=$y2

# The right edge: wider, the left edge stays.
drag $((x + w - 2)) $((y + h / 2)) 120 0
read -r x2 y2 w2 h2 < <(geometry "$main")
check "right edge drag by +120 gives" "$x,$y $((w + 120))x$h" "$x2,$y2 ${w2}x$h2"
w=$w2

# The bottom right corner: both ways.
drag $((x + w - 2)) $((y + h - 2)) -60 -40
read -r x2 y2 w2 h2 < <(geometry "$main")
check "bottom right corner drag by -60,-40 gives" "$x,$y $((w - 60))x$((h - 40))" \
    "$x2,$y2 ${w2}x$h2"
w=$w2 h=$h2

# The left edge far inwards: stops at the minimum width, the right edge stays.
right=$((x + w))
drag $((x + 1)) $((y + h / 2)) 600 0
read -r x2 y2 w2 h2 < <(geometry "$main")
check "left edge drag by +600 stops at" "824 wide, right edge $right" \
    "$w2 wide, right edge $((x2 + w2))"
x=$x2 w=$w2

# A double-click on the title bar maximises; another restores.
double_click $((x + 85)) $((y + 25))
read -r mx my mw mh < <(geometry "$main")
check "title bar double-click maximises to" "0,0 1280x800" "$mx,$my ${mw}x$mh"
double_click $((mx + 85)) $((my + 25))
read -r x2 y2 w2 h2 < <(geometry "$main")
check "a second double-click restores" "$x,$y ${w}x$h" "$x2,$y2 ${w2}x$h2"

# Maximised again, then dragged by the title bar: the window comes back at
# its own size, centred under the pointer at the height it was held by,
# and follows the pointer from there.
double_click $((x2 + 85)) $((y2 + 25))
read -r mx my mw mh < <(geometry "$main")
check "maximised again to" "0,0 1280x800" "$mx,$my ${mw}x$mh"
drag $((mx + 150)) $((my + 25)) 300 300
read -r x3 y3 w3 h3 < <(geometry "$main")
check "title bar drag by +300,+300 restores it to" "${w2}x$h2" "${w3}x$h3"
check_move "centred under the pointer, it lands at" \
    $((mx + 150 + 300 - w2 / 2)) $((my + 25 + 300 - 25)) "$x3" "$y3"

# The minibar, by its read-out: moved, and the place where it was left is
# stored.
read -r bx by bw bh < <(geometry "$minibar")
echo "minibar at $bx,$by ${bw}x$bh"
drag $((bx + 80)) $((by + 20)) -300 200
read -r bx2 by2 bw2 bh2 < <(geometry "$minibar")
check_move "minibar drag by -300,+200 moves by" -300 200 $((bx2 - bx)) $((by2 - by))
stored="$(grep '^stored ' "$log" | tail -n 1 | cut -d' ' -f2- || true)"
check "minibar position stored on release" "$bx2 $by2" "${stored:-nothing}"

# Dragged past the screen's edge. The window manager's move may leave part
# of it off the screen (the minibar keeps only its own moves inside); where
# it came to rest is stored all the same.
drag $((bx2 + 80)) $((by2 + 20)) 2000 2000
read -r bx3 by3 bw3 bh3 < <(geometry "$minibar")
echo "  minibar dragged past the bottom right ends at  $bx3,$by3 on a 1280x800 screen"
stored="$(grep '^stored ' "$log" | tail -n 1 | cut -d' ' -f2- || true)"
check "and that position is stored" "$bx3 $by3" "${stored:-nothing}"

# As large as the screen, maximised, then dragged by the title bar: it comes
# back at that same size, so there is no other size to wait for; it follows
# the pointer at once, and a resize afterwards leaves it where it was put.
xdotool windowmove "$main" 0 0
xdotool windowsize "$main" 1280 800
sleep 1
double_click 85 25
drag 150 25 300 200
read -r x4 y4 w4 h4 < <(geometry "$main")
check_move "screen-sized, dragged by +300,+200, it lands at" $((150 + 300 - 640)) 200 "$x4" "$y4"
xdotool windowsize "$main" 1000 700
sleep 1
read -r x5 y5 _ _ < <(geometry "$main")
check "and a resize afterwards leaves it at" "$x4,$y4" "$x5,$y5"

if ((failures > 0)); then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all checks passed"
