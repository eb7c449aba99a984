#!/bin/sh
# Installs the build into a scratch prefix and checks that it lands like a
# desktop program: the binary, a valid launcher, valid metainfo, the icons.
set -eu
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null

for f in bin/orvalle \
         share/applications/org.orvalle.Orvalle.desktop \
         share/metainfo/org.orvalle.Orvalle.metainfo.xml \
         share/icons/hicolor/16x16/apps/org.orvalle.Orvalle.png \
         share/icons/hicolor/32x32/apps/org.orvalle.Orvalle.png; do
    [ -e "$prefix/$f" ] || { echo "missing after install: $f"; exit 1; }
done

# The sample tunes belong to the build tree, not to a system folder of programs.
if find "$prefix" -name '*.mid' | grep -q .; then
    echo "sample tunes were installed"; exit 1
fi

desktop-file-validate "$prefix/share/applications/org.orvalle.Orvalle.desktop"
appstreamcli validate --no-net "$prefix/share/metainfo/org.orvalle.Orvalle.metainfo.xml" >/dev/null
