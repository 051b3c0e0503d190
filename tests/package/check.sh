#!/usr/bin/env bash
# The Debian package as a player gets it: built from a clean copy of the
# sources with dpkg-buildpackage, checked by lintian, its build log by blhc
# and its binary by hardening-check, its menu entry and metainfo validated,
# then unpacked into a read-only scratch root and its launcher run from /
# under Xvfb by two players with separate homes. Then Debian's own checks:
# autopkgtest runs debian/tests on the package installed on this machine
# (the null runner), which is purged afterwards, and reprotest builds it
# twice more, varying the build path, time, time zone, locale and the rest.
# Everything else happens in a temporary folder; nothing is written beside
# the repository. Usage: tests/package/check.sh (from anywhere).
set -euo pipefail
source="$(cd "$(dirname "$0")/../.." && pwd)"
# shellcheck source=bench/xserver.sh
source "$source/bench/xserver.sh"
# The application id and the icon sizes (app_id, icon_sizes).
# shellcheck source=dist/app.conf
source "$source/dist/app.conf"
work=$(mktemp -d /tmp/tolvane-package.XXXXXX)
chmod 755 "$work"  # the players may run as another user
game=""
# Installing, purging and making users need root.
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
# shellcheck source=tests/package/reprotest.sh
source "$source/tests/package/reprotest.sh"
# The throwaway player that debian/tests/play makes and removes.
autopkgtest_player=$(sed -n 's/^player=//p' "$source/debian/tests/play")
installed=""

# autopkgtest leaves the package installed: nothing after this check may
# find it, nor the player of a test that was cut short.
uninstall() {
    "${as_root[@]}" dpkg --purge tolvane >/dev/null
    if getent passwd "$autopkgtest_player" >/dev/null; then
        "${as_root[@]}" userdel --remove "$autopkgtest_player" 2>/dev/null
    fi
    installed=""
}

cleanup() {
    set +e  # a step that fails here must not stop the rest
    [ -n "$game" ] && kill -KILL "$game" 2>/dev/null
    stop_private_xserver
    [ -n "$installed" ] && uninstall
    release_mounts_under "$work"
    chmod -R u+w "$work" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "package check: $*" >&2
    exit 1
}

# --- Build from a clean copy: the tracked files and any new ones not
# ignored, as a fresh clone would have them plus the work in progress.
mkdir "$work/src"
git -C "$source" ls-files -z --cached --others --exclude-standard \
    | (cd "$source" && tar --null -T - -cf -) | tar -xf - -C "$work/src"
# The source package first (the project is its own upstream: a native
# source), from the same copy, which the binary build then uses.
echo "package check: dpkg-buildpackage -us -uc -S"
(cd "$work/src" && dpkg-buildpackage -us -uc -S >"$work/source.log" 2>&1) \
    || { tail -n 40 "$work/source.log" >&2; fail "the source package did not build"; }
dsc=$(find "$work" -maxdepth 1 -name 'tolvane_*.dsc' | head -n1)
[ -n "$dsc" ] || fail "no tolvane_*.dsc was made"
echo "package check: built $(basename "$dsc"); lintian"
lintian --fail-on error,warning "$dsc" || fail "lintian reports errors or warnings on the source"
echo "package check: dpkg-buildpackage -us -uc -b"
(cd "$work/src" && dpkg-buildpackage -us -uc -b >"$work/build.log" 2>&1) \
    || { tail -n 40 "$work/build.log" >&2; fail "the package did not build"; }
deb=$(find "$work" -maxdepth 1 -name 'tolvane_*.deb' | head -n1)
[ -n "$deb" ] || fail "no tolvane_*.deb was made"
echo "package check: built $(basename "$deb"); blhc"
# Every compile and link in the log with Debian's hardening flags: a flag
# that a CMake change drops shows here by name.
blhc --arch=amd64 "$work/build.log" || fail "blhc finds flags missing in the build log"
# CMake's warnings in the build log reach a packager's terminal too.
grep -n -A4 'CMake Warning' "$work/build.log" >&2 && fail "CMake warns in the package's build"

echo "package check: lintian"
lintian --fail-on error,warning "$deb" || fail "lintian reports errors or warnings"

# --- Unpack and validate what the desktop reads.
root="$work/root"
dpkg-deb -x "$deb" "$root"
desktop=$(find "$root/usr/share/applications" -name '*.desktop')
metainfo=$(find "$root/usr/share/metainfo" -name '*.metainfo.xml')
[ "$(echo "$desktop" | wc -l)" -eq 1 ] || fail "expected one desktop entry: $desktop"
[ "$(echo "$metainfo" | wc -l)" -eq 1 ] || fail "expected one metainfo file: $metainfo"
desktop-file-validate "$desktop" || fail "desktop-file-validate refuses $desktop"
appstreamcli validate --no-net --pedantic "$metainfo" >"$work/appstream.txt" \
    || { cat "$work/appstream.txt" >&2; fail "appstreamcli refuses $metainfo"; }
# Pedantic hints too: AppStream passes a file that still has them.
grep -q 'pedantic' "$work/appstream.txt" \
    && { cat "$work/appstream.txt" >&2; fail "appstreamcli has hints on $metainfo"; }
id=$app_id
[ "$(basename "$desktop" .desktop)" = "$id" ] || fail "the desktop entry is not named $id"
grep -q "<id>$id</id>" "$metainfo" || fail "the metainfo's id is not $id"
grep -qx "Icon=$id" "$desktop" || fail "the desktop entry's icon is not $id"
for size in $icon_sizes; do
    icon="$root/usr/share/icons/hicolor/${size}x${size}/apps/$id.png"
    [ "$(identify -format '%wx%h' "$icon" 2>/dev/null)" = "${size}x${size}" ] \
        || fail "no ${size}x${size} icon named $id"
done

# One version everywhere: the package's, and the launcher's own, which
# comes from the build.
version=$(cd "$work/src" && dpkg-parsechangelog -S Version)
[ "$("$root/usr/games/tolvane" --version)" = "tolvane $version" ] \
    || fail "tolvane --version says $("$root/usr/games/tolvane" --version), the package $version"

# What those flags gave the binary: PIE, the stack protector, FORTIFY,
# RELRO and BIND_NOW; hardening-check fails on any "no". Control-flow
# protection (-fcf-protection) is not among Debian 12's hardening flags.
echo "package check: hardening-check"
# --quiet: only what fails; without it, a binary with no frame large
# enough to need stack-clash probes is reported "unknown" for them.
hardening-check --quiet --nocfprotection "$root/usr/libexec/tolvane/tolvane" \
    || fail "the binary is not hardened"

# --- Read-only, for real: root ignores permissions, so players run as
# nobody then.
listing() { (cd "$root" && find . -printf '%p %y %s %T@ %l\n' | sort); }
chmod -R a-w "$root"
listing >"$work/before"
as_player=()
if [ "$(id -u)" -eq 0 ]; then
    as_player=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi

start_private_xserver "$work" 640x480 || fail "no X server for the players"

# Makes a home owned by the player, with a runtime folder as a session has.
make_home() {
    mkdir -p "$1/runtime"
    chmod 700 "$1/runtime"
    [ ${#as_player[@]} -eq 0 ] || chown -R nobody:nogroup "$1"
}

# Runs the installed launcher from / as one player; extra NAME=VALUE
# arguments go into its environment. Waits for the window, presses Escape
# and returns the launcher's exit status.
play_once() {
    local home=$1
    shift
    (cd / && exec "${as_player[@]}" env -i PATH=/usr/bin:/bin HOME="$home" DISPLAY="$DISPLAY" \
        XDG_RUNTIME_DIR="$home/runtime" "$@" "$root/usr/games/tolvane") \
        2>"$home.stderr" &
    game=$!
    local window
    window=$(game_window "$game" 30) \
        || { cat "$home.stderr" >&2; fail "no window for the player in $home"; }
    xdotool windowfocus "$window"
    xdotool keydown Escape
    sleep 0.12
    xdotool keyup Escape
    local status=0
    for _ in $(seq 150); do
        kill -0 "$game" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$game" 2>/dev/null && fail "the game in $home did not end on Escape"
    wait "$game" || status=$?
    game=""
    return "$status"
}

settings_of() { cat "$1/$config_folder/$settings_file" 2>/dev/null || echo "(none)"; }

# Player one: the default folder, with a best score from an earlier run
# and its link to the images of an older install that is gone.
one="$work/home-one"
make_home "$one"
folder_one="$one/.local/share/tolvane"
mkdir -p "$folder_one/$config_folder"
printf '0\n1\n250\n' >"$folder_one/$config_folder/$settings_file"
ln -s /nonexistent/share/games/tolvane "$folder_one/$art_folder"
[ ${#as_player[@]} -eq 0 ] || chown -R nobody:nogroup "$one"
# Player two: XDG_DATA_HOME set, no earlier run.
two="$work/home-two"
make_home "$two"
folder_two="$two/xdg-data/tolvane"

echo "package check: player one"
status=0
play_once "$one" || status=$?
[ "$status" -eq 0 ] || { cat "$one.stderr" >&2; fail "player one's run ended with status $status"; }
echo "package check: player two"
status=0
play_once "$two" XDG_DATA_HOME="$two/xdg-data" || status=$?
[ "$status" -eq 0 ] || { cat "$two.stderr" >&2; fail "player two's run ended with status $status"; }

# The best score is the file's third line; the two players' files differ in
# that line alone, as player one's was a fresh one but for it.
best_of() { settings_of "$1" | sed -n 3p; }
[ "$(best_of "$folder_one")" = 250 ] \
    || fail "player one's settings are not theirs: $(settings_of "$folder_one")"
[ "$(best_of "$folder_two")" = 0 ] \
    || fail "player two's settings are not a fresh file: $(settings_of "$folder_two")"
[ "$(settings_of "$folder_one" | sed 3d)" = "$(settings_of "$folder_two" | sed 3d)" ] \
    || fail "the players' settings differ beyond the best score: $(settings_of "$folder_one")" \
        "and $(settings_of "$folder_two")"
[ ! -e "$two/.local/share/tolvane" ] || fail "player two's game wrote under ~/.local/share"
for folder in "$folder_one" "$folder_two"; do
    [ "$(readlink "$folder/$art_folder")" = "$root/usr/share/games/tolvane" ] \
        || fail "$folder/$art_folder does not lead to the installed images"
done
settings=$(find "$work" -name "$settings_file" | sort)
[ "$settings" = "$(printf '%s\n%s' "$folder_one/$config_folder/$settings_file" \
    "$folder_two/$config_folder/$settings_file")" ] || fail "settings files elsewhere: $settings"

# The launcher passes the game's own failure through: no display, status 1.
status=0
(cd / && exec "${as_player[@]}" env -i PATH=/usr/bin:/bin HOME="$two" \
    "$root/usr/games/tolvane") 2>"$work/nodisplay.stderr" || status=$?
[ "$status" -eq 1 ] || fail "without a display the launcher ended with $status, not 1"
grep -q "Unable to make the SDL window" "$work/nodisplay.stderr" \
    || fail "without a display: $(cat "$work/nodisplay.stderr")"

listing >"$work/after"
diff "$work/before" "$work/after" >&2 || fail "the installed tree changed"
stop_private_xserver

# --- debian/tests on the package installed here, as Debian's CI runs them.
# A tolvane installed by hand would be replaced and then purged: refused.
if dpkg-query -W -f='${Status}' tolvane 2>/dev/null | grep -q 'install ok installed'; then
    fail "tolvane is installed on this machine; autopkgtest would replace and purge it:" \
        "remove it first (sudo apt purge tolvane)"
fi
getent passwd "$autopkgtest_player" >/dev/null \
    && fail "a user $autopkgtest_player is left from an earlier run: sudo userdel -r $autopkgtest_player"
echo "package check: autopkgtest"
installed=yes
status=0
"${as_root[@]}" autopkgtest --summary="$work/summary" "$deb" "$dsc" -- null \
    >"$work/autopkgtest.log" 2>&1 || status=$?
uninstall
cat "$work/summary"
if [ "$status" -ne 0 ]; then
    tail -n 60 "$work/autopkgtest.log" >&2
    fail "autopkgtest failed (status $status)"
fi

# --- Two more builds from the source package, the second with every
# variation this machine can make but another user (see the README);
# diffoscope's report when they differ. Its temporary folders go under
# $work, so that the cleanup finds what a failed run leaves mounted.
echo "package check: reprotest"
variations=$(reprotest_variations)
mkdir "$work/tmp"
status=0
(cd "$work" && TMPDIR="$work/tmp" reprotest --verbosity=1 --variations="$variations" \
    "${reprotest_diffoscope_args[@]}" --diffoscope-arg=--text="$work/diffoscope.txt" \
    "$(basename "$dsc")" >"$work/reprotest.log" 2>&1) || status=$?
case $status in
0) ;;
1)
    cat "$work/diffoscope.txt" >&2
    fail "the package does not build reproducibly: diffoscope's report is above"
    ;;
*)
    # Status 125 is reprotest's own: a build or its set-up failed, and the
    # builds were never compared.
    grep -n -i -m 8 -E 'error|failed|not permitted|cannot' "$work/reprotest.log" >&2 || true
    tail -n 20 "$work/reprotest.log" >&2
    fail "reprotest could not make and compare its two builds (status $status):" \
        "$(reprotest_builds_made "$work/reprotest.log"); its log's first errors and end are above"
    ;;
esac
grep -E '^[0-9a-f]{64} ' "$work/reprotest.log"
echo "package check: all passed"
