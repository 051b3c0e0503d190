#!/usr/bin/env bash
# The package check's reprotest on machines that withhold what some of its
# variations need: the variations it leaves out, the one line that says
# why, and a mount that a cut-short run leaves under its folder released.
set -euo pipefail
# shellcheck source=tests/package/reprotest.sh
source "$(dirname "$0")/reprotest.sh"
work=$(mktemp -d)
trap 'mountpoint -q "$work/mounted" && umount -l "$work/mounted"; rm -rf "$work"' EXIT
fail() {
    echo "reprotest_test: $*" >&2
    exit 1
}

# unshare;disorderfs;expected variations;expected words on stderr
cases=(
    "true;false;+all,-user_group,-fileordering;fileordering (the file order"
    "false;false;+all,-user_group,-domain_host,-fileordering;domain_host (the host"
    "true;true;+all,-user_group;"
    "false;true;+all,-user_group,-domain_host;no user namespaces"
)
for case in "${cases[@]}"; do
    IFS=';' read -r unshare fuse expected words <<<"$case"
    got=$(REPROTEST_UNSHARE=$unshare REPROTEST_DISORDERFS=$fuse reprotest_variations 2>"$work/err")
    [ "$got" = "$expected" ] || fail "unshare $unshare, disorderfs $fuse: $got, not $expected"
    lines=$(grep -c '' "$work/err" || true)
    if [ -z "$words" ]; then
        [ "$lines" -eq 0 ] || fail "nothing left out, yet it says: $(cat "$work/err")"
    else
        { [ "$lines" -eq 1 ] && grep -qF "$words" "$work/err"; } ||
            fail "unshare $unshare, disorderfs $fuse: not one line naming $words: $(cat "$work/err")"
        grep -q 'does not build reproducibly' "$work/err" && fail "it blames the package"
    fi
done

# How far a run got, from the lines reprotest logs at --verbosity=1.
started='INFO:reprotest:build "control": FIX environment, vary fileordering'
second='INFO:reprotest:build "experiment-1": vary environment, vary fileordering'
done_line='INFO:reprotest:build successful, copying artifacts'
logs=(
    "no build started;unshare failed: Operation not permitted"
    "the first build did not finish, and the second never ran;$started"
    "the first build ran, and the second did not finish;$started|$done_line|$second"
    "both builds ran, and the comparison did not finish;$started|$done_line|$second|$done_line"
)
for case in "${logs[@]}"; do
    expected=${case%%;*}
    tr '|' '\n' <<<"${case#*;}" >"$work/reprotest.log"
    got=$(reprotest_builds_made "$work/reprotest.log")
    [ "$got" = "$expected" ] || fail "from ${case#*;}: \"$got\", not \"$expected\""
done

# A mount left under the folder (root only: others may not mount).
if [ "$(id -u)" -eq 0 ]; then
    mkdir -p "$work/mounted"
    mount -t tmpfs none "$work/mounted"
    release_mounts_under "$work"
    ! mountpoint -q "$work/mounted" || fail "a mount under the folder is left"
fi
echo "reprotest_test: passed"
