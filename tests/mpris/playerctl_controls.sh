#!/bin/sh
# Drives the real program with playerctl, as a desktop's media controls would,
# on a private session bus and a virtual display: play, status, the title of
# the playing file, next, pause and play, position, volume, loop Track, stop,
# open, a second start handing its file over, a quit that saves the settings,
# and a start that plays its file.
# Usage: playerctl_controls.sh <program> <folder of the sample tunes>.
# Exit 77 (skipped) without dbus-run-session, xvfb-run, xauth or playerctl.
set -u
e2e_tools="dbus-run-session dbus-send xvfb-run xauth playerctl"
e2e_wrapper="dbus-run-session -- xvfb-run -a"
. "$(dirname "$0")/../support/e2e_prologue.sh"

e2e_copy_program "$1"
cp "$2/01 Ode to Joy.mid" "$2/03 Greensleeves.mid" "$work/app/"
unset QT_QPA_PLATFORM

# Waits until the player is on the bus, for at most ten seconds.
wait_for_bus() {
    i=0
    until playerctl --list-all 2>/dev/null | grep -qx orvalle; do
        kill -0 "$pid" 2>/dev/null || fail "the program ended before it was on the bus"
        i=$((i + 1))
        [ $i -le 100 ] || fail "the program did not appear on the session bus"
        sleep 0.1
    done
}

"$work/app/orvalle" >"$work/orvalle.log" 2>&1 &
pid=$!
wait_for_bus

p() {
    playerctl --player=orvalle "$@"
}

expect() {
    actual=$(p "$@" 2>&1)
    [ "$actual" = "$want" ] || fail "playerctl $*: \"$actual\", expected \"$want\""
}

want=Stopped expect status
p play || fail "playerctl play"
want=Playing expect status
want="01 Ode to Joy" expect metadata title
p next || fail "playerctl next"
want="03 Greensleeves" expect metadata title
want=Playing expect status
p pause || fail "playerctl pause"
want=Paused expect status
p position 20 || fail "playerctl position 20"
# The place holds while paused, and play goes on from it.
sleep 0.5
[ "$(p position | cut -d. -f1)" = 20 ] || fail "paused at $(p position) seconds, expected 20"
p play || fail "playerctl play after pause"
want=Playing expect status
want="03 Greensleeves" expect metadata title
p volume 0.25 || fail "playerctl volume"
[ "$(p volume | cut -c1-4)" = 0.25 ] || fail "the volume reads $(p volume), expected 0.25"
p loop Track || fail "playerctl loop Track"
want=Track expect loop
p stop || fail "playerctl stop"
want=Stopped expect status

mkdir "$work/elsewhere"
cp "$2/04 In the Hall of the Mountain King.mid" "$work/elsewhere/"
p open "file://$work/elsewhere/04%20In%20the%20Hall%20of%20the%20Mountain%20King.mid" \
    || fail "playerctl open"
want="04 In the Hall of the Mountain King" expect metadata title
want=Playing expect status
p open "https://example.org/a.mid" 2>/dev/null && fail "playerctl open of a web address was taken"
want="04 In the Hall of the Mountain King" expect metadata title

timeout 10 "$work/app/orvalle" "$work/app/01 Ode to Joy.mid" >"$work/second.log" 2>&1 \
    || fail "a second start with a file ended with status $?"
want="01 Ode to Joy" expect metadata title

dbus-send --session --type=method_call --dest=org.mpris.MediaPlayer2.orvalle \
    /org/mpris/MediaPlayer2 org.mpris.MediaPlayer2.Quit || fail "Quit was refused"
i=0
while kill -0 "$pid" 2>/dev/null; do
    i=$((i + 1))
    [ $i -le 100 ] || fail "the program did not end after Quit"
    sleep 0.1
done
wait "$pid"
status=$?
pid=""
[ "$status" -eq 0 ] || fail "the program ended with status $status"
repeat=$(sed -n 4p "$work/app/Inital.dat" | tr -d '\r')
[ "$repeat" = 1 ] || fail "Repeat was saved as \"$repeat\", expected 1"

"$work/app/orvalle" "file://$work/app/03%20Greensleeves.mid" >"$work/third.log" 2>&1 &
pid=$!
wait_for_bus
i=0
until [ "$(p metadata title 2>/dev/null)" = "03 Greensleeves" ]; do
    i=$((i + 1))
    [ $i -le 100 ] || fail "a start with a file did not play it"
    sleep 0.1
done
echo "playerctl played, named, advanced, paused, placed, set the volume, looped, stopped and opened; a second start handed its file over; Quit saved the settings; a start with a file played it"
