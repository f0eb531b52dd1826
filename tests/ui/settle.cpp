#include "settle.h"

#include "ui_test_support.h"

namespace korvane::ui::testing {

namespace {

constexpr wchar_t kMarkerClass[] = L"SettleMarker";
constexpr UINT kMarker = WM_APP;
// What may still be waiting for the thread; timers and paints are left out,
// since a running timer is never done.
constexpr UINT kWaiting =
    QS_KEY | QS_MOUSEMOVE | QS_MOUSEBUTTON | QS_POSTMESSAGE | QS_SENDMESSAGE | QS_HOTKEY;

// A message-only window that notes the last marker it was posted. Messages
// posted to one thread come out in the order they were posted, whichever
// window they are for: once a marker is here, all posted before it were taken.
class MarkerWindow {
  public:
    MarkerWindow() {
        WNDCLASSEXW windowClass{sizeof windowClass};
        if (!GetClassInfoExW(GetModuleHandleW(nullptr), kMarkerClass, &windowClass)) {
            windowClass = {sizeof windowClass};
            windowClass.lpfnWndProc = Proc;
            windowClass.hInstance = GetModuleHandleW(nullptr);
            windowClass.lpszClassName = kMarkerClass;
            RegisterClassExW(&windowClass);
        }
        window_ = CreateWindowExW(0, kMarkerClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
        SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&arrived_));
    }
    ~MarkerWindow() { DestroyWindow(window_); }
    MarkerWindow(const MarkerWindow&) = delete;
    MarkerWindow& operator=(const MarkerWindow&) = delete;

    bool Post(WPARAM marker) const {
        return window_ && PostMessageW(window_, kMarker, marker, 0) != FALSE;
    }
    WPARAM Arrived() const { return arrived_; }

  private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == kMarker) {
            if (auto* arrived =
                    reinterpret_cast<WPARAM*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
                *arrived = wParam;
            }
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    HWND window_ = nullptr;
    WPARAM arrived_ = 0;
};

thread_local InputTaken* innermost = nullptr;

bool IsKey(UINT message) {
    return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN ||
           message == WM_SYSKEYUP;
}

bool IsButton(UINT message) {
    return (message >= WM_LBUTTONDOWN && message <= WM_MBUTTONDBLCLK) ||
           (message >= WM_NCLBUTTONDOWN && message <= WM_NCMBUTTONDBLCLK);
}

}  // namespace

bool Settled(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const MarkerWindow marker;
    int quietRounds = 0;
    for (WPARAM round = 1; quietRounds < 2; ++round) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left <= 0ms || !marker.Post(round) ||
            !PumpUntil([&] { return marker.Arrived() == round; }, left)) {
            return false;
        }
        quietRounds = HIWORD(GetQueueStatus(kWaiting)) == 0 ? quietRounds + 1 : 0;
    }
    return true;
}

namespace {

BOOL CALLBACK NoteUnpaintedChild(HWND child, LPARAM unpainted) {
    if (IsWindowVisible(child) && GetUpdateRect(child, nullptr, FALSE)) {
        *reinterpret_cast<bool*>(unpainted) = true;
        return FALSE;
    }
    return TRUE;
}

bool PaintedWhole(HWND window) {
    bool unpainted = !IsWindowVisible(window) || GetUpdateRect(window, nullptr, FALSE);
    if (!unpainted) {
        EnumChildWindows(window, NoteUnpaintedChild, reinterpret_cast<LPARAM>(&unpainted));
    }
    return !unpainted;
}

}  // namespace

bool ShownAndSettled(HWND window, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    if (!PumpUntil([window] { return PaintedWhole(window); }, limit)) {
        return false;
    }
    return Settled(std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now()));
}

// One hook for the thread, however many counters are nested: it counts for each.
InputTaken::InputTaken() : outer_(innermost) {
    if (!outer_) {
        hook_ = SetWindowsHookExW(WH_GETMESSAGE, Taken, nullptr, GetCurrentThreadId());
    }
    innermost = this;
}

InputTaken::~InputTaken() {
    if (hook_) {
        UnhookWindowsHookEx(hook_);
    }
    innermost = outer_;
}

LRESULT CALLBACK InputTaken::Taken(int code, WPARAM removal, LPARAM message) {
    if (code == HC_ACTION && removal == PM_REMOVE) {
        const UINT taken = reinterpret_cast<const MSG*>(message)->message;
        for (InputTaken* counter = innermost; counter; counter = counter->outer_) {
            counter->keys_ += IsKey(taken) ? 1 : 0;
            counter->buttons_ += IsButton(taken) ? 1 : 0;
        }
    }
    return CallNextHookEx(nullptr, code, removal, message);
}

bool InputTaken::SettledAfter(int keys, int buttons, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    if (!PumpUntil([&] { return keys_ >= keys && buttons_ >= buttons; }, limit)) {
        return false;
    }
    return Settled(std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now()));
}

}  // namespace korvane::ui::testing
