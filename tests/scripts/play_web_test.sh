#!/usr/bin/env bash
# What ./play --web does around the build: its server, web/serve.py, on a
# port that is taken (one line, status 1, no traceback) and on a free one;
# and the bounded wait for another package manager's lock before apt-get runs.
# Usage: play_web_test.sh (from anywhere).
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
work=$(mktemp -d /tmp/tolvane-play-web.XXXXXX)
holder=""
cleanup() {
    set +e
    [ -n "$holder" ] && kill "$holder" 2>/dev/null && wait "$holder" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "play --web test: $*" >&2
    exit 1
}

# Holds what `python3 -c` is given in the background until killed, once
# it has written "ready" to $work/ready.
hold() {
    rm -f "$work/ready"
    python3 -c "$1" "$work/ready" &
    holder=$!
    for _ in $(seq 100); do
        [ -s "$work/ready" ] && return 0
        sleep 0.05
    done
    fail "the holder did not start"
}
release() {
    kill "$holder" 2>/dev/null || true  # it may have ended by itself
    wait "$holder" 2>/dev/null || true
    holder=""
}

# The folder served: a page of its own.
echo "the page" >"$work/index.html"

# --- A port that is taken: another server listens on it.
hold 'import socket, sys, time
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen()
open(sys.argv[1], "w").write(str(s.getsockname()[1]))
time.sleep(60)'
port=$(cat "$work/ready")
status=0
python3 "$source_dir/web/serve.py" --port "$port" "$work" >"$work/out" 2>"$work/err" || status=$?
release
[ "$status" -eq 1 ] || fail "a taken port: status $status, not 1"
[ "$(wc -l <"$work/err")" -eq 1 ] || fail "a taken port: not one line: $(cat "$work/err")"
grep -q "port $port is taken" "$work/err" || fail "a taken port: $(cat "$work/err")"
grep -q "TOLVANE_WEB_PORT" "$work/err" || fail "a taken port: no word of TOLVANE_WEB_PORT"
[ ! -s "$work/out" ] || fail "a taken port: printed $(cat "$work/out")"

# --- A free port: the address, then the folder's files.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 "$source_dir/web/serve.py" --port "$port" "$work" >"$work/out" 2>/dev/null &
holder=$!
page=""
for _ in $(seq 100); do
    page=$(python3 -c "import urllib.request; print(urllib.request.urlopen('http://127.0.0.1:$port/index.html').read().decode().strip())" 2>/dev/null) && break
    sleep 0.05
done
release
[ "$page" = "the page" ] || fail "a free port served: $page"
[ "$(cat "$work/out")" = "Tolvane in the browser: http://127.0.0.1:$port/ (Ctrl-C stops the server)" ] \
    || fail "a free port printed: $(cat "$work/out")"

# --- apt's lock held by another process (a lock file of the test's own):
# released after a second, the wait ends; held past the bound, it fails.
# Each prints one line that says what it waits for.
lock_holder='import fcntl, sys, time
f = open(sys.argv[1] + ".lock", "w")
fcntl.lockf(f, fcntl.LOCK_EX)
open(sys.argv[1], "w").write("held")
time.sleep(float(sys.argv[2]) if len(sys.argv) > 2 else 60)'
for case in "released;1;10;0" "held;30;2;1"; do
    IFS=';' read -r what seconds bound expected <<<"$case"
    rm -f "$work/ready"
    python3 -c "$lock_holder" "$work/ready" "$seconds" &
    holder=$!
    for _ in $(seq 100); do
        [ -s "$work/ready" ] && break
        sleep 0.05
    done
    status=0
    (
        # shellcheck source=SCRIPTDIR/../../scripts/packages.sh
        source "$source_dir/scripts/packages.sh"
        # shellcheck disable=SC2034 # read by wait_for_apt_locks
        apt_locks=("$work/ready.lock")
        # shellcheck disable=SC2034

        apt_lock_wait=$bound
        wait_for_apt_locks
    ) 2>"$work/err" || status=$?
    release
    [ "$status" -eq "$expected" ] || fail "a lock $what: status $status, not $expected"
    grep -q "Waiting for another package manager (python3, pid [0-9]*)" "$work/err" \
        || fail "a lock $what: $(cat "$work/err")"
    if [ "$expected" -ne 0 ]; then
        grep -q "still holds apt's lock after $bound s" "$work/err" \
            || fail "a lock $what: $(cat "$work/err")"
    fi
done
echo "play --web test: passed"
