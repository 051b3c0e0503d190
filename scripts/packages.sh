# Installs missing Debian packages (through sudo when not root). Sourced by
# ./play, ./test and the benchmarks; `apt-get update` runs only when
# something is missing. The lists are for those scripts to pick from.
# shellcheck shell=bash disable=SC2034

game_packages=(cmake make g++ pkg-config python3 libsdl1.2-compat-dev libsdl-image1.2-dev
    libsdl-ttf2.0-dev libfontconfig-dev fonts-liberation2)

test_packages=(libpng-dev libgtest-dev libbenchmark-dev xvfb xdotool imagemagick openbox
    clang libclang-rt-dev clang-format x11-utils python3 shellcheck)

# Building the Debian package and checking it: ./test's package step.
# autopkgtest runs debian/tests on the installed package; reprotest builds it
# twice, the second time through faketime, disorderfs (file order) and an
# Estonian locale (locales-all), and diffoscope shows what differs; blhc reads
# the build log and devscripts' hardening-check the binary.
package_packages=(dpkg-dev debhelper build-essential lintian desktop-file-utils appstream fakeroot
    autopkgtest reprotest faketime disorderfs locales-all diffoscope-minimal blhc devscripts)

# The browser build (web/build.sh, ./play --web): Debian's Emscripten (it
# works offline, with its built-in SDL 1.2), the font it ships subset by
# fonttools, zopfli for the images, webp's cwebp for the titles, node-terser
# for the script; python3 stamps the build and serves the page. Its tests
# add chromium, and npm for puppeteer-core: npm comes with some builds of
# nodejs and is a package of its own with Debian's, so ./test installs it
# only when the command is missing.
web_packages=(emscripten nodejs fonts-liberation2 fonttools zopfli webp node-terser python3)
web_test_packages=(chromium)

# Another package manager at work (unattended-upgrades, a software centre)
# holds apt's and dpkg's locks; apt-get would fail at once. The wait for
# them is bounded: APT_LOCK_WAIT seconds, 300 by default.
apt_lock_wait=${APT_LOCK_WAIT:-300}
apt_locks=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock
    /var/cache/apt/archives/lock)

# Prints the command name and pid of a process holding one of apt_locks,
# from /proc/locks, which anyone may read; nothing when none is held.
apt_lock_holder() {
    local lock id
    for lock in "${apt_locks[@]}"; do
        [ -e "$lock" ] || continue
        id=$(printf '%02x:%02x:%s' "$(stat -c '%Hd' "$lock")" "$(stat -c '%Ld' "$lock")" \
            "$(stat -c '%i' "$lock")")
        awk -v id="$id" '$2 == "->" { next } $6 == id { print $5; exit }' /proc/locks
    done | head -n1 | while read -r pid; do
        echo "$(cat "/proc/$pid/comm" 2>/dev/null || echo a process), pid $pid"
    done
}

# Returns once no other process holds apt's locks, saying once that it
# waits; fails with a message after apt_lock_wait seconds.
wait_for_apt_locks() {
    local waited=0 holder
    while holder=$(apt_lock_holder) && [ -n "$holder" ]; do
        if [ "$waited" -ge "$apt_lock_wait" ]; then
            echo "Another package manager ($holder) still holds apt's lock after" \
                "$apt_lock_wait s; run this again once it has finished." >&2
            return 1
        fi
        [ "$waited" -gt 0 ] || echo "Waiting for another package manager ($holder)" \
            "to finish, up to $apt_lock_wait s..." >&2
        sleep 1
        waited=$((waited + 1))
    done
}

# Where apt's and dpkg's output goes: pages of progress that a player need
# not read, kept for when an install fails.
install_log=${INSTALL_LOG:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build/install.log}

ensure_packages() {
    local missing=()
    local package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    mkdir -p "$(dirname "$install_log")"
    echo "Installing from Debian: ${missing[*]}"
    echo "(this takes a few minutes the first time; apt's output goes to $install_log)"
    local started=$SECONDS status=0
    apt_install "${missing[@]}" >>"$install_log" 2>&1 || status=$?
    if [ "$status" -ne 0 ]; then
        tail -n 20 "$install_log" >&2
        echo "The install failed (status $status): the whole output is in $install_log" >&2
        return "$status"
    fi
    echo "Installed in $((SECONDS - started)) s."
}

# apt-get update and install, then the system's font cache made current:
# a font package configured after fontconfig in the same run (as
# fonts-urw-base35 is) leaves it stale, and every font client would then
# write a cache of its own into the player's home.
apt_install() {
    # apt-get waits for dpkg's lock when told to, but not for the package
    # lists' lock, which update takes: hence the wait of our own first.
    local wait_option=(-o "DPkg::Lock::Timeout=$apt_lock_wait") sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    echo "--- $(date -u '+%F %T') installing: $*"
    # Called where a failure does not stop the script: each step's own.
    wait_for_apt_locks || return
    "${sudo[@]}" apt-get "${wait_option[@]}" update -qq || return
    wait_for_apt_locks || return
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get "${wait_option[@]}" install -y -qq \
        --no-install-recommends "$@" || return
    if command -v fc-cache >/dev/null; then
        "${sudo[@]}" fc-cache --system-only
    fi
}

# Fails, saying why, when a font client run by a player with a fresh home
# writes into it: the system's font cache is then out of date. As root, the
# client runs as nobody, since root would mend the system's cache itself.
check_font_cache() {
    command -v fc-match >/dev/null || return 0
    local home as_player=()
    home=$(mktemp -d)
    if [ "$(id -u)" -eq 0 ]; then
        chown nobody:nogroup "$home"
        as_player=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    fi
    "${as_player[@]}" env -i HOME="$home" PATH=/usr/bin:/bin fc-match monospace >/dev/null
    local written
    written=$(cd "$home" && find . -mindepth 1 | head -n 3)
    rm -rf "$home"
    if [ -n "$written" ]; then
        echo "The system's font cache is out of date: a font client wrote ${written//$'\n'/, }" \
            "into a fresh home. Run 'sudo fc-cache' to bring it up to date." >&2
        return 1
    fi
}
