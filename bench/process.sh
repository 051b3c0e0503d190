#!/usr/bin/env bash
# Whole-process cost of the real game in a private Xvfb: CPU time per frame
# presented, CPU % of one core and peak memory (VmHWM), on the title and in
# play (Enter, then C and Space held while the ship sweeps left and right),
# over several runs, as min / median / max. Frames are counted by a preloaded
# SDL_Flip counter. Only the game's own process is counted, not the X server.
#   bench/process.sh            (RUNS=5 PHASE_SECONDS=10 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
ensure_packages "${game_packages[@]}" xvfb xdotool
runs=${RUNS:-5}
phase=${PHASE_SECONDS:-10}

cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DTOLVANE_BENCH=ON >/dev/null
cmake --build build/bench -j"$(nproc)" --target tolvane flipcount >/dev/null
game="$PWD/build/bench/tolvane"
counter="$PWD/build/bench/bench/libflipcount.so"

work=$(mktemp -d)
exec 3<> "$work/display"
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$work/display")"

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
frames() { od -An -t u8 "$1" | tr -d ' '; }

# Prints "cpu_ms_per_frame cpu_percent" for one phase of the given length.
measure() {
    local pid=$1 count=$2 seconds=$3
    local c0 f0 t0 c1 f1 t1
    c0=$(cpu_ticks "$pid"); f0=$(frames "$count"); t0=$(date +%s.%N)
    sleep "$seconds"
    c1=$(cpu_ticks "$pid"); f1=$(frames "$count"); t1=$(date +%s.%N)
    awk -v c="$((c1 - c0))" -v f="$((f1 - f0))" -v t0="$t0" -v t1="$t1" -v hz="$ticks" \
        'BEGIN { printf "%.3f %.1f %d\n", 1000 * c / hz / f, 100 * c / hz / (t1 - t0), f }'
}

results="$work/results"
for run in $(seq "$runs"); do
    dir="$work/run$run"
    mkdir -p "$dir/data/config"
    ln -s "$PWD/data/art" "$dir/data/art"
    (cd "$dir" && FLIPCOUNT_FILE="$dir/flips" LD_PRELOAD="$counter" exec "$game") &
    pid=$!
    window=""
    for _ in $(seq 200); do
        window=$(xdotool search --onlyvisible --name '^Tolvane$' 2>/dev/null | head -n1 || true)
        [ -n "$window" ] && break
        sleep 0.05
    done
    [ -n "$window" ] || { echo "bench/process.sh: the game's window did not appear" >&2; exit 1; }
    sleep 1  # SDL may replace its first window; take the one that stays
    xdotool windowfocus "$(xdotool search --onlyvisible --name '^Tolvane$' | head -n1)"
    read -r title_ms title_pct title_frames < <(measure "$pid" "$dir/flips" "$phase")
    xdotool keydown Return; sleep 0.1; xdotool keyup Return
    xdotool keydown c keydown space
    (for _ in $(seq $((phase / 2 + 1))); do
        xdotool keydown Left; sleep 1; xdotool keyup Left keydown Right; sleep 1; xdotool keyup Right
    done) &
    sweeper=$!
    sleep 0.5
    read -r play_ms play_pct play_frames < <(measure "$pid" "$dir/flips" "$phase")
    wait $sweeper || true
    xdotool keyup space keyup c
    peak_kb=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
    xdotool keydown Escape; sleep 0.1; xdotool keyup Escape
    wait "$pid"
    echo "$title_ms $title_pct $play_ms $play_pct $((peak_kb / 1024)) $title_frames $play_frames" >> "$results"
    echo "run $run: title $title_ms ms/frame ($title_frames frames, $title_pct % of a core)," \
         "play $play_ms ms/frame ($play_frames frames, $play_pct %), peak $((peak_kb / 1024)) MB" >&2
done

summary() {
    local column=$1
    awk -v c="$column" '{print $c}' "$results" | sort -g |
        awk '{ v[NR] = $1 } END { printf "%s / %s / %s", v[1], v[int((NR + 1) / 2)], v[NR] }'
}
echo
echo "| measure ($runs runs of ${phase} s, min / median / max) | value |"
echo "| --- | --- |"
echo "| title: CPU per frame presented (ms) | $(summary 1) |"
echo "| title: CPU of one core (%) | $(summary 2) |"
echo "| play: CPU per frame presented (ms) | $(summary 3) |"
echo "| play: CPU of one core (%) | $(summary 4) |"
echo "| peak memory, VmHWM (MB) | $(summary 5) |"
