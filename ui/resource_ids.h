#pragma once

// Resources of korvane.exe (also read by the resource compiler).
#define IDI_KORVANE 1  // the application icon; id 1 is the one Explorer shows
#define IDR_ABOUT_PHOTO 101
#define IDB_FOLDER16 102
#define IDB_DISK_GLYPH 103
// The glyphs are drawn again for screens of more DPI: the drawing of picture
// R at N pixels (N below 100) is resource R * 100 + N, such as 10224 for the
// folder at 24 pixels.
