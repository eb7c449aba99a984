#!/bin/sh
# Ends the real programs from outside, as a session that logs out or kill does:
# the player, given SIGTERM or SIGINT, ends with status 0 as when its window is
# closed and writes its settings; the sprite demo ends on SIGTERM too.
# Usage: termination.sh <player> <sprite demo>. Exit 77 (skipped) without /proc.
set -u

[ -r /proc/self/status ] || { echo "skipped: no /proc to tell when a program catches signals"; exit 77; }

. "$(dirname "$0")/../support/e2e_prologue.sh"

export QT_QPA_PLATFORM=offscreen
export HOME="$work/home"
export XDG_CONFIG_HOME="$work/home/.config"
export XDG_CACHE_HOME="$work/home/.cache"
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS PULSE_SERVER
mkdir -p "$HOME"
e2e_copy_program "$1"

# Waits until the process runs the program named and catches the signal (its
# bit in SigCgt), for at most twenty seconds: until then the signal would end
# it where it stands. Until the program is started, the process is a shell,
# which may catch signals of its own.
wait_until_caught() {
    bit=$((1 << ($2 - 1)))
    i=0
    while :; do
        mask=$(sed -n 's/^SigCgt:[[:space:]]*//p' "/proc/$1/status" 2>/dev/null)
        [ -n "$mask" ] || fail "process $1 ended before it caught signal $2"
        if [ "$(cat "/proc/$1/comm" 2>/dev/null)" = "$3" ] && [ $(( 0x$mask & bit )) -ne 0 ]; then
            return 0
        fi
        i=$((i + 1))
        [ $i -le 200 ] || fail "process $1 never caught signal $2"
        sleep 0.1
    done
}

# Waits for the process to end, for at most twenty seconds, and gives its status.
wait_for_end() {
    i=0
    while kill -0 "$1" 2>/dev/null && [ "$(sed -n 's/^State:[[:space:]]*\(.\).*/\1/p' "/proc/$1/status" 2>/dev/null)" != Z ]; do
        i=$((i + 1))
        [ $i -le 200 ] || fail "process $1 did not end on $2"
        sleep 0.1
    done
    wait "$1"
}

# A shell without job control starts background programs with SIGINT
# ignored, and a program leaves an ignored signal ignored: env gives it back.
env --default-signal=INT true 2>/dev/null || { echo "skipped: env cannot reset a signal"; exit 77; }
for signal in TERM INT; do
    case $signal in TERM) number=15 ;; INT) number=2 ;; esac
    rm -f "$work/app/Inital.dat"
    env --default-signal=INT "$work/app/orvalle" >"$work/player.log" 2>&1 &
    pid=$!
    wait_until_caught "$pid" "$number" orvalle
    kill -s "$signal" "$pid"
    wait_for_end "$pid" "$signal"
    status=$?
    pid=""
    [ "$status" -eq 0 ] || fail "SIG$signal ended the player with status $status"
    [ -f "$work/app/Inital.dat" ] || fail "SIG$signal ended the player without saving its settings"
    lines=$(tr -cd '\n' <"$work/app/Inital.dat" | wc -c)
    [ "$lines" -eq 5 ] || fail "the settings saved on SIG$signal hold $lines lines"
    folder=$(sed -n '3p' "$work/app/Inital.dat" | tr -d '\r')
    [ "$folder" = "$work/app" ] || fail "the settings saved on SIG$signal name the folder '$folder'"
done

"$2" >"$work/demo.log" 2>&1 &
pid=$!
wait_until_caught "$pid" 15 sprite-demo
kill -s TERM "$pid"
wait_for_end "$pid" TERM
status=$?
pid=""
[ "$status" -eq 0 ] || fail "SIGTERM ended the sprite demo with status $status"
echo "SIGTERM and SIGINT ended the player with its settings saved; SIGTERM ended the sprite demo"
