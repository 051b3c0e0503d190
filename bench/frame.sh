#!/usr/bin/env bash
# Builds and runs the frame benchmark on SDL's dummy driver: the per-frame
# work of the game against the copy of one 640 x 480 frame.
#   bench/frame.sh [Google Benchmark flags]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
ensure_packages "${game_packages[@]}" libbenchmark-dev
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DTOLVANE_BENCH=ON >/dev/null
cmake --build build/bench -j"$(nproc)" --target frame_bench >/dev/null
exec build/bench/bench/frame_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true "$@"
