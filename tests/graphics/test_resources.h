#pragma once

// Resources of the graphics test program (also read by the resource compiler).
#define IDR_ABOUT_PHOTO 101
#define IDR_ABOUT_PHOTO_REFERENCE 102  // the photo as raw RGB, decoded by ImageMagick
#define IDB_DISK_GLYPH 103
