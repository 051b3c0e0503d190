#!/usr/bin/env bash
# What a newcomer sees: makes a minimal Debian 12 root with debootstrap
# (minbase, then only git, ca-certificates and sudo), clones this tree's
# committed HEAD into it, and runs the README's two commands there as a
# user with sudo, on two CPUs: ./play under a private X server until its
# window appears and Escape ends it, then ./test. Prints each step's time
# and, at the first failure, the end of that step's log; writes the summary
# to docs/fresh-root.txt. Takes half an hour or more, so ./test does not run
# it.
#
# Usage (as root): scripts/fresh_root.sh [--keep] [MIRROR]
#   MIRROR  a Debian mirror's address; by default the first one in this
#           machine's apt sources.
#   --keep  leaves the root and its logs in /var/tmp for a look afterwards.
#   FRESH_ROOT_CPUS=2,3  the two CPUs to run on (0,1), so that two roots,
#           of two branches, can run side by side.
set -euo pipefail
source="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=bench/xserver.sh
source "$source/bench/xserver.sh"

keep=""
if [ "${1:-}" = "--keep" ]; then
    keep=yes
    shift
fi
suite=bookworm
cpus=${FRESH_ROOT_CPUS:-0,1}
player=newcomer

say() { echo "fresh root: $*"; }
die() {
    say "$*" >&2
    exit 1
}

# The first Debian mirror in apt's sources, one-line or deb822 form.
machine_mirror() {
    cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources \
        2>/dev/null | awk '
        /^deb / { for (i = 2; i <= NF; i++) if ($i ~ /^https?:\/\//) print $i }
        /^URIs:/ { print $2 }' | grep -v -- '-security' | head -n1 || true
}

[ "$(id -u)" -eq 0 ] || die "needs root (debootstrap, chroot and mounts): run it with sudo"
missing=()
for command in debootstrap Xvfb xdotool git taskset; do
    command -v "$command" >/dev/null || missing+=("$command")
done
[ ${#missing[@]} -eq 0 ] ||
    die "needs ${missing[*]}: sudo apt-get install debootstrap xvfb xdotool git util-linux"
mirror=${1:-$(machine_mirror)}
[ -n "$mirror" ] || die "no Debian mirror in this machine's apt sources: give one as an argument"
security=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list \
    /etc/apt/sources.list.d/*.sources 2>/dev/null | grep -v '^ *#' |
    grep -o 'https\?://[^ ]*debian-security' | head -n1 || true)
commit=$(git -C "$source" rev-parse HEAD)

work=$(mktemp -d /var/tmp/tolvane-fresh-root.XXXXXX)
root="$work/root"
logs="$work/logs"
mkdir "$logs"
summary="$work/summary"
mounted=()

# Everything left running in the root, then its mounts, deepest first.
cleanup() {
    set +e
    local pid
    for pid in /proc/[0-9]*; do
        [ "$(readlink "$pid/root" 2>/dev/null)" = "$root" ] && kill -KILL "${pid#/proc/}" 2>/dev/null
    done
    sleep 0.5
    stop_private_xserver
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount "${mounted[i]}" 2>/dev/null || umount --lazy "${mounted[i]}"
    done
    if [ -n "$keep" ]; then
        say "kept $work"
    else
        rm -rf --one-file-system "$work"
    fi
}
trap cleanup EXIT

# step NAME COMMAND...: runs it with its output in logs/NAME.log, and
# records its time; at a failure prints the log's end and stops.
step() {
    local name=$1 started status=0
    shift
    started=$(date +%s)
    "$@" >"$logs/$name.log" 2>&1 || status=$?
    local line
    line=$(printf '%-12s %5d s  %s' "$name" $(($(date +%s) - started)) \
        "$([ "$status" -eq 0 ] && echo passed || echo "failed (status $status)")")
    echo "$line" | tee -a "$summary"
    if [ "$status" -ne 0 ]; then
        echo "--- the end of $name's log:" | tee -a "$summary"
        tail -n 40 "$logs/$name.log" | tee -a "$summary"
        write_record
        exit 1
    fi
}

mount_into() {
    mkdir -p "$root$2"
    mount "${@:3}" "$1" "$root$2"
    mounted+=("$root$2")
}

make_root() {
    debootstrap --variant=minbase --include=git,ca-certificates,sudo "$suite" "$root" "$mirror"
    {
        echo "deb $mirror $suite main"
        echo "deb $mirror $suite-updates main"
        [ -z "$security" ] || echo "deb $security $suite-security main"
    } >"$root/etc/apt/sources.list"
    cp /etc/resolv.conf /etc/hosts "$root/etc/"
    # A network that needs its own certificate authority (for the npm
    # registry) is this machine's need, not the project's: its authorities
    # go into the root as they are here.
    if compgen -G '/usr/local/share/ca-certificates/*.crt' >/dev/null; then
        cp /usr/local/share/ca-certificates/*.crt "$root/usr/local/share/ca-certificates/"
        chroot "$root" update-ca-certificates
        echo "cafile=/etc/ssl/certs/ca-certificates.crt" >"$root/etc/npmrc"
    fi
    mount_into proc /proc -t proc
    mount_into sysfs /sys -t sysfs
    mount_into /dev /dev --bind
    mount_into devpts /dev/pts -t devpts
    mount_into tmpfs /dev/shm -t tmpfs
    chroot "$root" useradd --create-home --shell /bin/bash "$player"
    echo "$player ALL=(ALL) NOPASSWD: ALL" >"$root/etc/sudoers.d/$player"
    chmod 440 "$root/etc/sudoers.d/$player"
    git clone --quiet "$source" "$root/home/$player/tolvane"
    git -C "$root/home/$player/tolvane" checkout --quiet "$commit"
    chroot "$root" chown -R "$player:$player" "/home/$player/tolvane"
}

# as_player COMMAND: runs a shell command in the clone as the player, on
# two CPUs, with a login's plain environment.
as_player() {
    taskset -c "$cpus" chroot "$root" runuser -u "$player" -- env -i HOME="/home/$player" \
        USER="$player" LOGNAME="$player" PATH=/usr/local/bin:/usr/bin:/bin:/usr/games \
        ${DISPLAY:+DISPLAY="$DISPLAY"} bash -c "cd ~/tolvane && $1"
}

# ./play on a private X server of this machine's, shared into the root for
# this step only, until the window shows; then Escape, and its status.
first_play() {
    start_private_xserver "$work" 1024x768 || return 1
    mount_into /tmp/.X11-unix /tmp/.X11-unix --bind
    as_player ./play &
    local game=$! window
    window=$(game_window "$game" 900) || {
        wait "$game"
        return 1
    }
    xdotool windowfocus "$window"
    xdotool keydown Escape
    sleep 0.12
    xdotool keyup Escape
    wait "$game"
    local status=$?
    # The folder made for the mount goes too: a root-owned one, not 1777,
    # would keep the player's own X servers from starting.
    umount "$root/tmp/.X11-unix" && unset 'mounted[-1]' && rmdir "$root/tmp/.X11-unix"
    stop_private_xserver
    unset DISPLAY
    echo "./play printed $(grep -c '' "$logs/play.log") lines"
    return "$status"
}

write_record() {
    {
        echo "The last run of scripts/fresh_root.sh: $(date -u '+%Y-%m-%d %H:%M') UTC"
        echo "commit $commit, $suite from $mirror, CPUs $cpus ($(nproc --all) on the machine)"
        echo
        cat "$summary"
    } >"$source/docs/fresh-root.txt"
}

say "commit $commit, $suite from $mirror, logs in $logs"
step debootstrap make_root
step play first_play
grep -E '^\./play printed' "$logs/play.log" | tee -a "$summary"
step test as_player ./test
# ./test's own account: each part's time, the installs', and what the
# package check left out on this machine.
grep -E '^(\./test: |Installed in|package check: reprotest leaves)' "$logs/test.log" \
    | tee -a "$summary" || true
write_record
say "all passed; the summary is in docs/fresh-root.txt"
