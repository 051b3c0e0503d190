#!/usr/bin/env bash
# Builds and runs what replays cost, on SDL's dummy driver: the recording's
# cost in the frame benchmark (updatePlaying with and without the game
# recorded, ten repetitions each, interleaved at random), and
# tolvane --verify on a ten-minute game of 40,000 frames, in the benchmark
# and as a whole process (three runs).
#   bench/replay.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
ensure_packages "${game_packages[@]}" libbenchmark-dev
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DTOLVANE_BENCH=ON >/dev/null
cmake --build build/bench -j"$(nproc)" --target frame_bench replay_bench tolvane >/dev/null
build/bench/bench/frame_bench --benchmark_filter='^UpdatePlaying' --benchmark_repetitions=10 \
    --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
long=$(mktemp)
trap 'rm -f "$long"' EXIT
build/bench/bench/replay_bench --write "$long"
echo "the ten-minute game's file: $(wc -c <"$long") bytes"
TIMEFORMAT="tolvane --verify as a whole process: %R s"
for _ in 1 2 3; do
    time build/bench/tolvane --verify "$long"
done
