#!/usr/bin/env bash
# Draws the studio logo shown in the editor's title bar: resources/studio_logo.png, 963 x 232
# pixels with an alpha channel (transparent ground, so it sits on the panel's dark title bar).
# Needs ImageMagick and the DejaVu fonts (Debian: imagemagick fonts-dejavu-core). The PNG is
# committed; run this only to change the logo, then rebuild.
set -euo pipefail
cd "$(dirname "$0")"

FONT_BOLD=${FONT_BOLD:-/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf}
FONT=${FONT:-/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf}
AMBER='#f0a33a'
INK='#e9e1cd'
MUTED='#8d887b'

# The emblem: three square waves, each an octave below the one above it, as the instrument's
# dividers make them, inside a rounded frame. Each wave is drawn as the axis-aligned bars of its
# strokes (ImageMagick 6 mangles the joints of thick stroked paths).
LEFT=36
RIGHT=196
HALF_STROKE=4
bar() { # x1 y1 x2 y2: one horizontal or vertical stroke
    echo "-draw \"rectangle $(( $1 - HALF_STROKE )),$(( $2 - HALF_STROKE )) $(( $3 + HALF_STROKE )),$(( $4 + HALF_STROKE ))\""
}
wave() { # top, half period, fill colour
    local top=$1 half=$2 low=$(( $1 + 36 )) x=$LEFT level next
    level=$low
    echo "-fill $3"
    while [ $x -lt $RIGHT ]; do
        next=$(( x + half > RIGHT ? RIGHT : x + half ))
        bar $x $level $next $level
        if [ $next -lt $RIGHT ]; then
            bar $next $top $next $low
            level=$(( level == low ? top : low ))
        fi
        x=$next
    done
}

eval convert -size 963x232 xc:none \
    -stroke "'$AMBER'" -strokewidth 10 -fill none -draw "'roundrectangle 8,8 224,224 34,34'" \
    -stroke none \
    $(wave 40 20 "'$AMBER'") \
    $(wave 98 40 "'$INK'") \
    $(wave 156 80 "'$AMBER'") \ -fill "'$INK'" -font "'$FONT_BOLD'" -pointsize 80 -kerning 1 \
    -draw "'text 262,124 \"ZO STRUMENTI\"'" \
    -fill "'$AMBER'" -draw "'rectangle 266,150 952,156'" \
    -fill "'$MUTED'" -font "'$FONT'" -pointsize 40 -kerning 9 \
    -draw "'text 266,214 \"laboratorio di sintesi\"'" \
    -define png:color-type=6 -define png:exclude-chunks=date,time \
    +set date:create +set date:modify \
    studio_logo.png
identify studio_logo.png
