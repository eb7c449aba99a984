#!/bin/sh
# Installs the build into scratch prefixes and checks that it lands like a
# desktop program (the binary, a valid launcher, valid metainfo, the icons at
# every size, the sample tunes), and that the copies run where they stand: an
# installed one, under a ~/.local-like prefix or another, starts in its sample
# tunes and keeps Inital.dat in the user's configuration folder; a copy in a
# folder of its own starts there and keeps its settings beside it.
# Usage: check_install.sh <build folder>.
set -eu
build=$1
. "$(dirname "$0")/../support/e2e_prologue.sh"

home="$work/home"
prefix="$home/.local"
mkdir -p "$home"
cmake --install "$build" --prefix "$prefix" >/dev/null

for f in bin/orvalle share/man/man1/orvalle.1 \
         share/applications/org.orvalle.Orvalle.desktop \
         share/metainfo/org.orvalle.Orvalle.metainfo.xml \
         "share/orvalle/samples/01 Ode to Joy.mid"; do
    [ -e "$prefix/$f" ] || fail "missing after install: $f"
done
for size in 16 32 48 64 128 256; do
    icon="$prefix/share/icons/hicolor/${size}x${size}/apps/org.orvalle.Orvalle.png"
    [ -e "$icon" ] || fail "missing after install: the ${size}-pixel icon"
done
svg="$prefix/share/icons/hicolor/scalable/apps/org.orvalle.Orvalle.svg"
[ -e "$svg" ] || fail "missing after install: the scalable icon"
grep -q '<svg xmlns="http://www.w3.org/2000/svg"' "$svg" || fail "the scalable icon is no SVG drawing"

desktop-file-validate "$prefix/share/applications/org.orvalle.Orvalle.desktop"
appstreamcli validate --no-net "$prefix/share/metainfo/org.orvalle.Orvalle.metainfo.xml" >/dev/null

# run <program> <configuration home, or "" for ~/.config>: starts the program
# headless with nothing of the desktop, and ends it as a logout would, which
# saves its settings.
run() {
    if [ -n "$2" ]; then
        XDG_CONFIG_HOME=$2 HOME=$home QT_QPA_PLATFORM=offscreen \
            DBUS_SESSION_BUS_ADDRESS=disabled: "$1" >"$work/run.log" 2>&1 &
    else
        env -u XDG_CONFIG_HOME HOME=$home QT_QPA_PLATFORM=offscreen \
            DBUS_SESSION_BUS_ADDRESS=disabled: "$1" >"$work/run.log" 2>&1 &
    fi
    pid=$!
    i=0
    while [ "$(head -n 1 "$work/run/orvalle.lock" 2>/dev/null)" != "$pid" ]; do
        kill -0 "$pid" 2>/dev/null || fail "$1 ended before it ran: $(cat "$work/run.log")"
        i=$((i + 1))
        [ $i -le 100 ] || fail "$1 did not start"
        sleep 0.1
    done
    kill -TERM "$pid"
    wait "$pid" || fail "$1 ended with status $?"
    pid=""
}

# saved_folder <settings file>: line 3 of it, the folder the lists showed.
saved_folder() {
    [ -f "$1" ] || fail "no settings at $1"
    sed -n 3p "$1" | tr -d '\r'
}

# Installed under ~/.local, whose folders the user can write.
before=$(ls -A "$prefix/bin")
run "$prefix/bin/orvalle" ""
[ "$(saved_folder "$home/.config/orvalle/Inital.dat")" = "$prefix/share/orvalle/samples" ] \
    || fail "the copy under ~/.local did not start in its sample tunes"
[ "$(ls -A "$prefix/bin")" = "$before" ] || fail "the copy under ~/.local wrote beside its program"

# Installed in another prefix, the configuration folder moved.
other="$work/opt"
cmake --install "$build" --prefix "$other" >/dev/null
run "$other/bin/orvalle" "$work/config"
[ "$(saved_folder "$work/config/orvalle/Inital.dat")" = "$other/share/orvalle/samples" ] \
    || fail "the copy in another prefix did not keep its settings in the configuration folder"

# A copy in a folder of its own.
mkdir "$work/unpacked"
cp "$prefix/bin/orvalle" "$work/unpacked/"
rm -rf "$work/config"
run "$work/unpacked/orvalle" "$work/config"
[ "$(saved_folder "$work/unpacked/Inital.dat")" = "$work/unpacked" ] \
    || fail "the copy in a folder of its own did not keep its settings beside it"
[ ! -e "$work/config/orvalle" ] || fail "the copy in a folder of its own wrote into the configuration folder"
echo "installed copies start in their sample tunes and keep their settings in ~/.config/orvalle; a copy of its own keeps them beside it"
