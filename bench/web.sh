#!/usr/bin/env bash
# The browser build's figures, before and after a change, in one run: what
# each page downloads (gzip -9, as a host would send it), and, in headless
# chromium (bench/web.mjs), the load to the first presented frame served
# locally and over throttled lines, and a frame's cost on the title and in
# play; then the desktop's frame from bench/process.sh in the same run, for
# the ratio of the two.
#   bench/web.sh            (BEFORE=git ref, by default the page before
#                            the installable page; RUNS=5 PHASE_SECONDS=10;
#                            DESKTOP=0 leaves bench/process.sh out)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
ensure_packages "${web_packages[@]}" "${web_test_packages[@]}" optipng
command -v npm >/dev/null || ensure_packages npm
before_ref=${BEFORE:-88f3f48}
web/build.sh build/web >/dev/null
(cd web/tests && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error >/dev/null)

# The earlier build, from its own sources (kept until the ref changes).
before_commit=$(git rev-parse "$before_ref^{commit}")
before=build/web-before
if [ "$(cat "$before/.commit" 2>/dev/null)" != "$before_commit" ]; then
    rm -rf build/web-before-src "$before"
    mkdir -p build/web-before-src
    git archive "$before_commit" | tar -x -C build/web-before-src
    build/web-before-src/web/build.sh "$PWD/$before" >/dev/null
    echo "$before_commit" > "$before/.commit"
fi

# Everything the page loads: every file of the folder (so that a file the
# page gains is counted too; the manifest's large icons among them, though
# a browser fetches them only to install the page) but the font's licence,
# a link, not a download, and the titles of other kinds of device
# (title-*.png): a desktop fetches only its own.
sizes() {
    local folder=$1 total=0 path file raw packed
    echo "| file | bytes | gzip -9 |"
    echo "| --- | --- | --- |"
    for path in "$folder"/*; do
        file=${path#"$folder"/}
        case $file in font-licence.txt | title-*.png) continue ;; esac
        raw=$(stat -c %s "$path")
        packed=$(gzip -9c "$path" | wc -c)
        total=$((total + packed))
        echo "| $file | $raw | $packed |"
    done
    echo "| all | | $total ($((total / 1024)) KB) |"
}
echo "Before ($before_ref):"
sizes "$before"
echo
echo "After:"
sizes build/web
echo
node bench/web.mjs "$before" build/web
if [ "${DESKTOP:-1}" != 0 ]; then
    echo
    echo "The desktop, same run (bench/process.sh):"
    bench/process.sh
fi
