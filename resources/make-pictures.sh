#!/bin/sh
# Rebuilds the program's pictures in this folder: the icon, the header glyph,
# the browse button's folder and the about picture.
# Needs python3 and ImageMagick's convert.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 "$here/make-pictures.py" "$work"

# Images with an alpha channel in one icon, at every size the shell asks for
# from 100 to 200 % (and 64 for the large views).
convert "$work"/disk16.pam "$work"/disk20.pam "$work"/disk24.pam "$work"/disk32.pam \
    "$work"/disk40.pam "$work"/disk48.pam "$work"/disk64.pam "$here/korvane.ico"
# The larger images as PNG, which Windows reads in icons since Vista: a third
# of the bytes.
python3 "$here/pack-icon.py" "$here/korvane.ico" 40

# 24-bit bitmaps; BMP3 keeps the plain BITMAPINFOHEADER that every loader reads.
# The glyphs come in their design size and drawn again for more DPI.
for size in 32 40 48 56 64 80; do
    convert "$work/disk$size-on-black.ppm" -type TrueColor BMP3:"$here/disk$size.bmp"
done
for size in 16 20 24 28 32 40; do
    convert "$work/folder$size.ppm" -type TrueColor BMP3:"$here/folder$size.bmp"
done

# Baseline (not progressive) JPEG without metadata.
convert "$work/about_photo.ppm" -strip -interlace none -sampling-factor 2x2 -quality 90 \
    "$here/about_photo.jpg"
