#!/usr/bin/env bash
# Start-up of the real game in a private Xvfb, from the exec to the return
# of its first SDL_Flip, step by step (bench/startup_trace.cpp, preloaded),
# against the floor probe's start-up on the same X server. Warm caches:
# one run of each is made and not counted first.
#
#   bench/startup.sh [[LABEL=]GAME_BINARY ...]
#     RUNS=7 by default; runs of the builds and of the probe take turns.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
# The game's folders (art_folder, config_folder).
# shellcheck source=dist/app.conf
source dist/app.conf
ensure_packages "${game_packages[@]}" xvfb
runs=${RUNS:-7}

cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DTOLVANE_BENCH=ON >/dev/null
cmake --build build/bench -j"$(nproc)" --target tolvane floor_probe startup_trace >/dev/null
tracer="$PWD/build/bench/bench/libstartup_trace.so"
probe="$PWD/build/bench/bench/floor_probe"
[ $# -gt 0 ] || set -- "game=$PWD/build/bench/tolvane"
source bench/runs.sh
labels=(floor)
binaries=("$probe")
add_games "$@"

source bench/xserver.sh
work=$(mktemp -d)
trap 'stop_private_xserver; rm -rf "$work"' EXIT
start_private_xserver "$work" 640x480

# One start of $1 in folder $2; its trace is left in $2/trace.
start_once() {
    local program=$1 dir=$2
    mkdir -p "$dir/$config_folder"
    [ -e "$dir/$art_folder" ] || ln -s "$PWD/$art_folder" "$dir/$art_folder"
    rm -f "$dir/trace"
    local arguments=()
    [ "$program" = "$probe" ] && arguments=(3)
    (
        cd "$dir"
        export STARTUP_TRACE_FILE="$dir/trace" LD_PRELOAD="$tracer"
        export STARTUP_EXEC_TIME=$EPOCHREALTIME
        exec "$program" "${arguments[@]}"
    ) &
    local pid=$!
    for _ in $(seq 400); do
        [ -s "$dir/trace" ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.025
    done
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" || true
    [ -s "$dir/trace" ] || { echo "bench/startup.sh: no frame from $program" >&2; exit 1; }
}

# The trace's steps, in milliseconds: total, dynamic loading, SDL's video
# start, audio, window icon, window, font (fontconfig and SDL_ttf), images,
# the first frame's sleeps, the first present, and the rest.
steps() {
    awk '
        { d = $3 - $2 }
        $1 == "loaded" { load = $3 }
        $1 == "SDL_Init" { video += d }
        $1 == "audio" { audio += d }
        $1 == "IMG_Load" && !window { icon += d; next }
        $1 == "SDL_SetVideoMode" { window += d }
        $1 == "TTF_Init" || $1 == "TTF_OpenFont" || $1 == "fontconfig" { font += d }
        ($1 == "IMG_Load" || $1 == "SDL_DisplayFormat") && window { images += d }
        $1 == "SDL_Delay" { sleeps += d }
        $1 == "SDL_Flip" { flip = d; total = $3 }
        END {
            rest = total - load - video - audio - icon - window - font - images - sleeps - flip
            printf "%.1f %.1f %.1f %.1f %.1f %.1f %.1f %.1f %.1f %.1f %.1f\n",
                total, load, video, audio, icon, window, font, images, sleeps, flip, rest
        }' "$1"
}

for i in "${!labels[@]}"; do
    start_once "${binaries[$i]}" "$work/warm-${labels[$i]}"
done
for run in $(seq "$runs"); do
    for i in "${!labels[@]}"; do
        start_once "${binaries[$i]}" "$work/run$run-${labels[$i]}"
        steps "$work/run$run-${labels[$i]}/trace" >> "$work/results-${labels[$i]}"
        echo "run $run ${labels[$i]}: $(tail -n1 "$work/results-${labels[$i]}")" >&2
    done
done

echo
table_head "ms from the exec ($runs runs; min / median / max)"
column=1
for name in "first frame presented" "dynamic loading, libraries' start-up" "SDL's video start (SDL_Init)" \
    "audio start" "window icon (IMG_Load)" "window (SDL_SetVideoMode)" "font: fontconfig and SDL_ttf" \
    "images: IMG_Load and SDL_DisplayFormat" "sleeps before the first present (SDL_Delay)" \
    "the first present (SDL_Flip)" "the rest: the game's own code, unmeasured calls"; do
    line="| $name |"
    for label in "${labels[@]}"; do
        line+=" $(summary "$work/results-$label" "$column") |"
    done
    echo "$line"
    column=$((column + 1))
done
