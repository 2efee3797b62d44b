#!/usr/bin/env bash
# Renders the application icon's PNG sizes from its SVG (rsvg-convert, Debian's librsvg2-bin):
# run it after changing resources/icons/hicolor/scalable/apps/kelvarion.svg and commit the PNGs.
set -euo pipefail
icons="$(cd "$(dirname "${BASH_SOURCE[0]}")/../resources/icons/hicolor" && pwd)"
for size in 16 24 32 48 64 128 256 512; do
    mkdir -p "$icons/${size}x${size}/apps"
    rsvg-convert --width "$size" --height "$size" "$icons/scalable/apps/kelvarion.svg" \
        --output "$icons/${size}x${size}/apps/kelvarion.png"
done
