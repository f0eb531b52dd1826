// The yardstick for start-up time: the least a Win32 program does to show one
// empty window and wait for input. Built a second time as the system
// yardstick (KORVANE_SYSTEM_YARDSTICK): the same window, after what Korvane
// asks of the system before its own work: its manifest (themed common
// controls), InitCommonControlsEx, and the shell and COM libraries loaded and
// COM started. Against the first the ratio tells the system's share of
// Korvane's start; against the second, Korvane's own. A third build
// (KORVANE_CONTROLS_YARDSTICK) has the manifest and InitCommonControlsEx only:
// what Korvane itself loads before its first window, now that it loads the
// shell and COM only when it first needs them.
#include <windows.h>

#if defined(KORVANE_SYSTEM_YARDSTICK) || defined(KORVANE_CONTROLS_YARDSTICK)
#include <commctrl.h>
#endif
#ifdef KORVANE_SYSTEM_YARDSTICK
#include <ole2.h>
#include <shlobj.h>
#endif

namespace {

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
#if defined(KORVANE_SYSTEM_YARDSTICK) || defined(KORVANE_CONTROLS_YARDSTICK)
    // As TApplication::Initialize does.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
#endif
#ifdef KORVANE_SYSTEM_YARDSTICK
    const bool oleStarted = SUCCEEDED(OleInitialize(nullptr));
    LPMALLOC shellAllocator = nullptr;
    if (SUCCEEDED(SHGetMalloc(&shellAllocator))) {
        shellAllocator->Release();
    }
#endif
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszClassName = L"EmptyWindow";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowW(L"EmptyWindow", L"Empty window", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, 270, 200, nullptr, nullptr, instance, nullptr);
    ShowWindow(window, show);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
#ifdef KORVANE_SYSTEM_YARDSTICK
    if (oleStarted) {
        OleUninitialize();
    }
#endif
    return 0;
}
