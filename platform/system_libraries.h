#pragma once

#include <windows.h>
#include <uxtheme.h>

namespace korvane {

// Restricts where this process loads DLLs from, and where their own imports
// come from, to System32: never the program's folder, which is often Downloads
// with whatever else was downloaded there. Called first thing at start, before
// anything loads a DLL. False where the system cannot restrict it (Windows 7
// without KB2533623).
bool LoadDllsFromSystemFolderOnly();

// Loads a system library from System32 alone (where the system knows no search
// flags, as it would find an import); null when it is missing. It stays loaded
// for the life of the process, as an import would.
HMODULE LoadSystemLibrary(const wchar_t* name);

// A function of a loaded library, or null where it has none.
template <typename Function>
Function FindFunction(HMODULE module, const char* name) {
    if (!module) {
        return nullptr;
    }
    // Through void* so no compiler takes the cast for a mismatched call.
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// The system libraries the windows need beyond those the program imports
// (which are all KnownDLLs): comctl32, in the version the manifest asks for,
// and uxtheme. They are loaded from System32 as the program starts, and stay
// loaded for the life of the process, as imports would.

// Registers the common controls' window classes (ICC_...); false when that failed.
bool RegisterCommonControls(DWORD classes);

// The visual-style functions the controls draw with. Where uxtheme or a
// function is missing, the program looks as with the classic look: no theme
// is open, and nothing is drawn with one.
namespace uxtheme {

bool IsAppThemed();
// The parts' sizes are those for dpi where the system can open a theme for a
// DPI (Windows 10 1703 and later); elsewhere the window's own.
HTHEME OpenThemeData(HWND window, const wchar_t* classList, int dpi);
void CloseThemeData(HTHEME theme);
HRESULT DrawThemeBackground(HTHEME theme, HDC dc, int part, int state, const RECT* rect,
                            const RECT* clip);
HRESULT GetThemeBackgroundContentRect(HTHEME theme, HDC dc, int part, int state, const RECT* bounds,
                                      RECT* content);

}  // namespace uxtheme

}  // namespace korvane
