#!/usr/bin/env bash
# Checks on a virtual X display with a window manager (openbox) what a new
# user meets first, over many fresh starts of the built program, because
# what goes wrong there may go wrong in some processes only. Each start:
#
# - resting the pointer on a title-bar menu opens nothing, one click opens
#   it (File, Device and System in turn), and so does a click after the
#   window was maximised by a double-click on its title bar;
# - the numeric keypad opened for the frequency takes its first key press:
#   the digit is typed, the keypad stays open, it moves from where it is
#   when dragged by its title, and the unit key sets the frequency (read
#   back from the operation log);
# - the About box, dragged by its header on its first opening, moves from
#   where it is;
# - the chart's graph dialog, dragged by its title on its first opening (the
#   move is the window manager's), stays open, moves from where it is and
#   closes at a click into the main window; opened again and pinned, it
#   moves from where it is and stays open until its close button;
# - connected through ETH Connect to the meter emulator and switched to the
#   minibar, a meter that stops answering (its process is stopped) finds the
#   minibar's Start disabled, as it is once the link has closed, already
#   when the time-out is logged.
#
# Drives the real pointer with xdotool and prints what it saw. The program
# runs from a copy of the build's program folder, with its state removed
# before each start, in English with the default window size (the spots
# clicked are measured for that). Run by hand (it needs Xvfb, openbox,
# xdotool and ImageMagick's import); exits non-zero when a check fails.
#
#   tools/screenshots/check-fresh-starts.sh [build-folder] [starts]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/xchecks.sh"

if [[ "${1:-}" != "--on-display" ]]; then
    root="$(cd "$here/../.." && pwd)"
    build="$(cd "${1:-$root/build}" && pwd)"
    starts="${2:-30}"
    if [[ -f "$build/CMakeCache.txt" ]]; then
        cmake --build "$build" --parallel 4 \
            --target Corvalis meter-emulator corvalis_configuration >/dev/null
    fi
    run_on_display "$build/bin" "$starts"
fi

source_folder="$2"
starts="$3"
folder="$(mktemp -d)"
app=""
meter=""
trap 'for p in $app $meter; do kill -CONT "$p" 2>/dev/null; kill "$p" 2>/dev/null || true; done
    rm -rf "$folder"' EXIT
cp -r "$source_folder/Corvalis" "$source_folder/configuration" "$folder/"

# Where a user clicks, from the main window's top-left corner (menu titles)
# or the keypad's (its keys, by column and row).
menu_names=(File Device System)
menu_x=(194 249 323)
menu_y=26
frequency_from_right=65
frequency_y=95
key_x=(45 128 211)
key_y=(145 231 316)
unit_x=293
# The settings column's page turn and Graph button, from the window's right
# and top; the graph dialog's title, pin and close button from its corner.
column_from_right=65
next_y=543
graph_y=330
graph_title_x=230
graph_pin_x=393
graph_close_x=433
graph_buttons_y=27
# The Device menu's "ETH Connect" from the window's corner, the dialog's
# Connect button from its own, the title bar's minibar button from the
# window's corner, and the minibar's Start, a 36 pixel square at its corner.
eth_connect_x=286
eth_connect_y=104
connect_x=209
connect_y=233
minibar_button_x=611
minibar_button_y=25
start_size=36

# How many pop-up menus of the program are open: viewable windows that the
# window manager leaves alone (override-redirect), named after the program.
open_menus() {
    local id count=0
    for id in $(xwininfo -root -children | awk '/"Corvalis": \(/ { print $1 }'); do
        if xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' &&
            xwininfo -id "$id" 2>/dev/null | grep -q 'Override Redirect State: yes'; then
            count=$((count + 1))
        fi
    done
    echo "$count"
}

# Waits up to 2 s for `open_menus` to read $1.
wait_menus() {
    local i
    for i in $(seq 20); do
        [[ "$(open_menus)" == "$1" ]] && return 0
        sleep 0.1
    done
    return 1
}

# The keypad's window when it is shown.
keypad() {
    xdotool search --onlyvisible --name '^Form$' 2>/dev/null | head -n 1
}

# The frequency the log has recorded last, as "7 GHz".
logged_frequency() {
    grep -ho 'Setting changed: Frequency = [^ ]* GHz' "$folder"/log/*.log 2>/dev/null |
        tail -n 1 | sed 's/.*= //'
}

# The graph dialog's window when it is shown.
graph_dialog() {
    xdotool search --onlyvisible --name '^Graph$' 2>/dev/null | head -n 1
}

# Waits up to 3 s for the graph dialog to be shown (1) or gone (0).
wait_graph() {
    local i
    for i in $(seq 30); do
        if [[ -n "$(graph_dialog)" ]]; then
            [[ "$1" == 1 ]] && return 0
        else
            [[ "$1" == 0 ]] && return 0
        fi
        sleep 0.1
    done
    return 1
}

# Opens the graph dialog from the settings column of the window at x, y, w
# (on its second page) and prints its window, or nothing.
open_graph() {
    xdotool mousemove $(($1 + $3 - column_from_right)) $(($2 + graph_y)) click 1
    wait_graph 1 && sleep 0.3 && graph_dialog
}

# How far a dragged window at x, y ended from x0 + drag_dx, y0 + drag_dy
# (along both axes), or "closed". A move handed to the window manager starts
# once the pointer has left the start-drag distance, so it trails by what the
# pointer had moved then: one step of drag_from, 16 pixels.
graph_lag() {
    local window=$1 x0=$2 y0=$3 gx gy
    if [[ -z "$(graph_dialog)" ]]; then
        echo closed
        return
    fi
    read -r gx gy _ _ < <(geometry "$window")
    echo $(( (gx - x0 - drag_dx < 0 ? x0 + drag_dx - gx : gx - x0 - drag_dx)
        + (gy - y0 - drag_dy < 0 ? y0 + drag_dy - gy : gy - y0 - drag_dy) ))
}
graph_trail=16

# The lines of the operation log holding $1.
logged() {
    grep -h -- "$1" "$folder"/log/*.log 2>/dev/null
}

# A checksum of what the screen shows at x, y in a square of `start_size`.
start_face() {
    import -window root -crop "${start_size}x$start_size+$1+$2" +repage png:- |
        md5sum | cut -d' ' -f1
}

# Connects the window at x, y through ETH Connect to the meter emulator on
# port $3 and tells whether it measures.
connect_ethernet() {
    local dialog i
    xdotool mousemove $(($1 + menu_x[1])) $(($2 + menu_y)) click 1
    wait_menus 1 || true
    xdotool mousemove $(($1 + eth_connect_x)) $(($2 + eth_connect_y)) click 1
    dialog="$(xdotool search --sync --onlyvisible --name '^ETH Connect$' | head -n 1)"
    sleep 0.3
    xdotool key ctrl+a type 127.0.0.1
    xdotool key Tab ctrl+a
    xdotool type "$3"
    local dx dy
    read -r dx dy _ _ < <(geometry "$dialog")
    xdotool mousemove $((dx + connect_x)) $((dy + connect_y)) click 1
    for i in $(seq 50); do
        logged 'measurement started' >/dev/null && return 0
        sleep 0.1
    done
    return 1
}

# Drags the keypad at x, y by its title by (drag_dx, drag_dy), in steps.
drag_dx=-120
drag_dy=40
drag_keypad() {
    drag_from $(($1 + 170)) $(($2 + 18))
}
drag_from() {
    local x=$1 y=$2 i
    xdotool mousemove "$x" "$y"
    sleep 0.2
    xdotool mousedown 1
    for i in 5 10 20 40 60 80 100; do
        xdotool mousemove $((x + drag_dx * i / 100)) $((y + drag_dy * i / 100))
        sleep 0.04
    done
    xdotool mouseup 1
    sleep 0.3
}

# Clicks the menu title `index` of the window at x, y and tells what opened.
click_menu() {
    local index=$1 x=$2 y=$3
    xdotool mousemove $((x + menu_x[index] - 30)) $((y + menu_y))
    sleep 0.2
    xdotool mousemove $((x + menu_x[index])) $((y + menu_y))
    sleep 0.4
    local hover
    hover="$(open_menus)"
    xdotool click 1
    if wait_menus 1; then
        if [[ "$hover" == 0 ]]; then echo "opens on click"; else echo "opened on hover"; fi
    else
        if [[ "$hover" == 0 ]]; then echo "click opens nothing"; else echo "hover opened, click closed"; fi
    fi
    xdotool key Escape
    wait_menus 0 || true
}

failures=0
menu_ok=0
menu_maximised_ok=0
keypad_ok=0
drags_ok=0
about_ok=0
graph_ok=0
graph_pinned_ok=0
minibar_ok=0
for start in $(seq "$starts"); do
    rm -rf "$folder/log" "$folder/configuration/continuous_settings.json" \
        "$folder/configuration/last_state.xml"
    # The meter's address, the window's and the minibar's places are kept
    # there.
    cp "$source_folder/configuration/Settings.ini" "$folder/configuration/"
    "$folder/Corvalis" >/dev/null 2>&1 &
    app=$!
    main="$(xdotool search --sync --onlyvisible --name '^Corvalis - ' | head -n 1)"
    sleep 1
    read -r x y w h < <(geometry "$main")
    line="start $start:"

    # A menu title, on the fresh window.
    index=$(((start - 1) % 3))
    menu="$(click_menu "$index" "$x" "$y")"
    [[ "$menu" == "opens on click" ]] && menu_ok=$((menu_ok + 1))
    line="$line ${menu_names[index]} $menu;"

    # The keypad: a digit other than the starting frequency's 1, then GHz.
    digit=$((2 + (start - 1) % 8))
    column=$(((digit - 1) % 3))
    row=$((2 - (digit - 1) / 3))
    xdotool mousemove $((x + w - frequency_from_right)) $((y + frequency_y)) click 1
    pad=""
    for _ in $(seq 20); do
        pad="$(keypad)"
        [[ -n "$pad" ]] && break
        sleep 0.1
    done
    if [[ -z "$pad" ]]; then
        line="$line keypad did not open;"
    else
        sleep 0.3
        read -r kx ky _ _ < <(geometry "$pad")
        xdotool mousemove $((kx + key_x[column])) $((ky + key_y[row])) click 1
        sleep 0.3
        if [[ -z "$(keypad)" ]]; then
            line="$line keypad closed on the first key press;"
        else
            # Dragged by its title: it moves from where it is.
            drag_keypad "$kx" "$ky"
            read -r dx dy _ _ < <(geometry "$pad")
            if ((dx == kx + drag_dx && dy == ky + drag_dy)); then
                drags_ok=$((drags_ok + 1))
                line="$line dragged by $drag_dx,$drag_dy;"
            else
                line="$line dragged from $kx,$ky to $dx,$dy instead of by $drag_dx,$drag_dy;"
            fi
            kx=$dx ky=$dy
            xdotool mousemove $((kx + unit_x)) $((ky + key_y[0])) click 1
            typed=""
            for _ in $(seq 30); do
                typed="$(logged_frequency)"
                [[ "$typed" == "$digit GHz" ]] && break
                sleep 0.1
            done
            if [[ "$typed" == "$digit GHz" ]]; then
                keypad_ok=$((keypad_ok + 1))
                line="$line keypad typed $digit GHz;"
            else
                line="$line keypad set '${typed:-nothing}' instead of $digit GHz;"
            fi
        fi
    fi

    # The About box, from the System menu by keyboard, dragged by its header
    # on its first opening: it moves from where it is.
    xdotool mousemove $((x + menu_x[2])) $((y + menu_y)) click 1
    wait_menus 1 || true
    xdotool key Down Down Down Down Return
    about=""
    for _ in $(seq 30); do
        about="$(xdotool search --onlyvisible --name '^About$' 2>/dev/null | head -n 1)"
        [[ -n "$about" ]] && break
        sleep 0.1
    done
    if [[ -z "$about" ]]; then
        line="$line About did not open;"
    else
        sleep 0.3
        read -r ax ay aw _ < <(geometry "$about")
        drag_from $((ax + 60)) $((ay + 15))
        read -r bx by _ _ < <(geometry "$about")
        if ((bx == ax + drag_dx && by == ay + drag_dy)); then
            about_ok=$((about_ok + 1))
            line="$line About dragged by $drag_dx,$drag_dy;"
        else
            line="$line About dragged from $ax,$ay to $bx,$by instead of by $drag_dx,$drag_dy;"
        fi
        # Closed by its own close button.
        xdotool mousemove $((bx + aw - 23)) $((by + 17)) click 1
        for _ in $(seq 30); do
            [[ -z "$(xdotool search --onlyvisible --name '^About$' 2>/dev/null)" ]] && break
            sleep 0.1
        done
    fi

    # The graph dialog, from the settings column's second page, dragged by
    # its title on its first opening, then a click into the main window.
    xdotool mousemove $((x + w - column_from_right)) $((y + next_y)) click 1
    sleep 0.3
    graph="$(open_graph "$x" "$y" "$w")"
    if [[ -z "$graph" ]]; then
        line="$line Graph did not open;"
    else
        read -r gx gy _ _ < <(geometry "$graph")
        drag_from $((gx + graph_title_x)) $((gy + graph_buttons_y))
        lag="$(graph_lag "$graph" "$gx" "$gy")"
        if [[ "$lag" == closed ]]; then
            line="$line Graph closed when dragged;"
        elif ((lag > graph_trail)); then
            read -r hx hy _ _ < <(geometry "$graph")
            line="$line Graph dragged from $gx,$gy to $hx,$hy instead of by $drag_dx,$drag_dy;"
        else
            xdotool mousemove $((x + 150)) $((y + 90)) click 1
            if wait_graph 0; then
                graph_ok=$((graph_ok + 1))
                line="$line Graph dragged (trails by $lag), closed by a click beside it;"
            else
                line="$line Graph dragged (trails by $lag), stayed open at a click beside it;"
            fi
        fi
        xdotool key Escape
        wait_graph 0 || true
    fi
    # Opened again, pinned, dragged, closed by its own button.
    graph="$(open_graph "$x" "$y" "$w")"
    if [[ -z "$graph" ]]; then
        line="$line Graph did not open again;"
    else
        read -r gx gy _ _ < <(geometry "$graph")
        xdotool mousemove $((gx + graph_pin_x)) $((gy + graph_buttons_y)) click 1
        sleep 0.2
        drag_from $((gx + graph_title_x)) $((gy + graph_buttons_y))
        lag="$(graph_lag "$graph" "$gx" "$gy")"
        if [[ "$lag" == closed ]]; then
            line="$line pinned Graph closed when dragged;"
        else
            read -r hx hy _ _ < <(geometry "$graph")
            xdotool mousemove $((x + 150)) $((y + 90)) click 1
            sleep 0.3
            if [[ -z "$(graph_dialog)" ]]; then
                line="$line pinned Graph closed at a click beside it;"
            elif ((lag > graph_trail)); then
                line="$line pinned Graph dragged from $gx,$gy to $hx,$hy instead of by $drag_dx,$drag_dy;"
            else
                graph_pinned_ok=$((graph_pinned_ok + 1))
                line="$line pinned Graph dragged (trails by $lag);"
            fi
            xdotool mousemove $((hx + graph_close_x)) $((hy + graph_buttons_y)) click 1
            wait_graph 0 || true
        fi
    fi

    # The minibar over a meter that stops answering, then the window again
    # by a double-click on the minibar.
    "$source_folder/meter-emulator" --tcp 0 >"$folder/meter.out" 2>&1 &
    meter=$!
    port=""
    for _ in $(seq 50); do
        port="$(sed -n 's/.*TCP 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$folder/meter.out")"
        [[ -n "$port" ]] && break
        sleep 0.1
    done
    if [[ -z "$port" ]] || ! connect_ethernet "$x" "$y" "$port"; then
        line="$line the meter emulator was not measured;"
    else
        xdotool mousemove $((x + minibar_button_x)) $((y + minibar_button_y)) click 1
        minibar="$(xdotool search --sync --onlyvisible --name '^Corvalis Minibar$' | head -n 1)"
        sleep 0.5
        read -r bx by _ _ < <(geometry "$minibar")
        kill -STOP "$meter"
        for _ in $(seq 500); do
            logged '\[Error\]' >/dev/null && break
            sleep 0.01
        done
        at_error="$(start_face "$bx" "$by")"
        for _ in $(seq 50); do
            logged '\[Reminder\]' >/dev/null && break
            sleep 0.1
        done
        sleep 0.3
        closed="$(start_face "$bx" "$by")"
        if [[ -z "$(logged '\[Reminder\]')" ]]; then
            line="$line the silent meter's link did not close;"
        elif [[ "$at_error" == "$closed" ]]; then
            minibar_ok=$((minibar_ok + 1))
            line="$line minibar Start disabled at the time-out;"
        else
            line="$line minibar Start still enabled at the time-out;"
        fi
        xdotool mousemove $((bx + 80)) $((by + 20)) click --repeat 2 --delay 80 1
        xdotool search --sync --onlyvisible --name '^Corvalis - ' >/dev/null
        sleep 0.5
    fi
    kill -CONT "$meter" 2>/dev/null || true
    kill "$meter" 2>/dev/null || true
    wait "$meter" 2>/dev/null || true
    meter=""

    # Maximised by a double-click on the logo, then a menu title again.
    xdotool mousemove $((x + 85)) $((y + 25))
    sleep 0.2
    xdotool click --repeat 2 --delay 80 1
    for _ in $(seq 20); do
        read -r mx my mw mh < <(geometry "$main")
        ((mw > w)) && break
        sleep 0.1
    done
    sleep 0.3
    menu="$(click_menu 1 "$mx" "$my")"
    [[ "$menu" == "opens on click" ]] && menu_maximised_ok=$((menu_maximised_ok + 1))
    echo "$line maximised, Device $menu"

    kill "$app"
    wait "$app" 2>/dev/null || true
    app=""
done

echo "menus opening on the first click: $menu_ok of $starts fresh windows," \
    "$menu_maximised_ok of $starts maximised ones"
echo "keypads taking their first key press: $keypad_ok of $starts," \
    "moving from where they are when first dragged: $drags_ok of $starts"
echo "About boxes moving from where they are when first dragged: $about_ok of $starts"
echo "minibars with Start disabled when a silent meter's time-out is logged:" \
    "$minibar_ok of $starts"
echo "graph dialogs staying open and moving from where they are when first dragged," \
    "then closing at a click beside them: $graph_ok of $starts;" \
    "pinned ones moving from where they are: $graph_pinned_ok of $starts"
((menu_ok == starts)) || failures=$((failures + 1))
((menu_maximised_ok == starts)) || failures=$((failures + 1))
((keypad_ok == starts)) || failures=$((failures + 1))
((drags_ok == starts)) || failures=$((failures + 1))
((about_ok == starts)) || failures=$((failures + 1))
((graph_ok == starts)) || failures=$((failures + 1))
((graph_pinned_ok == starts)) || failures=$((failures + 1))
((minibar_ok == starts)) || failures=$((failures + 1))
if ((failures > 0)); then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all checks passed"
