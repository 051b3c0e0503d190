#!/usr/bin/env bash
# Many start-ups of the real game in a private Xvfb, on a machine kept busy:
# every start must open its window. Each run waits for the window, ends the
# game with SIGTERM and checks its exit status; a start that ends on its own
# is a failure, and its standard error and the seconds it took are printed.
#
#   bench/startups.sh [GAME_BINARY]
#     STARTS=200 starts; BUSY=N busy loops beside them (default: one per
#     core); TOGETHER=K games started at once (default 1), as the end-to-end
#     tests start two.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
# The game's folders (art_folder, config_folder).
# shellcheck source=dist/app.conf
source dist/app.conf
ensure_packages "${game_packages[@]}" xvfb xdotool
starts=${STARTS:-200}
busy=${BUSY:-$(nproc)}
together=${TOGETHER:-1}

if [ $# -gt 0 ]; then
    game=$(realpath "$1")
else
    cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DTOLVANE_BENCH=ON >/dev/null
    cmake --build build/bench -j"$(nproc)" --target tolvane >/dev/null
    game="$PWD/build/bench/tolvane"
fi

source bench/xserver.sh
work=$(mktemp -d)
loops=()
stop_loops() {
    for pid in "${loops[@]}"; do kill "$pid" 2>/dev/null || true; done
    stop_private_xserver
    rm -rf "$work"
}
trap stop_loops EXIT
start_private_xserver "$work"
for _ in $(seq "$busy"); do
    (while :; do :; done) &
    loops+=($!)
done

# Starts one game in its own folder and adds its pid to `pids`.
start_game() {
    local dir=$1
    mkdir -p "$dir/$config_folder"
    ln -s "$PWD/$art_folder" "$dir/$art_folder"
    (cd "$dir" && exec "$game" >/dev/null 2>"$dir/stderr") &
    pids+=($!)
}

# Waits until $1 windows captioned "Tolvane" are shown while every game of
# the batch lives, for up to 30 seconds.
wait_for_windows() {
    local count=$1
    shift
    for _ in $(seq 600); do
        [ "$(xdotool search --onlyvisible --name '^Tolvane$' 2>/dev/null | wc -l)" -ge "$count" ] \
            && return 0
        for pid in "$@"; do kill -0 "$pid" 2>/dev/null || return 1; done
        sleep 0.05
    done
    return 1
}

failures=0
slowest=0
batch=0
while [ $((batch * together)) -lt "$starts" ]; do
    batch=$((batch + 1))
    pids=()
    began=$(date +%s.%N)
    for i in $(seq "$together"); do
        start_game "$work/start$batch-$i"
    done
    wait_for_windows "$together" "${pids[@]}" || true
    up=$(awk -v a="$began" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }')
    slowest=$(awk -v a="$slowest" -v b="$up" 'BEGIN { print (b > a) ? b : a }')
    for i in "${!pids[@]}"; do
        kill -TERM "${pids[$i]}" 2>/dev/null || true
        status=0
        wait "${pids[$i]}" || status=$?
        dir="$work/start$batch-$((i + 1))"
        if [ "$status" -ne 0 ]; then
            failures=$((failures + 1))
            echo "start $(((batch - 1) * together + i + 1)): status $status after ${up} s:" \
                "$(tr '\n' ' ' < "$dir/stderr")" >&2
        fi
        rm -rf "$dir"
    done
done
echo "$((batch * together)) starts ($together at once, $busy busy loops," \
    "load $(cut -d' ' -f1-3 /proc/loadavg)): $failures failed; slowest batch up in $slowest s"
[ "$failures" -eq 0 ]
