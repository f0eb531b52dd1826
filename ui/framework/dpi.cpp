#include "ui/framework/dpi.h"

namespace korvane::ui {
namespace {

// A function of a system library, or null where this Windows has none.
template <typename Function>
Function SystemFunction(const wchar_t* library, const char* name) {
    HMODULE module = GetModuleHandleW(library);
    if (!module) {
        module = LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    }
    if (!module) {
        return nullptr;
    }
    // Through void* so no compiler takes the cast for a mismatched call.
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
using GetDpiForSystemFunction = UINT(WINAPI*)();
using GetDpiForMonitorFunction = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
using AdjustWindowRectExForDpiFunction = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
using GetSystemMetricsForDpiFunction = int(WINAPI*)(int, UINT);
using SystemParametersInfoForDpiFunction = BOOL(WINAPI*)(UINT, UINT, void*, UINT, UINT);
using GetThreadDpiAwarenessContextFunction = HANDLE(WINAPI*)();
using GetAwarenessFromDpiAwarenessContextFunction = int(WINAPI*)(HANDLE);

constexpr int kEffectiveDpi = 0;  // MDT_EFFECTIVE_DPI

// The DPI the system has given the window (GetDpiForWindow); 0 where it
// cannot say.
int DpiGivenToWindow(HWND window) {
    static const auto forWindow =
        SystemFunction<GetDpiForWindowFunction>(L"user32.dll", "GetDpiForWindow");
    return forWindow && window ? static_cast<int>(forWindow(window)) : 0;
}

}  // namespace

int ScreenDpi() {
    // Asked without a device context where the system can tell: the screen's
    // device context is one of the dearer things to get at start.
    static const auto forSystem =
        SystemFunction<GetDpiForSystemFunction>(L"user32.dll", "GetDpiForSystem");
    if (forSystem) {
        if (const UINT dpi = forSystem(); dpi > 0) {
            return static_cast<int>(dpi);
        }
    }
    window_dc screen(nullptr);
    const int dpi = GetDeviceCaps(screen.get(), LOGPIXELSY);
    return dpi > 0 ? dpi : 96;
}

int WindowDpi(HWND window) {
    // The monitor's own DPI first: the system updates a window's DPI only once
    // it has told the window, and a hidden window placed on another monitor may
    // not have been told yet.
    static const auto forMonitor =
        SystemFunction<GetDpiForMonitorFunction>(L"shcore.dll", "GetDpiForMonitor");
    if (forMonitor && window) {
        UINT x = 0;
        UINT y = 0;
        if (SUCCEEDED(forMonitor(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), kEffectiveDpi,
                                 &x, &y)) &&
            y > 0) {
            return static_cast<int>(y);
        }
    }
    if (const int dpi = DpiGivenToWindow(window); dpi > 0) {
        return dpi;
    }
    return ScreenDpi();
}

int NewWindowDpi(HWND window) {
    // Made on a monitor, a window aware of monitors has that monitor's DPI
    // from the start; asking the window spares loading shcore at start.
    if (const int dpi = DpiGivenToWindow(window); dpi > 0) {
        return dpi;
    }
    return WindowDpi(window);
}

void AdjustWindowRectForDpi(RECT& rect, DWORD style, DWORD exStyle, int dpi) {
    static const auto forDpi =
        SystemFunction<AdjustWindowRectExForDpiFunction>(L"user32.dll", "AdjustWindowRectExForDpi");
    if (!forDpi || !forDpi(&rect, style, FALSE, exStyle, static_cast<UINT>(dpi))) {
        AdjustWindowRectEx(&rect, style, FALSE, exStyle);
    }
}

int SystemMetricForDpi(int index, int dpi) {
    static const auto forDpi =
        SystemFunction<GetSystemMetricsForDpiFunction>(L"user32.dll", "GetSystemMetricsForDpi");
    return forDpi ? forDpi(index, static_cast<UINT>(dpi)) : GetSystemMetrics(index);
}

unique_hfont TipFontForDpi(int dpi) {
    static const auto forDpi = SystemFunction<SystemParametersInfoForDpiFunction>(
        L"user32.dll", "SystemParametersInfoForDpi");
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (forDpi &&
        forDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, static_cast<UINT>(dpi))) {
        return unique_hfont(CreateFontIndirectW(&metrics.lfStatusFont));
    }
    // Older systems give the font for the screen's DPI: scale it to dpi.
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        return {};
    }
    metrics.lfStatusFont.lfHeight = MulDiv(metrics.lfStatusFont.lfHeight, dpi, ScreenDpi());
    return unique_hfont(CreateFontIndirectW(&metrics.lfStatusFont));
}

int ThreadDpiAwareness() {
    static const auto context = SystemFunction<GetThreadDpiAwarenessContextFunction>(
        L"user32.dll", "GetThreadDpiAwarenessContext");
    static const auto awareness = SystemFunction<GetAwarenessFromDpiAwarenessContextFunction>(
        L"user32.dll", "GetAwarenessFromDpiAwarenessContext");
    return context && awareness ? awareness(context()) : -1;
}

}  // namespace korvane::ui
