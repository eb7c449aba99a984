#!/bin/sh
# Starts the real program on a virtual display: a second start while the first
# runs ends at once with status 0 and writes nothing, and the lock of a killed
# instance does not keep the next one from starting.
# Usage: second_instance.sh <program>. Exit 77 (skipped) without xvfb-run or xauth.
set -u
e2e_tools="xvfb-run xauth"
e2e_wrapper="xvfb-run -a"
. "$(dirname "$0")/../support/e2e_prologue.sh"

e2e_copy_program "$1"
unset QT_QPA_PLATFORM
lock="$work/run/orvalle.lock"

# Waits until the lock names the given process, for at most ten seconds.
wait_for_lock_of() {
    i=0
    while [ "$(head -n 1 "$lock" 2>/dev/null)" != "$1" ]; do
        kill -0 "$1" 2>/dev/null || fail "instance $1 ended before taking the lock"
        i=$((i + 1))
        [ $i -le 100 ] || fail "instance $1 took no lock"
        sleep 0.1
    done
}

"$work/app/orvalle" >"$work/first.log" 2>&1 &
first=$!
pids="$first"
wait_for_lock_of "$first"

before=$(ls -A "$work/app")
timeout 10 "$work/app/orvalle" >"$work/second.log" 2>&1
status=$?
[ "$status" -eq 0 ] || fail "the second start ended with status $status"
kill -0 "$first" 2>/dev/null || fail "the first instance ended"
[ "$(ls -A "$work/app")" = "$before" ] || fail "the second start wrote into the program's folder"
[ "$(head -n 1 "$lock")" = "$first" ] || fail "the second start touched the first's lock"

kill -9 "$first"
wait "$first" 2>/dev/null
"$work/app/orvalle" >"$work/third.log" 2>&1 &
third=$!
pids="$pids $third"
wait_for_lock_of "$third"
kill -0 "$third" 2>/dev/null || fail "the start after a killed instance did not keep running"
echo "second start ended with status 0 while the first ran; a dead instance's lock was taken over"
