#!/usr/bin/env bash
# What a newcomer reads while ./play or ./test installs: a few lines of its
# own, never apt's or dpkg's progress, which goes to the log; a failed
# install shows the log's end and names it. apt-get, sudo and fc-cache are
# stand-ins here that print as much as a first install does.
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "install output test: $*" >&2
    exit 1
}

mkdir "$work/bin"
cat >"$work/bin/apt-get" <<'STUB'
#!/bin/sh
for i in $(seq 400); do echo "(Reading database ... $i%"; done
echo "debconf: delaying package configuration" >&2
case " $* " in *" install "*) ;; *) exit 0 ;; esac
[ -z "${APT_FAILS:-}" ] || { echo "E: Unable to locate package x" >&2; exit 100; }
STUB
printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/sudo"
printf '#!/bin/sh\necho "fc-cache: succeeded" >"%s/fc-cache-ran"\n' "$work" >"$work/bin/fc-cache"
chmod +x "$work/bin/"*

# An install of a package that is surely missing, with the stand-ins;
# prints what reached the terminal.
install_once() {
    (
        export PATH="$work/bin:$PATH" INSTALL_LOG="$work/install.log"
        # shellcheck source=scripts/packages.sh
        source "$source_dir/scripts/packages.sh"
        ensure_packages tolvane-no-such-package
    ) >"$work/out" 2>&1
}

install_once || fail "the install failed: $(cat "$work/out")"
lines=$(grep -c '' "$work/out")
[ "$lines" -le 3 ] || fail "$lines lines on the terminal: $(head -n 5 "$work/out")"
! grep -q 'Reading database\|debconf' "$work/out" || fail "apt's progress reached the terminal"
[ "$(grep -c 'Reading database' "$work/install.log")" -eq 800 ] || fail "apt's output is not all in the log"
[ -s "$work/fc-cache-ran" ] || fail "the font cache was not made current after the install"

rm -f "$work/fc-cache-ran"
status=0
APT_FAILS=yes install_once || status=$?
[ "$status" -eq 100 ] || fail "a failed install ended with status $status, not apt's 100"
grep -q "E: Unable to locate package" "$work/out" || fail "a failed install hides apt's error"
grep -qF "the whole output is in $work/install.log" "$work/out" || fail "a failed install names no log"
[ "$(grep -c '' "$work/out")" -le 25 ] || fail "a failed install printed the whole log"
echo "install output test: passed"
