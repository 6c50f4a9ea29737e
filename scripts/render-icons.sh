#!/bin/sh
# Renders the icon's PNG sizes from its SVG, after the SVG has changed. Needs librsvg2-bin.
set -eu
cd "$(dirname "$0")/../data/icons"
for size in 16 22 24 32 48 64 128 256; do
    rsvg-convert -w "$size" -h "$size" org.tallyrow.tallyrow.svg -o "tallyrow-$size.png"
done
cp tallyrow-256.png ../../docs/icon.png
