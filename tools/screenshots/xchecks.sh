# Helpers of the check scripts beside this one, which drive the program with
# the real pointer (xdotool) on an X display and compare what the X server
# then has with what they expect. Sourced, not run; `check` counts what
# differs in `failures`.

failures=0
xchecks_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

# Runs the calling script again on a virtual X display of 1280 x 800 with a
# window manager (openbox), as `<script> --on-display <arguments...>`; the
# program needs a real X connection, whatever the caller's setting.
run_on_display() {
    exec env -u QT_QPA_PLATFORM QT_QPA_PLATFORM=xcb \
        xvfb-run -a -s "-screen 0 1280x800x24" \
        "$xchecks_dir/with-window-manager.sh" "$0" --on-display "$@"
}

# X Y WIDTH HEIGHT of a window as the X server has it.
geometry() {
    local X Y WIDTH HEIGHT WINDOW SCREEN
    eval "$(xdotool getwindowgeometry --shell "$1")"
    echo "$X $Y $WIDTH $HEIGHT"
}

# Clicks at (x, y) as a hand would: the pointer comes to rest first.
click() {
    xdotool mousemove "$1" "$2"
    sleep 0.3
    xdotool click 1
    sleep 1
}

# Double-clicks at (x, y), the pointer at rest first.
double_click() {
    xdotool mousemove "$1" "$2"
    sleep 0.3
    xdotool click --repeat 2 --delay 80 1
    sleep 1
}

# Presses at (x, y), moves by (dx, dy) as a hand would: a few pixels at a
# time at first, then in larger steps; releases.
drag() {
    local x=$1 y=$2 dx=$3 dy=$4 i
    xdotool mousemove "$x" "$y"
    sleep 0.3
    xdotool mousedown 1
    sleep 0.2
    for i in 1 2 3 4 5 6 7 8 9 10 12 15 20 30 40 50 60 70 80 90 100; do
        xdotool mousemove $((x + dx * i / 100)) $((y + dy * i / 100))
        sleep 0.04
    done
    sleep 0.2
    xdotool mouseup 1
    sleep 0.8
}

# what, expected, measured: equal texts.
check() {
    local what=$1 expected=$2 measured=$3
    if [[ "$expected" == "$measured" ]]; then
        printf '  %-46s %-24s ok\n' "$what" "$measured"
    else
        printf '  %-46s %-24s FAILED (expected %s)\n' "$what" "$measured" "$expected"
        failures=$((failures + 1))
    fi
}
