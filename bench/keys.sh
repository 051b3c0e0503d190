#!/usr/bin/env bash
# The desktop's latency of a key press, measured as bench/touch.mjs measures
# the page's: in play (C held), Space pressed for 30 ms by xdotool, TAPS
# times, and the time from the press to the first
# presented frame (SDL_Flip, seen by the preloaded tests/support/flipwatch)
# with a missile in the column above the ship, where the frame before had
# none.
# Prints min / median / max in ms, from xdotool's start and from its return
# (the press went out between the two), and how many presses had their
# effect.
#   bench/keys.sh   (TAPS=20)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
# shellcheck source=dist/app.conf
source dist/app.conf
ensure_packages "${game_packages[@]}" xvfb xdotool
taps=${TAPS:-20}
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DTOLVANE_BENCH=ON >/dev/null
cmake --build build/bench -j3 --target tolvane flipwatch >/dev/null
watch="$PWD/build/bench/tests/support/libflipwatch.so"
binary="$PWD/build/bench/tolvane"
source bench/xserver.sh
work=$(mktemp -d)
trap 'stop_private_xserver; rm -rf "$work"' EXIT
start_private_xserver "$work"
mkdir -p "$work/$config_folder"
ln -s "$PWD/$art_folder" "$work/$art_folder"
(cd "$work" && FLIPWATCH_FILE="$work/flips" LD_PRELOAD="$watch" exec "$binary") &
game=$!
window=$(game_window "$game" 10)
xdotool windowfocus "$window"
sleep 1
xdotool keydown c
xdotool keydown Return sleep 0.1 keyup Return
sleep 4.5  # the playfield has faded in: missiles at their full colour
: > "$work/presses"
for _ in $(seq "$taps"); do
    # xdotool takes 70-230 ms to start here under load: the press went out
    # between its start and its return.
    before=$(date +%s%N)
    xdotool keydown space
    echo "$before $(date +%s%N)" >> "$work/presses"
    sleep 0.03
    xdotool keyup space
    sleep 1.3  # the missile climbs, falls back and is gone
done
xdotool keyup c keydown Escape sleep 0.1 keyup Escape
wait "$game" || true
python3 - "$work/flips" "$work/presses" <<'PY'
import sys
flips = [tuple(map(int, line.split())) for line in open(sys.argv[1])]
presses = [tuple(map(int, line.split())) for line in open(sys.argv[2])]
late, early = [], []
for before, after in presses:
    i = next((i for i, f in enumerate(flips) if f[0] >= before), None)
    if i is None or i == 0:
        continue
    # The background has a few such pixels there; a missile adds 16 or more.
    shown = next((f for f in flips[i:] if f[0] < before + 500e6 and f[1] >= flips[i - 1][1] + 8), None)
    if shown:
        late.append((shown[0] - before) / 1e6)
        early.append((shown[0] - after) / 1e6)
def summary(values):
    values = sorted(values)
    return "%.1f / %.1f / %.1f" % (values[0], values[len(values) // 2], values[-1])
if late:
    print("key Space of 30 ms: worked %d of %d" % (len(late), len(presses)))
    print("  from xdotool's start to the frame that shows it (ms): " + summary(late))
    print("  from xdotool's return to the frame that shows it (ms): " + summary(early))
else:
    print("key Space: no press had its effect")
PY
