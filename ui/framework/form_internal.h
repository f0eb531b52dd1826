#pragma once

#include <windows.h>

#include "ui/framework/form.h"

// What the form's files share; not for use outside TForm.
namespace korvane::ui::detail {

inline constexpr DWORD kFormExStyle = WS_EX_CONTROLPARENT;
// Posted by a secondary form to itself once it is minimised.
inline constexpr UINT kCheckActivationAfterMinimize = WM_APP + 1;
// Posted once a control waiting for its window was made on a form already
// shown: made when in view, after its constructor is done.
inline constexpr UINT kMakeControlsInView = WM_APP + 2;

inline DWORD FormStyle(const FormParams& params) {
    DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    style |= params.border == BorderStyle::Sizeable ? WS_THICKFRAME : 0;
    style |= params.minimizeBox ? WS_MINIMIZEBOX : 0;
    style |= params.maximizeBox ? WS_MAXIMIZEBOX : 0;
    return style;
}

inline RECT WindowRectOf(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

// The work area (the monitor without the taskbar) and the whole monitor
// that a window is on, or nearest to.
inline MONITORINFO MonitorOf(HWND window) {
    MONITORINFO info{sizeof info};
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info);
    return info;
}

// Where a window of that size starting at `at` lies within [low, high): moved
// back just enough to end at high, but never to start before low.
inline int KeptWithin(int at, int size, int low, int high) {
    if (at + size > high) {
        at = high - size;
    }
    return at < low ? low : at;
}

inline RECT ClientRectOf(HWND window) {
    RECT rect{};
    GetClientRect(window, &rect);
    return rect;
}

}  // namespace korvane::ui::detail
