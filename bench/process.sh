#!/usr/bin/env bash
# Whole-frame cost of the real game in a private Xvfb, the X server's share
# included, against the floor of this stack: bench/floor_probe, which only
# pumps once, flips and sleeps as the game does, presented the game's way.
#
# Each run is a pair, game then floor, one after the other on the same X
# server: the machine drifts far more between runs than within a pair, so the
# ratio is taken within each pair and summarised as min / median / max.
# The game is measured on the title, then in play (Enter, then C and Space
# held while the ship sweeps left and right). CPU is the sum over threads of
# /proc/PID/task/*/schedstat (nanoseconds); clock ticks are too coarse for
# the X server's share. Frames are counted by a preloaded SDL_Flip counter.
#
#   bench/process.sh [[LABEL=]GAME_BINARY ...]
#     RUNS=5 PHASE_SECONDS=10 by default; with several games each run pairs
#     every one of them with a floor run of its own. A label ending in
#     "+pad" runs its game with an idle gamepad connected (the virtual pad
#     of tests/support/virtual_pad.cpp, preloaded). PUMP_PROBE=N adds, to
#     each run, a probe that pumps N times a frame: the cost of one pump.
#     SETUPS="640x480 1920x1080 full:1920x1080" measures on each screen in
#     turn, one X server each, windowed (the window as large as the game
#     makes it there) or full screen under openbox, the floor probe alike.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
# The game's folders (art_folder, config_folder).
# shellcheck source=dist/app.conf
source dist/app.conf
ensure_packages "${game_packages[@]}" xvfb xdotool openbox
runs=${RUNS:-5}
phase=${PHASE_SECONDS:-10}
pump_probe=${PUMP_PROBE:-}
read -r -a setups <<< "${SETUPS:-640x480}"
if [ ${#setups[@]} -gt 1 ]; then
    for setup in "${setups[@]}"; do
        echo
        echo "### $setup"
        SETUPS=$setup "$0" "$@"
    done
    exit 0
fi
setup=${setups[0]}
full=""
[[ "$setup" == full:* ]] && full=full
screen_size=${setup#full:}

cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DTOLVANE_BENCH=ON >/dev/null
cmake --build build/bench -j"$(nproc)" --target tolvane flipcount virtual_pad floor_probe >/dev/null
counter="$PWD/build/bench/tests/support/libflipcount.so"
virtual_pad="$PWD/build/bench/tests/support/libvirtual_pad.so"
probe="$PWD/build/bench/bench/floor_probe"
[ $# -gt 0 ] || set -- "game=$PWD/build/bench/tolvane"
source bench/runs.sh
labels=()
binaries=()
add_games "$@"

source bench/xserver.sh
work=$(mktemp -d)
manager=""
trap '[ -z "$manager" ] || kill "$manager" 2>/dev/null; stop_private_xserver; rm -rf "$work"' EXIT
start_private_xserver "$work" "$screen_size"
if [ -n "$full" ]; then
    # Full screen needs a window manager to be right.
    openbox >/dev/null 2>&1 &
    manager=$!
    sleep 1
fi

# Nanoseconds on a CPU, summed over the threads that the process has now.
cpu_ns() {
    local total=0 file ns rest
    for file in /proc/"$1"/task/*/schedstat; do
        if read -r ns rest < "$file" 2>/dev/null; then
            total=$((total + ns))
        fi
    done
    echo "$total"
}
frames() { od -An -t u8 "$1" | tr -d ' '; }
peak_mb() { awk '/VmHWM/ {printf "%.1f", $2 / 1024}' "/proc/$1/status"; }

wait_for_frames() {
    for _ in $(seq 200); do
        [ -s "$1" ] && return 0
        sleep 0.05
    done
    echo "bench/process.sh: no frame was presented" >&2
    exit 1
}

# Prints "own_ms x_ms own_percent frames_per_second" per frame presented
# over a phase of the given length.
measure() {
    local pid=$1 count=$2 seconds=$3
    local a0 x0 f0 t0 a1 x1 f1 t1
    a0=$(cpu_ns "$pid"); x0=$(cpu_ns "$xvfb"); f0=$(frames "$count"); t0=$(date +%s.%N)
    sleep "$seconds"
    a1=$(cpu_ns "$pid"); x1=$(cpu_ns "$xvfb"); f1=$(frames "$count"); t1=$(date +%s.%N)
    awk -v a="$((a1 - a0))" -v x="$((x1 - x0))" -v f="$((f1 - f0))" -v t0="$t0" -v t1="$t1" \
        'BEGIN { printf "%.3f %.3f %.2f %.1f\n", a / 1e6 / f, x / 1e6 / f, 100 * a / 1e9 / (t1 - t0), f / (t1 - t0) }'
}

# Prints the title's "own_ms x_ms own_percent frames_per_second", the same
# in play, and the peak memory in MB.
measure_game() {
    local game=$1 dir=$2 preload=$counter
    [[ "$3" == *+pad ]] && preload="$counter $virtual_pad"
    mkdir -p "$dir/$config_folder"
    ln -s "$PWD/$art_folder" "$dir/$art_folder"
    [ -z "$full" ] || printf '1\n1\n0\n' > "$dir/$config_folder/config.dat"
    (cd "$dir" && FLIPCOUNT_FILE="$dir/flips" LD_PRELOAD="$preload" exec "$game") &
    local pid=$! window
    if ! window=$(game_window "$pid" 10); then
        echo "bench/process.sh: the game's window did not appear" >&2
        kill "$pid" 2>/dev/null || true
        wait "$pid" || true
        return 1
    fi
    wait_for_frames "$dir/flips"
    xdotool windowfocus "$window"
    local title play
    title=$(measure "$pid" "$dir/flips" "$phase")
    xdotool keydown Return; sleep 0.1; xdotool keyup Return
    xdotool keydown c keydown space
    (for _ in $(seq $((phase / 2 + 1))); do
        xdotool keydown Left; sleep 1; xdotool keyup Left keydown Right; sleep 1; xdotool keyup Right
    done) &
    local sweeper=$!
    sleep 0.5
    play=$(measure "$pid" "$dir/flips" "$phase")
    wait $sweeper || true
    xdotool keyup space keyup c
    local peak
    peak=$(peak_mb "$pid")
    xdotool keydown Escape; sleep 0.1; xdotool keyup Escape
    wait "$pid"
    echo "$title $play $peak"
}

# Prints "own_ms x_ms peak_mb" for the floor probe pumping $2 times a frame.
measure_probe() {
    local dir=$1 pumps=$2
    mkdir -p "$dir"
    FLIPCOUNT_FILE="$dir/flips" LD_PRELOAD="$counter" "$probe" $((phase + 3)) "$pumps" ${full:+"$full"} &
    local pid=$!
    wait_for_frames "$dir/flips"
    sleep 1
    local own x peak
    read -r own x _ _ < <(measure "$pid" "$dir/flips" "$phase")
    peak=$(peak_mb "$pid")
    wait "$pid"
    echo "$own $x $peak"
}

for run in $(seq "$runs"); do
    for i in "${!labels[@]}"; do
        label=${labels[$i]}
        # A loaded machine now and then fails a start; one more try is fair,
        # since only whole runs are counted.
        game_result=""
        for attempt in 1 2 3; do
            game_result=$(measure_game "${binaries[$i]}" "$work/run$run-$label-$attempt" "$label") && break
        done
        [ -n "$game_result" ] || { echo "bench/process.sh: $label did not start" >&2; exit 1; }
        read -r tg tx tp _ pg px pp pf peak <<< "$game_result"
        read -r fg fx fpeak < <(measure_probe "$work/run$run-$label-floor" 1)
        sum=$(awk -v a="$pg" -v b="$px" 'BEGIN { printf "%.3f", a + b }')
        floor=$(awk -v a="$fg" -v b="$fx" 'BEGIN { printf "%.3f", a + b }')
        ratio=$(awk -v a="$sum" -v b="$floor" 'BEGIN { printf "%.3f", a / b }')
        title=$(awk -v a="$tg" -v b="$tx" 'BEGIN { printf "%.3f", a + b }')
        echo "$tg $tx $title $tp $pg $px $sum $pp $pf $fg $fx $floor $ratio $peak $fpeak" \
            >> "$work/results-$label"
        echo "run $run $label: play $pg + X $px = $sum ms/frame ($pf frames/s)," \
             "floor $fg + X $fx = $floor ms, ratio $ratio; title $tg + X $tx ms ($tp % of a core);" \
             "peak $peak MB (floor probe $fpeak MB)" >&2
    done
    if [ -n "$pump_probe" ]; then
        read -r ng nx _ < <(measure_probe "$work/run$run-pumps" "$pump_probe")
        read -r og ox _ < <(measure_probe "$work/run$run-pumps-floor" 1)
        awk -v n="$pump_probe" -v a="$ng" -v b="$nx" -v c="$og" -v d="$ox" \
            'BEGIN { printf "%.4f %.3f %.3f\n", (a + b - c - d) / (n - 1), a + b, c + d }' \
            >> "$work/results-pumps"
        echo "run $run: $pump_probe pumps a frame: $(tail -n1 "$work/results-pumps")" \
             "(ms per extra pump, probe total, floor total)" >&2
    fi
done

row() {
    local column=$2 line="| $1 |"
    for label in "${labels[@]}"; do
        line+=" $(summary "$work/results-$label" "$column") |"
    done
    echo "$line"
}
echo
table_head "measure ($runs pairs of ${phase} s; min / median / max)"
row "play: game CPU per frame (ms)" 5
row "play: X server CPU per frame (ms)" 6
row "play: game + X server per frame (ms)" 7
row "play: game's CPU of one core (%)" 8
row "play: frames per second" 9
row "floor: probe CPU per frame (ms)" 10
row "floor: X server CPU per frame (ms)" 11
row "floor: probe + X server per frame (ms)" 12
row "**game + X / floor + X, within each pair**" 13
row "title: game CPU per frame (ms)" 1
row "title: X server CPU per frame (ms)" 2
row "title: game + X server per frame (ms)" 3
row "title: game's CPU of one core (%)" 4
row "peak memory, game, VmHWM (MB)" 14
row "peak memory, floor probe, VmHWM (MB)" 15
if [ -n "$pump_probe" ]; then
    echo
    echo "| pump probe ($pump_probe pumps a frame against 1) | min / median / max |"
    echo "| --- | --- |"
    echo "| CPU per extra pump, probe + X server (ms) | $(summary "$work/results-pumps" 1) |"
fi
