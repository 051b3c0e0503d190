# Sourced by the whole-process measures: a private Xvfb for the run, and the
# wait for the game's window on it.
# shellcheck shell=bash

# Starts Xvfb on a free display and exports DISPLAY; sets `work` to a scratch
# folder. Both go when the script exits.
start_private_xserver() {
    work=$(mktemp -d)
    exec 3<> "$work/display"
    Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
    DISPLAY=":$(head -n1 "$work/display")"
    export DISPLAY
}

# Waits up to $2 seconds for a window captioned "Tolvane" while process $1
# lives; fails if none appears.
wait_for_game_window() {
    local pid=$1 tries=$(($2 * 20))
    for _ in $(seq "$tries"); do
        xdotool search --onlyvisible --name '^Tolvane$' >/dev/null 2>&1 && return 0
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.05
    done
    return 1
}
