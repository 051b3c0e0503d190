#!/usr/bin/env bash
# `cmake --install` into a scratch prefix gives the whole installed layout,
# and the launcher runs the game from anywhere: from /, with the player's
# folder under HOME or XDG_DATA_HOME, and again after the whole prefix has
# moved (the link to the images follows); the launcher answers its options
# without starting the game, and refuses a relative, empty or missing HOME
# and anything but a link at data/art; as root with a player's home, it
# follows the player's links only to the player's folders. Headless: SDL's dummy video driver,
# and SIGTERM, which the game takes as a request to quit, instead of Escape.
# Usage: install_test.sh BUILD_DIR
set -euo pipefail
build=$1
source="$(cd "$(dirname "$0")/../.." && pwd)"
# The application id and the icon sizes, as the install rules read them.
# shellcheck source=dist/app.conf
. "$source/dist/app.conf"
work=$(mktemp -d /tmp/tolvane-install.XXXXXX)
game=""
cleanup() {
    set +e
    [ -n "$game" ] && kill -KILL "$game" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "install test: $*" >&2
    exit 1
}

cmake --install "$build" --prefix "$work/prefix" >/dev/null
id=$app_id
expected=(games/tolvane libexec/tolvane/tolvane
    "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml"
    share/man/man6/tolvane.6 share/doc/tolvane/LICENSE)
for image in "$source/$art_folder"/*.png; do
    expected+=("share/games/tolvane/${image##*/}")
done
for size in $icon_sizes; do
    expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png")
done
for path in "${expected[@]}"; do
    [ -f "$work/prefix/$path" ] || fail "not installed: $path"
done
[ -x "$work/prefix/games/tolvane" ] || fail "the launcher is not executable"

# The command line, answered by the launcher alone: no window, nothing made
# under the home folder. No display, so that a game started by mistake fails
# with its own message; the timeout ends one that waits for ever.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in $build/CMakeCache.txt"
help_line="Usage: tolvane [--help | --version | --replay FILE | --verify FILE]"
# options; status; standard output's first line; standard error's line count
options_table="--help;0;$help_line;0
-h;0;$help_line;0
--version;0;tolvane $version;0
-v;0;tolvane $version;0
--fullscreen;2;;1
-x;2;;1
play;2;;1
--replay;2;;1
--verify one two;2;;1
--help extra;0;$help_line;0"
while IFS=';' read -r options expected_status expected_first expected_errors; do
    mkdir -p "$work/options-home"
    status=0
    # shellcheck disable=SC2086 # the options are words
    (cd / && exec timeout 10 env -i PATH=/usr/bin:/bin HOME="$work/options-home" \
        "$work/prefix/games/tolvane" $options) >"$work/out" 2>"$work/err" || status=$?
    [ "$status" -eq "$expected_status" ] || fail "tolvane $options: status $status, not $expected_status"
    [ "$(head -n1 "$work/out")" = "$expected_first" ] \
        || fail "tolvane $options printed: $(head -n1 "$work/out")"
    [ "$(wc -l <"$work/err")" -eq "$expected_errors" ] \
        || fail "tolvane $options: standard error: $(cat "$work/err")"
    [ -z "$(ls -A "$work/options-home")" ] || fail "tolvane $options made files under the home folder"
done <<<"$options_table"
# A replay verified through the launcher, its file named from the folder
# the command is run in, although the game runs in the player's folder.
replays=$(cd "$(dirname "$0")/../replays" && pwd)
verified=$(cd "$replays" && timeout 20 env -i PATH=/usr/bin:/bin HOME="$work/verify-home" \
    "$work/prefix/games/tolvane" --verify paused-then-quit.replay) \
    || fail "tolvane --verify paused-then-quit.replay failed: $verified"
[ "$verified" = "final score 12, 251 frames" ] || fail "tolvane --verify printed: $verified"
# What --help says: the keys, the settings file and the environment.
"$work/prefix/games/tolvane" --help >"$work/out"
for word in Esc config.dat XDG_DATA_HOME SDL12COMPAT_WINDOW_SCALING; do
    grep -q -- "$word" "$work/out" || fail "tolvane --help does not mention $word"
done

# ./play answers --help alone, building and installing nothing.
play="$(dirname "$0")/../../play"
status=0
"$play" --help >"$work/out" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "./play --help: status $status"
grep -q -- "--web" "$work/out" || fail "./play --help does not say what --web does"
status=0
"$play" --no-such-option >"$work/out" 2>&1 || status=$?
if [ "$status" -ne 2 ] || [ "$(wc -l <"$work/out")" -ne 1 ]; then
    fail "./play --no-such-option: status $status, $(cat "$work/out")"
fi

# Runs the launcher under PREFIX from the folder in $from (by default /)
# with the given environment, asks the game to quit once it is up and
# returns the launcher's exit status.
run_game() {
    local prefix=$1
    shift
    (cd "${from:-/}" && exec env -i PATH=/usr/bin:/bin SDL_VIDEODRIVER=dummy \
        ${LSAN_OPTIONS:+LSAN_OPTIONS="$LSAN_OPTIONS"} "$@" "$prefix/games/tolvane") \
        2>"$work/stderr" &
    game=$!
    # Up once its frame loop runs: the font open and the game asleep between
    # two frames (clock_nanosleep or nanosleep, 230 or 35), as it never is
    # earlier. Until then an ending signal ends the start at once, unsaved.
    local up="" fd
    for _ in $(seq 300); do
        for fd in "/proc/$game/fd/"*; do
            case "$(readlink "$fd" 2>/dev/null)" in
            *.[tT][tT][fF])
                case "$(cut -d' ' -f1 "/proc/$game/syscall" 2>/dev/null)" in
                230 | 35) up=yes ;;
                esac
                ;;
            esac
        done
        [ -n "$up" ] && break
        kill -0 "$game" 2>/dev/null || break
        sleep 0.05
    done
    [ -n "$up" ] || { cat "$work/stderr" >&2; fail "the game did not come up"; }
    kill -TERM "$game"
    local status=0
    wait "$game" || status=$?
    game=""
    return "$status"
}

expect_player_folder() {
    local folder=$1 prefix=$2
    [ -f "$folder/$config_folder/config.dat" ] || fail "no settings in $folder"
    [ "$(readlink "$folder/$art_folder")" = "$prefix/share/games/tolvane" ] \
        || fail "$folder/$art_folder leads to $(readlink "$folder/$art_folder"), not $prefix's images"
}

status=0
run_game "$work/prefix" HOME="$work/home" || status=$?
[ "$status" -eq 0 ] || { cat "$work/stderr" >&2; fail "ended with status $status"; }
expect_player_folder "$work/home/.local/share/tolvane" "$work/prefix"

mv "$work/prefix" "$work/moved"
status=0
run_game "$work/moved" HOME="$work/home" || status=$?
[ "$status" -eq 0 ] || { cat "$work/stderr" >&2; fail "after the move: status $status"; }
expect_player_folder "$work/home/.local/share/tolvane" "$work/moved"

status=0
run_game "$work/moved" HOME="$work/home" XDG_DATA_HOME="$work/xdg" || status=$?
[ "$status" -eq 0 ] || { cat "$work/stderr" >&2; fail "with XDG_DATA_HOME: status $status"; }
expect_player_folder "$work/xdg/tolvane" "$work/moved"

# A relative XDG_DATA_HOME is ignored, as the XDG rules ask.
rm -rf "$work/home/.local"
mkdir "$work/cwd"
status=0
from="$work/cwd" run_game "$work/moved" HOME="$work/home" XDG_DATA_HOME=relative/xdg || status=$?
[ "$status" -eq 0 ] || fail "with a relative XDG_DATA_HOME: status $status"
expect_player_folder "$work/home/.local/share/tolvane" "$work/moved"
[ ! -e "$work/cwd/relative" ] || fail "a relative XDG_DATA_HOME was used"
# What the launcher refuses, with its message and status 1, before the game
# starts: a HOME that would put the player's folder wherever the command was
# started, and anything but a link where the images' link goes, which is the
# player's. A launcher that started the game anyway is ended by timeout.
refuse() {
    local what=$1 message=$2
    shift 2
    local status=0
    (cd "$work/cwd" && exec timeout -s TERM 20 env -i PATH=/usr/bin:/bin SDL_VIDEODRIVER=dummy \
        ${LSAN_OPTIONS:+LSAN_OPTIONS="$LSAN_OPTIONS"} "$@" "$work/moved/games/tolvane") \
        >/dev/null 2>"$work/stderr" || status=$?
    [ "$status" -eq 1 ] || fail "$what: status $status, not 1"
    [ "$(cat "$work/stderr")" = "$message" ] || fail "$what: said \"$(cat "$work/stderr")\""
}
for home in relative/home "" unset; do
    if [ "$home" = unset ]; then
        refuse "no HOME" "tolvane: HOME is not set; set it to your home folder"
    else
        refuse "HOME=\"$home\"" \
            "tolvane: HOME is \"$home\", not an absolute path; set it to your home folder" \
            HOME="$home"
    fi
    [ -z "$(ls -A "$work/cwd")" ] || fail "HOME=\"$home\": made $(ls -A "$work/cwd") where it started"
done
player="$work/home/.local/share/tolvane"
for kind in file folder fifo; do
    rm -rf "${player:?}/${art_folder:?}"
    case $kind in
    file) echo "the player's" >"$player/$art_folder" ;;
    folder) mkdir "$player/$art_folder" ;;
    fifo) mkfifo "$player/$art_folder" ;;
    esac
    case $kind in
    file) said="a file" ;;
    folder) said="a folder" ;;
    fifo) said="not a link" ;;
    esac
    refuse "data/art as a $kind" \
        "tolvane: $player/$art_folder is $said; move it away so that the game's images can be linked there" \
        HOME="$work/home"
    case $kind in
    file) [ "$(cat "$player/$art_folder")" = "the player's" ] || fail "the file at data/art was replaced" ;;
    folder) if [ ! -d "$player/$art_folder" ] || [ -L "$player/$art_folder" ]; then
        fail "the folder at data/art was replaced"
    fi ;;
    fifo) [ -p "$player/$art_folder" ] || fail "the FIFO at data/art was replaced" ;;
    esac
done
rm -rf "${player:?}/${art_folder:?}"

# A run as root with a player's HOME or XDG_DATA_HOME, as a careless root
# (or sudo without -H) starts it: a link of the player's on the way to the
# settings is followed only to a folder of the player's, as the game follows
# it; a link to root's own folder stops the launcher before it makes or
# links anything there. What it and the game make in the player's folder
# is the player's, so that the player's own next start works.
if [ "$(id -u)" -eq 0 ]; then
    chmod 755 "$work"  # the player runs the installed game too
    # The sanitizers' suppressions where the player can read them: in a
    # clone inside a folder of root's alone (mktemp -d) they are out of
    # the player's reach, and the sanitized game would stop at its start.
    if [[ ${LSAN_OPTIONS:-} =~ suppressions=([^:]+) ]]; then
        install -m 644 "${BASH_REMATCH[1]}" "$work/lsan.supp"
        LSAN_OPTIONS=${LSAN_OPTIONS/"${BASH_REMATCH[1]}"/"$work/lsan.supp"}
    fi
    nobody_home="$work/nobody"
    victim="$work/victim"
    # the link, under the player's data home; what it leads to
    links_table="tolvane/data;$victim
tolvane;$victim
tolvane/data/config;$victim"
    while IFS=';' read -r at target; do
        rm -rf "$nobody_home" "$victim"
        mkdir -p "$nobody_home/.local/share/$(dirname "$at")" "$victim"
        ln -s "$target" "$nobody_home/.local/share/$at"
        chown -hR nobody:nogroup "$nobody_home"
        refuse "as root, $at a link to root's folder" \
            "tolvane: $nobody_home/.local/share/$at is a link to $target, which belongs to another user; nothing was changed there, and the game was not started" \
            HOME="$nobody_home"
        [ -z "$(ls -A "$victim")" ] || fail "as root, $at a link to root's folder: made $(ls -A "$victim") there"
    done <<<"$links_table"

    # The player's data folder swapped for a link to root's folder just
    # after the launcher looked at it, by a stat that does so once (found
    # first on PATH): the folder entered is not the one checked, and the
    # launcher stops there.
    rm -rf "$nobody_home" "$victim"
    mkdir -p "$nobody_home/.local/share/tolvane/data" "$victim" "$work/shim"
    chown -hR nobody:nogroup "$nobody_home"
    cat >"$work/shim/stat" <<'SHIM'
#!/bin/sh
/usr/bin/stat "$@"
status=$?
for last; do :; done
if [ "$last" = ./data ] && [ ! -e "$SWAP_DONE" ]; then
    : >"$SWAP_DONE"
    mv ./data ./data.gone && ln -s "$SWAP_TO" ./data
fi
exit "$status"
SHIM
    chmod +x "$work/shim/stat"
    refuse "as root, data swapped for a link to root's folder after the look" \
        "tolvane: $nobody_home/.local/share/tolvane/data was replaced while the launcher entered it; nothing was changed there, and the game was not started" \
        HOME="$nobody_home" PATH="$work/shim:/usr/bin:/bin" SWAP_DONE="$work/swapped" SWAP_TO="$victim"
    [ -e "$work/swapped" ] || fail "the shim's stat did not swap the data folder"
    [ -z "$(ls -A "$victim")" ] || fail "data swapped for a link to root's folder: made $(ls -A "$victim") there"

    # The player's own link to their own folder is followed.
    rm -rf "$nobody_home" "$victim"
    mkdir -p "$nobody_home/.local/share/tolvane" "$nobody_home/own"
    ln -s "$nobody_home/own" "$nobody_home/.local/share/tolvane/data"
    chown -hR nobody:nogroup "$nobody_home"
    status=0
    run_game "$work/moved" HOME="$nobody_home" || status=$?
    [ "$status" -eq 0 ] || { cat "$work/stderr" >&2; fail "as root, data a link to the player's folder: status $status"; }
    [ -f "$nobody_home/own/config/config.dat" ] || fail "as root, the settings were not saved through the player's link"

    # A fresh XDG_DATA_HOME of the player's, first run as root.
    rm -rf "$nobody_home"
    mkdir -p "$nobody_home/xdg"
    chown -R nobody:nogroup "$nobody_home"
    status=0
    run_game "$work/moved" HOME="$nobody_home" XDG_DATA_HOME="$nobody_home/xdg" || status=$?
    [ "$status" -eq 0 ] || { cat "$work/stderr" >&2; fail "as root in the player's XDG_DATA_HOME: status $status"; }
    for made in tolvane tolvane/data "tolvane/$config_folder" "tolvane/$config_folder/config.dat" \
        "tolvane/$art_folder"; do
        [ "$(stat -c %U:%G "$nobody_home/xdg/$made")" = nobody:nogroup ] \
            || fail "a run as root left $made $(stat -c %U:%G "$nobody_home/xdg/$made"), not the player's"
    done
    status=0
    run_game "$work/moved" setpriv --reuid=nobody --regid=nogroup --clear-groups \
        env HOME="$nobody_home" XDG_DATA_HOME="$nobody_home/xdg" || status=$?
    [ "$status" -eq 0 ] || { cat "$work/stderr" >&2; fail "the player's start after root's: status $status"; }
else
    echo "install test: the runs as root are left out (not root)"
fi
echo "install test: passed"
