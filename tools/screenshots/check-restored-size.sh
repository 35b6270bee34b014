#!/usr/bin/env bash
# Starts the built program on a virtual X display (1280 x 800), without and
# with a window manager (openbox), over a stored window the screen cannot
# hold, as files from a larger desktop or edited by hand leave it:
#   last-state  a last state asking for a window far larger than the screen;
#   settings    no last state, and Settings.ini keeping such a size;
#   far-corner  a last state placing the window's corner far beyond the
#               screen, as on a monitor that has gone.
# Prints the main window's place and size as the X server has them, the
# program's exit status and its peak resident memory. Run by hand (it needs
# Xvfb, openbox, xdotool and GNU time); exits non-zero when the window is
# larger than the screen, its corner is off the screen, or the program did
# not end normally.
#
#   tools/screenshots/check-restored-size.sh [build-folder] [width] [height]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

if [[ "${1:-}" == "--on-display" ]]; then
    folder="$2"
    "$folder/run.sh" &
    runner=$!
    if window="$(timeout 30 xdotool search --sync --onlyvisible --name '^Corvalis - ' |
        head -n 1)"; then
        sleep 1
        eval "$(xdotool getwindowgeometry --shell "$window")"
        echo "$X $Y $WIDTH $HEIGHT" >"$folder/window-geometry"
    fi
    wait "$runner" || true
    exit 0
fi

root="$(cd "$here/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
width="${2:-40000}"
height="${3:-30000}"
cmake --build "$build" --parallel 4 --target Corvalis corvalis_configuration >/dev/null

# The last state of one case: its "Window" element.
window_element() {
    case "$1" in
    last-state) echo "<Window width=\"$width\" height=\"$height\" x=\"0\" y=\"0\" maximized=\"false\"/>" ;;
    far-corner) echo '<Window width="900" height="600" x="5000" y="4000" maximized="false"/>' ;;
    esac
}

failures=0
for case in last-state settings far-corner; do
    for manager in none openbox; do
        folder="$(mktemp -d)"
        cp "$build/bin/Corvalis" "$folder/"
        cp -r "$build/bin/configuration" "$folder/"
        if [[ "$case" == settings ]]; then
            sed -i -e "s/^WindowWidth=.*/WindowWidth=$width/" \
                -e "s/^WindowHeight=.*/WindowHeight=$height/" "$folder/configuration/Settings.ini"
            stored="settings ${width}x${height}"
        else
            cat >"$folder/configuration/last_state.xml" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<PowerMeterState version="1" savedAt="2026-01-01T00:00:00Z">
    <Continuous frequency="1" frequencyUnit="GHz" offset="0" windowMs="500" gateMs="5"/>
    $(window_element "$case")
</PowerMeterState>
EOF
            if [[ "$case" == far-corner ]]; then
                stored="corner 5000,4000"
            else
                stored="state ${width}x${height}"
            fi
        fi
        # The program ends itself a few seconds after showing its window.
        cat >"$folder/run.sh" <<EOF
#!/usr/bin/env bash
CVL_EXIT_AFTER_MS=4000 /usr/bin/time -f '%M' -o "$folder/peak-kb" "$folder/Corvalis" \
    >"$folder/output" 2>&1
echo \$? >"$folder/status"
EOF
        chmod +x "$folder/run.sh"

        wrapper=()
        [[ "$manager" == openbox ]] && wrapper=("$here/with-window-manager.sh")
        env -u QT_QPA_PLATFORM QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24" \
            "${wrapper[@]}" "$here/check-restored-size.sh" --on-display "$folder" || true

        geometry="$(cat "$folder/window-geometry" 2>/dev/null || echo "none shown")"
        status="$(cat "$folder/status" 2>/dev/null || echo "?")"
        peak="$(tail -n 1 "$folder/peak-kb" 2>/dev/null || echo 0)"
        verdict=ok
        read -r shownX shownY shownWidth shownHeight <<<"$geometry" || true
        if [[ "$status" != 0 || ! "${shownWidth:-x}" =~ ^[0-9]+$ ]] ||
            ((shownWidth > 1280 || shownHeight > 800)) ||
            ((shownX < 0 || shownX >= 1280 || shownY < 0 || shownY >= 800)); then
            verdict=FAILED
            failures=$((failures + 1))
        fi
        printf '  %-8s %-24s shown %-10s at %-10s exit %-4s peak %6d MB  %s\n' "$manager" \
            "$stored" "${shownWidth:-?}x${shownHeight:-?}" "${shownX:-?},${shownY:-?}" \
            "$status" $((peak / 1024)) "$verdict"
        rm -rf "$folder"
    done
done
exit $((failures > 0))
