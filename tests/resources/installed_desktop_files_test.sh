#!/usr/bin/env bash
# The desktop entry and the application icon as `cmake --install` lays them out: a valid entry
# that names an icon of the hicolor theme (the SVG and every PNG size, each as large as its
# folder says and rendered from the current SVG) and claims the pictures Kelvarion opens in
# measurement windows.
#   installed_desktop_files_test.sh BUILD_DIR
set -euo pipefail
build="$1"
dest="$(mktemp -d)"
trap 'rm -rf "$dest"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$dest" cmake --install "$build" --prefix /usr --component desktop >/dev/null
share="$dest/usr/share"
entry="$share/applications/kelvarion.desktop"
[ -f "$entry" ] || fail "no desktop entry at $entry"
desktop-file-validate "$entry" | grep -v ': hint: ' && fail "the desktop entry does not validate"
[ "$(sed -n 's/^MimeType=//p' "$entry")" = 'image/png;image/jpeg;' ] ||
    fail "the entry claims other file types than the pictures Kelvarion opens"
grep -q '^Exec=kelvarion %F$' "$entry" || fail "the entry does not hand its files over"
icon="$(sed -n 's/^Icon=//p' "$entry")"
[ "$icon" = kelvarion ] || fail "the entry names the icon '$icon'"

hicolor="$share/icons/hicolor"
[ -f "$hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon"
rendered="$(mktemp -d)"
trap 'rm -rf "$dest" "$rendered"' EXIT
for size in 16 24 32 48 64 128 256 512; do
    png="$hicolor/${size}x${size}/apps/$icon.png"
    [ -f "$png" ] || fail "no ${size}x${size} icon"
    [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
        fail "$png is no PNG"
    # IHDR: width and height, big-endian, at bytes 16-23.
    dims="$(od -An -j16 -N8 -tu1 "$png" | awk '{ print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }')"
    [ "$dims" = "$size $size" ] || fail "$png is $dims, not $size x $size"
    rsvg-convert --width "$size" --height "$size" "$hicolor/scalable/apps/$icon.svg" \
        --output "$rendered/$size.png"
    cmp -s "$rendered/$size.png" "$png" ||
        fail "the ${size}x${size} icon is not the SVG rendered: run tools/render_icons.sh"
done
echo "desktop entry and icon: fine"
