#pragma once

#include <windows.h>

#include "platform/handles.h"

// The messages of a DPI change, for headers that predate them.
#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif
#ifndef WM_GETDPISCALEDSIZE
#define WM_GETDPISCALEDSIZE 0x02E4
#endif

namespace korvane::ui {

// The newer DPI functions of the system, looked up when first asked for, so the
// program still starts where they are missing (each falls back to what the
// older systems know).

// The DPI of the screen as a whole: what a window not aware of monitors gets.
int ScreenDpi();
// The DPI of the monitor the window is on (GetDpiForMonitor, else
// GetDpiForWindow); the screen's where the system cannot tell.
int WindowDpi(HWND window);
// The DPI of a window just made, before anything moved it: the one the
// system gave it for the monitor it was made on.
int NewWindowDpi(HWND window);
// The window rectangle around a client rectangle, with the frame's sizes for dpi.
void AdjustWindowRectForDpi(RECT& rect, DWORD style, DWORD exStyle, int dpi);
// A system metric (SM_CXSMICON...) for dpi.
int SystemMetricForDpi(int index, int dpi);
// The system's font for tool tips (the status font) for dpi.
unique_hfont TipFontForDpi(int dpi);

// How the calling thread is aware of DPI, as the system reports it (one of
// DPI_AWARENESS_UNAWARE 0, SYSTEM_AWARE 1, PER_MONITOR_AWARE 2); -1 where the
// system cannot say.
int ThreadDpiAwareness();

}  // namespace korvane::ui
