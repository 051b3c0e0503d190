#!/usr/bin/env bash
# Where a frame of play goes: the real game in a private Xvfb under
# valgrind's callgrind (perf's hardware counters are not available on this
# virtual machine), counted only while in play, with C and Space held as the
# ship sweeps left and right, as bench/process.sh plays. Prints each part of
# the frame as instructions per frame and as a share of the frame's.
# Instructions are user space only: sleeps, wake-ups and the X server are
# not in them (bench/process.sh measures those as time).
#   bench/profile.sh            (PROFILE_SECONDS=20 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
# The game's folders (art_folder, config_folder).
# shellcheck source=dist/app.conf
source dist/app.conf
ensure_packages "${game_packages[@]}" xvfb xdotool valgrind
seconds=${PROFILE_SECONDS:-20}

cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DTOLVANE_BENCH=ON >/dev/null
cmake --build build/bench -j"$(nproc)" --target tolvane >/dev/null
game="$PWD/build/bench/tolvane"
out="$PWD/build/bench/callgrind.out"

source bench/xserver.sh
work=$(mktemp -d)
trap 'stop_private_xserver; rm -rf "$work"' EXIT
start_private_xserver "$work" 640x480

mkdir -p "$work/run/$config_folder"
ln -s "$PWD/$art_folder" "$work/run/$art_folder"
(cd "$work/run" && exec valgrind --tool=callgrind --instr-atstart=no \
    --callgrind-out-file="$out" "$game") 2> "$work/valgrind.log" &
pid=$!
# Under valgrind the game is slow: more time to open, and to replace, its window.
window=$(game_window "$pid" 60 3) \
    || { echo "bench/profile.sh: the game's window did not appear" >&2; exit 1; }
xdotool windowfocus "$window"
xdotool keydown Return; sleep 0.5; xdotool keyup Return
xdotool keydown c keydown space
sleep 6  # past the sprites' fade-in
callgrind_control --instr=on "$pid" >/dev/null 2>&1
end=$((SECONDS + seconds))
while [ $SECONDS -lt $end ]; do
    xdotool keydown Left; sleep 1; xdotool keyup Left keydown Right; sleep 1; xdotool keyup Right
done
callgrind_control --instr=off "$pid" >/dev/null 2>&1
xdotool keyup space keyup c
xdotool keydown Escape; sleep 0.5; xdotool keyup Escape
wait "$pid"

# The call tree, each caller ('*') followed by its callees ('>') with their
# inclusive counts and numbers of calls.
callgrind_annotate --tree=calling --inclusive=yes --threshold=100 "$out" 2>/dev/null | awk '
    function number(text) { gsub(",", "", text); return text + 0 }
    function name(text) { sub(/^[^:]*:/, "", text); sub(/[( ].*/, "", text); return text }
    match($0, /%\)  [*>]  +/) {
        kind = substr($0, RSTART + 4, 1)
        function_name = name(substr($0, RSTART + RLENGTH))
        if (kind == "*") {
            caller = function_name
            next
        }
        calls = 0
        if (match($0, /\([0-9,]+x\)/)) {
            calls = number(substr($0, RSTART + 1, RLENGTH - 3))
        }
        ir[caller, function_name] += number($1)
        n[caller, function_name] += calls
    }
    END {
        frames = n["runFrame", "SDL_Flip"]
        for (key in ir) {
            split(key, part, SUBSEP)
            if (part[1] == "runFrame" && part[2] != "runFrame") { total += ir[key] }
        }
        printf "%d frames of play, %.0f instructions a frame\n\n", frames, total / frames
        print "| part of the frame | calls a frame | instructions a frame | share |"
        print "| --- | --- | --- | --- |"
        split("runFrame SDL_Flip|runFrame drawPlayfield|drawPlayfield DrawSurface|" \
              "DrawSurface CopyOpaque|DrawSurface SDL_UpperBlit|DrawSurface SDL_SetAlpha|" \
              "drawPlayfield renderScoreLine|runFrame updatePlaying|" \
              "updatePlaying moveMissilesAndResolveHits|moveMissilesAndResolveHits ActionHeld|" \
              "updatePlaying ActionHeld|runFrame ActionPressed|runFrame ActionHeld|" \
              "ActionHeldWith CheckKey|ActionPressedWith CheckKey|ActionHeld ReadPads|" \
              "runFrame PollOutside|CheckKey SDL_PumpEvents", rows, "|")
        for (i = 1; i in rows; ++i) {
            split(rows[i], pair, " ")
            key = pair[1] SUBSEP pair[2]
            if (!(key in ir)) { continue }
            printf "| %s > %s | %.1f | %.0f | %.1f %% |\n", pair[1], pair[2], n[key] / frames,
                ir[key] / frames, 100 * ir[key] / total
        }
    }'
