#pragma once

#include <windows.h>

#include "platform/system_libraries.h"
#include "platform/unique_handle.h"

namespace korvane::ui {

struct ThemeTraits {
    using pointer = HTHEME;
    static pointer invalid() noexcept { return nullptr; }
    static void close(pointer theme) noexcept { uxtheme::CloseThemeData(theme); }
};
using unique_htheme = unique_handle<ThemeTraits>;

// The visual style's data for a class of parts ("BUTTON") at a DPI, or empty
// when the classic look is on (then the caller draws with DrawFrameControl).
inline unique_htheme OpenTheme(HWND window, const wchar_t* classList, int dpi) {
    return unique_htheme(uxtheme::IsAppThemed() ? uxtheme::OpenThemeData(window, classList, dpi)
                                                : nullptr);
}

}  // namespace korvane::ui
