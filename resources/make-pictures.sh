#!/bin/sh
# Rebuilds the program's pictures in this folder: the icon, the header glyph,
# the browse button's folder and the about picture.
# Needs python3 and ImageMagick's convert.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 "$here/make-pictures.py" "$work"

# 32x32 and 16x16 images with an alpha channel in one icon.
convert "$work/disk32.pam" "$work/disk16.pam" "$here/korvane.ico"

# 24-bit bitmaps; BMP3 keeps the plain BITMAPINFOHEADER that every loader reads.
convert "$work/disk32-on-black.ppm" -type TrueColor BMP3:"$here/disk32.bmp"
convert "$work/folder16.ppm" -type TrueColor BMP3:"$here/folder16.bmp"

# Baseline (not progressive) JPEG without metadata.
convert "$work/about_photo.ppm" -strip -interlace none -sampling-factor 2x2 -quality 90 \
    "$here/about_photo.jpg"
