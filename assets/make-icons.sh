#!/usr/bin/env bash
# Renders the desktop's icons from the hand-drawn malvorin.svg with rsvg-convert (Debian:
# librsvg2-bin): icons/hicolor/NxN/apps/malvorin.png at 16, 32, 48, 64, 128 and 256 px, 32-bit
# RGBA. The PNGs are kept in the repository, so a build never runs this; run it again after
# changing malvorin.svg and commit what it writes. The window's own 32 px icon malvorin.png is
# drawn by make-pictures.sh; a change to the design belongs in both.
#   assets/make-icons.sh [OUTPUT_DIR]   (default: the folder of this script)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here}

if ! command -v rsvg-convert >/dev/null; then
    echo "make-icons: rsvg-convert is missing (Debian: librsvg2-bin)" >&2
    exit 1
fi

for size in 16 32 48 64 128 256; do
    dir="$out/icons/hicolor/${size}x${size}/apps"
    mkdir -p "$dir"
    rsvg-convert --width "$size" --height "$size" --format png \
        --output "$dir/malvorin.png" "$here/malvorin.svg"
done

echo "make-icons: wrote $out/icons/hicolor/"
