#!/usr/bin/env bash
# Runs every function of every test program alone, and then all functions of
# each program in reverse order, to find tests that depend on what ran before
# them. Prints each failing run and exits non-zero when there is one. Not
# part of the suite: run by hand after `./test.sh` has built everything.
#
#   tools/check-test-order.sh [build-folder] [program-name-pattern]
#
# JOBS (default: the number of cores) runs that many programs at once. Each
# run is ended after LIMIT seconds (default 120, CTest's limit for a whole
# program), so that a test that hangs without its neighbours is reported
# instead of holding the check.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
pattern="${2:-tst_*}"
jobs="${JOBS:-$(nproc)}"
export LIMIT="${LIMIT:-120}"

export QT_QPA_PLATFORM=offscreen
results="$(mktemp -d)"
trap 'rm -rf "$results"' EXIT

# Runs a test program within LIMIT seconds; a run that takes longer is
# ended and says so in its log.
run_limited() {
    local log=$1
    shift
    local status=0
    timeout --kill-after=10 "$LIMIT" "$@" >"$log" 2>&1 || status=$?
    if ((status == 124 || status == 137)); then
        echo "FAIL!  : ended after $LIMIT s without finishing" >>"$log"
    fi
    return "$status"
}
export -f run_limited

# One program: each function alone, then all of them backwards. Runs in the
# program's own build folder, as CTest runs it.
check_program() {
    local program=$1 results=$2
    local name dir
    name="$(basename "$program")"
    dir="$(dirname "$program")"
    cd "$dir"
    local functions=()
    mapfile -t functions < <("./$name" -functions 2>/dev/null | sed -n 's/()$//p')
    local function
    for function in "${functions[@]}"; do
        if ! run_limited "$results/$name.$function.log" "./$name" "$function"; then
            echo "FAIL alone: $name $function" >>"$results/failures"
        else
            rm -f "$results/$name.$function.log"
        fi
    done
    local reversed=()
    for ((i = ${#functions[@]} - 1; i >= 0; i--)); do
        reversed+=("${functions[i]}")
    done
    if ((${#reversed[@]} > 0)); then
        if ! run_limited "$results/$name.reversed.log" "./$name" "${reversed[@]}"; then
            echo "FAIL reversed: $name" >>"$results/failures"
        else
            rm -f "$results/$name.reversed.log"
        fi
    fi
}
export -f check_program

find "$build/tests" -type f -perm -u+x -name "$pattern" -print0 | sort -z \
    | xargs -0 -P "$jobs" -I{} bash -c 'check_program "$1" "$2"' _ {} "$results"

if [[ -s "$results/failures" ]]; then
    sort "$results/failures"
    for log in "$results"/*.log; do
        echo "===== $(basename "$log")"
        grep -E "^(FAIL!|   (Actual|Expected|Loc))" "$log" | head -20 || tail -20 "$log"
    done
    exit 1
fi
echo "Every function passed alone and every program in reverse order."
