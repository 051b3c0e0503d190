#!/usr/bin/env bash
# The browser build's figures: what the page downloads (gzip -9, as a
# server would send it), and, in headless chromium, presented frames a
# second on the title and in play and the CPU of chromium's renderer and GPU
# processes (bench/web.mjs).
#   bench/web.sh            (RUNS=5 PHASE_SECONDS=10 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
ensure_packages "${web_packages[@]}" "${web_test_packages[@]}"
command -v npm >/dev/null || ensure_packages npm
web/build.sh build/web >/dev/null
(cd web/tests && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error >/dev/null)

# Everything the page loads: every file of build/web/ (so that a file the
# page gains is counted too) but the font's licence, a link, not a download.
total=0
echo "| file | bytes | gzip -9 |"
echo "| --- | --- | --- |"
for path in build/web/*; do
    file=${path#build/web/}
    [ "$file" != font-licence.txt ] || continue
    raw=$(stat -c %s "build/web/$file")
    packed=$(gzip -9c "build/web/$file" | wc -c)
    total=$((total + packed))
    echo "| $file | $raw | $packed |"
done
echo "| all | | $total ($((total / 1024)) KB) |"
echo
node bench/web.mjs
