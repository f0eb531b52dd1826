#include "platform/system_libraries.h"

#include <commctrl.h>

namespace korvane {
namespace {

template <typename Function>
Function Find(HMODULE module, const char* name) {
    return FindFunction<Function>(module, name);
}

// The libraries the windows are drawn with, loaded together.
struct WindowLibraries {
    using OpenThemeDataForDpiFunction = HTHEME(WINAPI*)(HWND, const wchar_t*, UINT);

    // Some systems' uxtheme (Wine's) loads msimg32 by its name when it first
    // draws, in a way the restriction of the search does not reach; finding
    // it loaded already, from System32, it takes that one.
    HMODULE imaging = LoadSystemLibrary(L"msimg32.dll");
    HMODULE commonControls = LoadSystemLibrary(L"comctl32.dll");
    HMODULE visualStyles = LoadSystemLibrary(L"uxtheme.dll");

    decltype(&::InitCommonControlsEx) initCommonControlsEx =
        Find<decltype(initCommonControlsEx)>(commonControls, "InitCommonControlsEx");
    decltype(&::IsAppThemed) isAppThemed = Find<decltype(isAppThemed)>(visualStyles, "IsAppThemed");
    decltype(&::OpenThemeData) openThemeData =
        Find<decltype(openThemeData)>(visualStyles, "OpenThemeData");
    OpenThemeDataForDpiFunction openThemeDataForDpi =
        Find<decltype(openThemeDataForDpi)>(visualStyles, "OpenThemeDataForDpi");
    decltype(&::CloseThemeData) closeThemeData =
        Find<decltype(closeThemeData)>(visualStyles, "CloseThemeData");
    decltype(&::DrawThemeBackground) drawThemeBackground =
        Find<decltype(drawThemeBackground)>(visualStyles, "DrawThemeBackground");
    decltype(&::GetThemeBackgroundContentRect) getThemeBackgroundContentRect =
        Find<decltype(getThemeBackgroundContentRect)>(visualStyles,
                                                      "GetThemeBackgroundContentRect");
};

const WindowLibraries& Libraries() {
    static const WindowLibraries libraries;
    return libraries;
}

// Before main, before the program starts a thread or makes a window of its
// own: the search restricted, then the libraries loaded (loaded later, while
// another thread is busy with windows, they can deadlock under Wine). The
// process may have other threads by then (on Windows 10 and later the loader
// starts worker threads of its own), but none of the program's.
[[maybe_unused]] const bool loadedAtStart = (LoadDllsFromSystemFolderOnly(), Libraries(), true);

}  // namespace

// Loaded for the life of the process, as an import is: windows of comctl32's
// classes may outlive any owner here, so nothing unloads it while they exist.
HMODULE LoadSystemLibrary(const wchar_t* name) {
    // System32 alone; a library the manifest names (comctl32 6) comes from
    // the side-by-side store, its activation context applying here too.
    HMODULE module = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!module && GetLastError() == ERROR_INVALID_PARAMETER) {
        // A system that knows no search flags searches as it would for an import.
        module = LoadLibraryW(name);
    }
    return module;
}

bool LoadDllsFromSystemFolderOnly() {
    using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);
    const auto restrictTo =
        reinterpret_cast<SetDefaultDllDirectoriesFunction>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
    return restrictTo && restrictTo(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

bool RegisterCommonControls(DWORD classes) {
    const INITCOMMONCONTROLSEX controls{sizeof controls, classes};
    return Libraries().initCommonControlsEx && Libraries().initCommonControlsEx(&controls);
}

namespace uxtheme {

bool IsAppThemed() {
    return Libraries().isAppThemed && Libraries().isAppThemed();
}

HTHEME OpenThemeData(HWND window, const wchar_t* classList, int dpi) {
    const WindowLibraries& libraries = Libraries();
    if (libraries.openThemeDataForDpi) {
        return libraries.openThemeDataForDpi(window, classList, static_cast<UINT>(dpi));
    }
    return libraries.openThemeData ? libraries.openThemeData(window, classList) : nullptr;
}

void CloseThemeData(HTHEME theme) {
    if (Libraries().closeThemeData) {
        Libraries().closeThemeData(theme);
    }
}

HRESULT DrawThemeBackground(HTHEME theme, HDC dc, int part, int state, const RECT* rect,
                            const RECT* clip) {
    return Libraries().drawThemeBackground
               ? Libraries().drawThemeBackground(theme, dc, part, state, rect, clip)
               : E_NOTIMPL;
}

HRESULT GetThemeBackgroundContentRect(HTHEME theme, HDC dc, int part, int state, const RECT* bounds,
                                      RECT* content) {
    return Libraries().getThemeBackgroundContentRect
               ? Libraries().getThemeBackgroundContentRect(theme, dc, part, state, bounds, content)
               : E_NOTIMPL;
}

}  // namespace uxtheme

}  // namespace korvane
