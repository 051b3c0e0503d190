#!/usr/bin/env bash
# `cmake --install` into a scratch prefix gives the whole installed layout,
# and the launcher runs the game from anywhere: from /, with the player's
# folder under HOME or XDG_DATA_HOME, and again after the whole prefix has
# moved (the link to the images follows). Headless: SDL's dummy video driver,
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
for image in "$source"/data/art/*.png; do
    expected+=("share/games/tolvane/${image##*/}")
done
for size in $icon_sizes; do
    expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png")
done
for path in "${expected[@]}"; do
    [ -f "$work/prefix/$path" ] || fail "not installed: $path"
done
[ -x "$work/prefix/games/tolvane" ] || fail "the launcher is not executable"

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
    # Up once the font is open: SDL, and its quit on SIGTERM, come before.
    local up="" fd
    for _ in $(seq 300); do
        for fd in "/proc/$game/fd/"*; do
            case "$(readlink "$fd" 2>/dev/null)" in
            *.[tT][tT][fF]) up=yes ;;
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
    [ -f "$folder/data/config/config.dat" ] || fail "no settings in $folder"
    [ "$(readlink "$folder/data/art")" = "$prefix/share/games/tolvane" ] \
        || fail "$folder/data/art leads to $(readlink "$folder/data/art"), not $prefix's images"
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
echo "install test: passed"
