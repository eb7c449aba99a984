#!/bin/sh
# Starts the real program as a GNOME, Xfce or LXDE session has Qt start it: with the GTK
# platform theme, which Debian installs beside Qt, loaded because the session names its
# desktop. The program shows its window, ends on SIGTERM with status 0 and its settings
# saved, and under AddressSanitizer leaks nothing but what glib keeps.
# Usage: desktop_theme.sh <program> <the theme's plugin>. Exit 77 (skipped) without
# xvfb-run, xauth, the plugin or /proc.
set -u
[ -r /proc/self/maps ] || { echo "skipped: no /proc to tell which libraries a program loaded"; exit 77; }
e2e_tools="xvfb-run xauth"
e2e_wrapper="xvfb-run -a"
. "$(dirname "$0")/../support/e2e_prologue.sh"

[ -f "$2" ] || { echo "skipped: the GTK platform theme is not installed"; exit 77; }
e2e_copy_program "$1"
unset QT_QPA_PLATFORM QT_QPA_PLATFORMTHEME
export XDG_CURRENT_DESKTOP=GNOME
export HOME="$work/home"
mkdir -p "$HOME"
lock="$work/run/orvalle.lock"

"$work/app/orvalle" >"$work/player.log" 2>&1 &
pid=$!
# The lock is taken after the signals are caught, and the theme is loaded before both.
i=0
while [ "$(head -n 1 "$lock" 2>/dev/null)" != "$pid" ]; do
    kill -0 "$pid" 2>/dev/null || fail "the player ended before taking the lock: $(cat "$work/player.log")"
    i=$((i + 1))
    [ $i -le 200 ] || fail "the player took no lock"
    sleep 0.1
done
grep -q libqgtk3 "/proc/$pid/maps" || fail "the GTK platform theme was not loaded"

kill -s TERM "$pid"
wait "$pid"
status=$?
pid=""
[ "$status" -eq 0 ] || fail "SIGTERM ended the player with status $status: $(cat "$work/player.log")"
[ -f "$work/app/Inital.dat" ] || fail "the player ended without saving its settings"
echo "with the GTK platform theme loaded the player ended on SIGTERM, settings saved"
