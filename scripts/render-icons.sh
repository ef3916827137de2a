#!/usr/bin/env bash
# Renders the application icon's PNG sizes from its SVG (needs rsvg-convert,
# Debian package librsvg2-bin). Run after changing the SVG; the PNGs are kept
# in the repository so that building needs no SVG renderer.
set -euo pipefail
cd "$(dirname "$0")/../resources/icons/hicolor"
for size in 16 32 48 64 128 256; do
    mkdir -p "${size}x${size}/apps"
    rsvg-convert -w "$size" -h "$size" scalable/apps/tavrel.svg -o "${size}x${size}/apps/tavrel.png"
done
