#!/usr/bin/env bash
# Runs a command on the current X display with a window manager (openbox),
# as the program has on a desktop: real frames for framed windows, stacking,
# and the window manager's own moves and resizes. Started by the scripts
# beside this one inside xvfb-run.
#
#   with-window-manager.sh <command> [arguments...]
set -euo pipefail

openbox --sm-disable &
wm=$!
trap 'kill "$wm" 2>/dev/null || true; wait "$wm" 2>/dev/null || true' EXIT

# The window manager has taken the screen once it names itself on the root.
for _ in $(seq 100); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
        break
    fi
    sleep 0.1
done
if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
    echo "the window manager did not start" >&2
    exit 1
fi

"$@"
