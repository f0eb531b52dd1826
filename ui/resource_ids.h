#pragma once

// Resources of korvane.exe (also read by the resource compiler).
#define IDI_KORVANE 1  // the application icon; id 1 is the one Explorer shows
#define IDR_ABOUT_PHOTO 101
#define IDB_FOLDER16 102
#define IDB_DISK_GLYPH 103
