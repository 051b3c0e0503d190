#!/usr/bin/env bash
# The browser build's figures, before and after a change, in one run: what
# each page downloads (gzip -9, as a host would send it), and, in headless
# chromium (bench/web.mjs), the load to the first presented frame served
# locally and over throttled lines, a frame's cost on the title and in
# play against the browser's floor pages (bench/floor/), and the same in a
# 760 x 600 window, the page and the floor page in turns, over the renderer
# and GPU processes and over the browser's whole process tree; then the
# desktop's frame from bench/process.sh in the same run, for the ratio of
# the two.
#   bench/web.sh            (BEFORE="git ref ...", the builds to set beside
#                            the work tree's, by default the page before
#                            the installable page; RUNS=5 PHASE_SECONDS=10;
#                            PAIRS=4 of the window; PARTS="load frame
#                            window" the browser's measures to take;
#                            BENCH_CPUS, e.g. 6-7, the CPUs the browser and
#                            the desktop's game run on; DESKTOP=0 leaves
#                            bench/process.sh out)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
ensure_packages "${web_packages[@]}" "${web_test_packages[@]}" optipng
command -v npm >/dev/null || ensure_packages npm
read -r -a before_refs <<< "${BEFORE:-88f3f48}"
web/build.sh build/web >/dev/null
(cd web/tests && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error >/dev/null)

# An earlier build, from its own sources (kept until the ref changes).
build_before() {
    local commit folder
    commit=$(git rev-parse "$1^{commit}")
    folder=build/web-before-${commit:0:7}
    if [ "$(cat "$folder/.commit" 2>/dev/null)" != "$commit" ]; then
        rm -rf "$folder-src" "$folder"
        mkdir -p "$folder-src"
        git archive "$commit" | tar -x -C "$folder-src"
        "$folder-src/web/build.sh" "$PWD/$folder" >/dev/null
        echo "$commit" > "$folder/.commit"
    fi
    echo "$folder"
}

# Each build's download: what one device fetches on its first visit and
# its install, gzip -9, a device a title (web/fetched.py says which files).
builds=()
for ref in "${before_refs[@]}"; do
    folder=$(build_before "$ref")
    echo "$ref ($folder):"
    web/fetched.py "$folder"
    echo
    builds+=("$ref=$folder")
done
echo "After (the work tree):"
web/fetched.py build/web
echo
echo "Load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
# The measures on the CPUs given, every process they start with them.
pinned=()
[ -n "${BENCH_CPUS:-}" ] && pinned=(taskset -c "$BENCH_CPUS")
"${pinned[@]}" node bench/web.mjs "${builds[@]}" after=build/web
echo "Load average at the end of the page's runs: $(cut -d' ' -f1-3 /proc/loadavg)"
if [ "${DESKTOP:-1}" != 0 ]; then
    echo
    echo "The desktop, same run (bench/process.sh):"
    "${pinned[@]}" bench/process.sh
fi
