#!/usr/bin/env bash
# Runs every function of every test program alone, and then all functions of
# each program in reverse order, to find tests that depend on what ran before
# them. Prints each failing run and exits non-zero when there is one. Not
# part of the suite: run by hand after `./test.sh` has built everything.
#
#   tools/check-test-order.sh [build-folder] [program-name-pattern]
#
# JOBS (default: the number of cores) runs that many programs at once.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
pattern="${2:-tst_*}"
jobs="${JOBS:-$(nproc)}"

export QT_QPA_PLATFORM=offscreen
results="$(mktemp -d)"
trap 'rm -rf "$results"' EXIT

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
        if ! "./$name" "$function" >"$results/$name.$function.log" 2>&1; then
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
        if ! "./$name" "${reversed[@]}" >"$results/$name.reversed.log" 2>&1; then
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
