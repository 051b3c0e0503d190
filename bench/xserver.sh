# shellcheck shell=bash
# Sourced by bench/process.sh, bench/profile.sh, bench/startup.sh and
# tests/package/check.sh: a private Xvfb for the run, and the wait for the
# game's window on it. It sets no trap: the caller's own cleanup calls
# stop_private_xserver.

# start_private_xserver FOLDER [WxH]
# Starts Xvfb with a screen of WxH (640x480 by default; depth 24) on a free
# display, which it names in FOLDER/display; sets `xvfb` to its process id
# and exports DISPLAY. Fails with a message when no display is up within 10
# seconds.
start_private_xserver() {
    local folder=$1 size=${2:-640x480}
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$folder/display" >/dev/null 2>&1 &
    xvfb=$!
    for _ in $(seq 200); do
        [ -s "$folder/display" ] && break
        kill -0 "$xvfb" 2>/dev/null || break
        sleep 0.05
    done
    if [ ! -s "$folder/display" ]; then
        echo "$0: Xvfb did not start" >&2
        stop_private_xserver
        return 1
    fi
    DISPLAY=":$(head -n1 "$folder/display")"
    export DISPLAY
}

# Ends the Xvfb that start_private_xserver started, if any.
stop_private_xserver() {
    if [ -n "${xvfb:-}" ]; then
        kill "$xvfb" 2>/dev/null
        wait "$xvfb" 2>/dev/null
        xvfb=""
    fi
    return 0
}

# game_window PID TIMEOUT [SETTLE]
# Prints the id of the game's window (captioned "Tolvane") once one has
# stayed the same for SETTLE seconds (1 by default): SDL may replace the
# first window it opens. Fails if process PID ends first or TIMEOUT seconds
# pass.
game_window() {
    local pid=$1 tries=$(($2 * 10)) settle=$((${3:-1} * 10))
    local window="" seen="" same=0
    for _ in $(seq "$tries"); do
        kill -0 "$pid" 2>/dev/null || return 1
        window=$(xdotool search --onlyvisible --name '^Tolvane$' 2>/dev/null | head -n1 || true)
        if [ -n "$window" ] && [ "$window" = "$seen" ]; then
            same=$((same + 1))
            if [ "$same" -ge "$settle" ]; then
                echo "$window"
                return 0
            fi
        else
            seen=$window
            same=0
        fi
        sleep 0.1
    done
    return 1
}
