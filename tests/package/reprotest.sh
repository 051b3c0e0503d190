# shellcheck shell=bash
# Sourced by tests/package/check.sh: which of reprotest's variations this
# machine can make, and what a cut-short run leaves behind.

# The diffoscope options of the check, which the README's command by hand
# gives too: a folder's own dates and modes vary with the build path.
# shellcheck disable=SC2034 # read by check.sh
reprotest_diffoscope_args=(--diffoscope-arg=--exclude-directory-metadata=yes)

# Prints reprotest's --variations for this machine: all but user_group
# (another account and sudo rules for it), and less what the machine cannot
# give, named in one line on standard error. domain_host runs the second
# build under `unshare -r --uts`, which needs user namespaces (a chroot
# and most containers have none); fileordering mounts disorderfs, which
# needs FUSE open to this user.
reprotest_variations() {
    local variations=+all,-user_group left_out=()
    if ! "${REPROTEST_UNSHARE:-unshare}" -r --uts true 2>/dev/null; then
        variations+=,-domain_host
        left_out+=("domain_host (the host and domain names: no user namespaces here, unshare -r fails)")
    fi
    if ! disorderfs_mounts; then
        variations+=,-fileordering
        left_out+=("fileordering (the file order: disorderfs cannot mount here, no FUSE)")
    fi
    if [ ${#left_out[@]} -gt 0 ]; then
        local joined
        joined=$(printf '%s; ' "${left_out[@]}")
        echo "package check: reprotest leaves out ${joined%; }" >&2
    fi
    echo "$variations"
}

# Whether disorderfs can mount a folder here, as reprotest will have it do:
# FUSE may be missing, or closed to this user.
disorderfs_mounts() {
    local dir status=0
    dir=$(mktemp -d)
    mkdir "$dir/from" "$dir/to"
    timeout 20 "${REPROTEST_DISORDERFS:-disorderfs}" --quiet "$dir/from" "$dir/to" \
        >/dev/null 2>&1 || status=$?
    if [ "$status" -eq 0 ] && mountpoint -q "$dir/to"; then
        fusermount -u "$dir/to" 2>/dev/null || fusermount3 -u "$dir/to" 2>/dev/null ||
            umount -l "$dir/to" 2>/dev/null
    fi
    rm -rf "$dir"
    return "$status"
}

# Says how far a reprotest run got, from its log at --verbosity=1, which
# names each build as it starts and says when it succeeded.
reprotest_builds_made() {
    local finished
    finished=$(grep -c 'build successful' "$1" || true)
    if [ "$finished" -ge 2 ]; then
        echo "both builds ran, and the comparison did not finish"
    elif [ "$finished" -eq 1 ]; then
        echo "the first build ran, and the second did not finish"
    elif grep -q 'build "control"' "$1"; then
        echo "the first build did not finish, and the second never ran"
    else
        echo "no build started"
    fi
}

# Unmounts whatever is mounted under FOLDER (a disorderfs left by a run
# that was cut short), deepest first, and ends the processes still
# working there, so that the folder can be removed.
release_mounts_under() {
    local folder=$1 mount
    awk -v folder="$folder/" 'index($5 "/", folder) == 1 { print $5 }' /proc/self/mountinfo | sort -r |
        while read -r mount; do
            fusermount -u -z "$mount" 2>/dev/null || fusermount3 -u -z "$mount" 2>/dev/null ||
                umount -l "$mount" 2>/dev/null || true
        done
    pkill -KILL -f -- "disorderfs .*$folder/" 2>/dev/null || true
}
