#!/bin/sh
# Drives the real program with playerctl, as a desktop's media controls would,
# on a private session bus and a virtual display: play, status, the title of
# the playing file, next, loop Track, stop, and a quit that saves the settings.
# Usage: playerctl_controls.sh <program> <folder of the sample tunes>.
# Exit 77 (skipped) without dbus-run-session, xvfb-run, xauth or playerctl.
set -u

if [ -z "${ORVALLE_ON_PRIVATE_SESSION:-}" ]; then
    for tool in dbus-run-session dbus-send xvfb-run xauth playerctl; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "skipped: $tool is not installed"
            exit 77
        fi
    done
    ORVALLE_ON_PRIVATE_SESSION=1 exec dbus-run-session -- xvfb-run -a sh "$0" "$@"
fi

fail() {
    echo "FAIL: $*"
    exit 1
}

work=$(mktemp -d)
pid=""
cleanup() {
    [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/app" "$work/run"
chmod 700 "$work/run"
cp "$1" "$work/app/orvalle"
cp "$2/01 Ode to Joy.mid" "$2/03 Greensleeves.mid" "$work/app/"
export XDG_RUNTIME_DIR="$work/run"
unset QT_QPA_PLATFORM

"$work/app/orvalle" >"$work/orvalle.log" 2>&1 &
pid=$!

# Waits until the player is on the bus, for at most ten seconds.
i=0
until playerctl --list-all 2>/dev/null | grep -qx orvalle; do
    kill -0 "$pid" 2>/dev/null || fail "the program ended before it was on the bus"
    i=$((i + 1))
    [ $i -le 100 ] || fail "the program did not appear on the session bus"
    sleep 0.1
done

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
p loop Track || fail "playerctl loop Track"
want=Track expect loop
p stop || fail "playerctl stop"
want=Stopped expect status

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
echo "playerctl played, named, advanced, looped and stopped the program; Quit saved its settings"
