#!/usr/bin/env bash
# Draws Malvorin's pictures with ImageMagick 6 and the Carlito font:
#   background.jpg      610 x 468, the windows' dark background with the name across the top
#   malvorin.png        32 x 32, the program icon, 8-bit palette
#   buttons/*.png       16 x 16 with transparency, the button pictures
# The pictures are kept in the repository, so a build never runs this; run it again after
# changing a drawing here and commit what it writes.
#   assets/make-pictures.sh [OUTPUT_DIR]   (default: the folder of this script)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here}
mkdir -p "$out/buttons"

font=$(fc-match -f '%{file}' 'Carlito:bold')
case "$font" in
*Carlito*) ;;
*)
    echo "make-pictures: the Carlito font is missing (Debian: fonts-crosextra-carlito)" >&2
    exit 1
    ;;
esac

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Reproducible files: no time stamps or other chunks that change from run to run.
strip=(-strip -define "png:exclude-chunks=date,time")

# ---------------------------------------------------------------------------------------------
# Background. Everything below the name stays dark, because white labels stand on it.
W=610
H=468

# Deep blue at the top left turning to plum at the bottom right.
convert -size ${W}x${H} -define gradient:angle=135 gradient:'#16235e-#1c0b2e' "$work/base.png"

# Soft light in two corners behind the name and in the lower right.
convert -size ${W}x${H} xc:none \
    -fill 'rgba(70,100,230,0.55)' -draw "ellipse 120,20 230,120 0,360" \
    -fill 'rgba(150,60,200,0.40)' -draw "ellipse 540,60 170,110 0,360" \
    -fill 'rgba(90,40,150,0.30)' -draw "ellipse 520,430 200,120 0,360" \
    -blur 0x60 "$work/glow.png"

# Wide sweeping curves, blurred into ribbons of light.
convert -size ${W}x${H} xc:none -fill none \
    -stroke 'rgba(90,130,255,0.35)' -strokewidth 26 \
    -draw "path 'M -40,210 C 120,120 300,300 660,150'" \
    -stroke 'rgba(170,90,230,0.30)' -strokewidth 18 \
    -draw "path 'M -40,330 C 160,240 380,420 660,270'" \
    -stroke 'rgba(80,160,230,0.22)' -strokewidth 10 \
    -draw "path 'M -40,420 C 200,360 420,470 660,380'" \
    -blur 0x14 "$work/curves.png"

# Thin bright edges along the ribbons.
convert -size ${W}x${H} xc:none -fill none \
    -stroke 'rgba(170,195,255,0.22)' -strokewidth 2 \
    -draw "path 'M -40,200 C 120,110 300,290 660,140'" \
    -stroke 'rgba(220,170,255,0.16)' -strokewidth 2 \
    -draw "path 'M -40,322 C 160,232 380,412 660,262'" \
    -blur 0x1.5 "$work/lines.png"

# Bokeh: out-of-focus discs, faint so that text on them stays readable.
bokeh=()
for disc in \
    "60,70,34,0.10" "180,40,18,0.12" "300,96,26,0.07" "455,38,30,0.10" "575,110,22,0.09" \
    "520,200,40,0.06" "90,260,28,0.06" "250,380,46,0.05" "400,300,20,0.07" "585,340,34,0.06" \
    "140,430,22,0.06" "340,190,14,0.08" "470,420,16,0.07" "30,360,18,0.06" "220,150,12,0.08"; do
    IFS=, read -r x y r a <<<"$disc"
    bokeh+=(-fill "rgba(160,180,255,$a)" -draw "circle $x,$y $((x + r)),$y")
done
convert -size ${W}x${H} xc:none "${bokeh[@]}" -blur 0x3 "$work/bokeh.png"

# Darker towards the bottom and the edges, so the lower part never gets light.
convert -size ${W}x${H} radial-gradient:'rgba(0,0,0,0)-rgba(0,0,0,0.55)' "$work/vignette.png"

# The name, light with a soft blue glow, centred in the top 100 pixels.
name_args=(-font "$font" -pointsize 72 -gravity north -kerning 2)
convert -size ${W}x${H} xc:none "${name_args[@]}" -fill 'rgba(110,140,255,0.9)' \
    -annotate +0+14 'Malvorin' -blur 0x8 "$work/name-glow.png"
convert -size ${W}x${H} xc:none "${name_args[@]}" -fill 'rgba(0,0,20,0.6)' \
    -annotate +2+16 'Malvorin' -blur 0x2 "$work/name-shadow.png"
convert -size ${W}x${H} xc:none "${name_args[@]}" \
    -fill '#eef1ff' -annotate +0+14 'Malvorin' "$work/name.png"
# A thin rule under the name.
convert -size ${W}x${H} xc:none -fill none -stroke 'rgba(190,205,255,0.45)' -strokewidth 1 \
    -draw "line 215,90 395,90" -blur 0x0.6 "$work/rule.png"

convert "$work/base.png" \
    "$work/glow.png" -compose screen -composite \
    "$work/curves.png" -compose screen -composite \
    "$work/lines.png" -compose screen -composite \
    "$work/bokeh.png" -compose screen -composite \
    "$work/vignette.png" -compose over -composite \
    "$work/name-glow.png" -compose screen -composite \
    "$work/name-shadow.png" -compose over -composite \
    "$work/name.png" -compose over -composite \
    "$work/rule.png" -compose over -composite \
    -strip -interlace none -sampling-factor 4:2:0 -quality 90 "$out/background.jpg"

# ---------------------------------------------------------------------------------------------
# Button pictures: drawn at four times their size on a 64 x 64 grid, then averaged down to
# 16 x 16, so that one pixel of the picture is four units of the drawing.
button() {
    local name=$1
    shift
    convert -size 64x64 xc:none "$@" -filter box -resize 16x16 \
        "${strip[@]}" -define png:color-type=6 "PNG32:$out/buttons/$name.png"
}

# abrir: an open folder.
button abrir \
    -stroke '#7a5200' -strokewidth 4 -fill '#e9b233' \
    -draw "path 'M 6,14 L 24,14 L 28,20 L 52,20 L 52,50 L 6,50 Z'" \
    -fill '#fbd776' \
    -draw "path 'M 14,28 L 60,28 L 52,50 L 6,50 Z'"

# banco: a database cylinder of three discs.
button banco \
    -stroke '#1d3557' -strokewidth 4 -fill '#5b8fd1' \
    -draw "path 'M 10,14 L 10,50 A 22,8 0 0 0 54,50 L 54,14 Z'" \
    -fill none -draw "path 'M 10,26 A 22,8 0 0 0 54,26'" \
    -draw "path 'M 10,38 A 22,8 0 0 0 54,38'" \
    -fill '#a9c8f0' -draw "ellipse 32,14 22,8 0,360"

# adicionar: a person with a green plus.
button adicionar \
    -stroke '#1d3557' -strokewidth 4 -fill '#5b8fd1' \
    -draw "circle 24,18 24,8" \
    -draw "path 'M 4,58 C 4,34 44,34 44,58 Z'" \
    -stroke '#1e5e1e' -fill '#43b043' \
    -draw "path 'M 42,26 L 50,26 L 50,36 L 60,36 L 60,44 L 50,44 L 50,54 L 42,54 L 42,44 L 32,44 L 32,36 L 42,36 Z'"

# novo: a new sheet with a folded corner.
button novo \
    -stroke '#4a5568' -strokewidth 4 -fill '#ffffff' \
    -draw "path 'M 12,4 L 40,4 L 54,18 L 54,60 L 12,60 Z'" \
    -fill '#d5dbe5' -draw "path 'M 40,4 L 40,18 L 54,18'" \
    -stroke '#8fa0b8' -draw "line 20,30 46,30" -draw "line 20,40 46,40" -draw "line 20,50 40,50"

# sair: a red circle with a white cross.
button sair \
    -stroke '#7f1010' -strokewidth 4 -fill '#e03131' -draw "circle 32,32 32,4" \
    -stroke '#ffffff' -strokewidth 8 -draw "line 21,21 43,43" -draw "line 43,21 21,43"

# ver: a magnifying glass.
button ver \
    -stroke '#3b2a10' -strokewidth 10 -draw "line 40,40 58,58" \
    -stroke '#2d3748' -strokewidth 6 -fill '#cfe6ff' -draw "circle 26,26 26,6" \
    -stroke 'rgba(255,255,255,0.9)' -strokewidth 4 -fill none \
    -draw "path 'M 16,26 A 10,10 0 0 1 26,16'"

# voltar: an arrow pointing back.
button voltar \
    -stroke '#1d3557' -strokewidth 4 -fill '#4c8fd9' \
    -draw "path 'M 4,32 L 28,8 L 28,22 L 60,22 L 60,42 L 28,42 L 28,56 Z'"

# ---------------------------------------------------------------------------------------------
# Program icon: a client card with a person on a dark rounded square; 256-colour palette.
# malvorin.svg is the same drawing for the desktop's icons (make-icons.sh): change both.
S=128
convert -size ${S}x${S} -define gradient:angle=135 gradient:'#2a3c9a-#3a1660' \
    \( -size ${S}x${S} xc:black -fill white -draw "roundrectangle 2,2 125,125 26,26" \) \
    -alpha off -compose copy-opacity -composite -compose over \
    -fill none -stroke 'rgba(170,190,255,0.7)' -strokewidth 4 \
    -draw "roundrectangle 4,4 123,123 24,24" \
    -stroke none -fill 'rgba(0,0,20,0.45)' -draw "roundrectangle 20,34 112,102 10,10" \
    -fill '#f2f4ff' -draw "roundrectangle 16,30 108,98 10,10" \
    -fill '#3d5bd6' -draw "circle 44,54 44,42" \
    -draw "path 'M 24,90 C 24,64 64,64 64,90 Z'" \
    -fill '#8a94b8' -draw "roundrectangle 72,46 98,52 3,3" \
    -draw "roundrectangle 72,60 98,66 3,3" -draw "roundrectangle 72,74 90,80 3,3" \
    "$work/icon-big.png"
convert "$work/icon-big.png" -filter box -resize 32x32 -channel A -threshold 50% +channel \
    -colors 255 "${strip[@]}" -define png:bit-depth=8 -define png:color-type=3 \
    "PNG8:$out/malvorin.png"

echo "make-pictures: wrote $out/background.jpg, $out/malvorin.png and $out/buttons/"
