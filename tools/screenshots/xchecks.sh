# Helpers of the check scripts beside this one, which drive the program with
# the real pointer (xdotool) on an X display and compare what the X server
# then has with what they expect. Sourced, not run; `check` counts what
# differs in `failures`.

failures=0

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
