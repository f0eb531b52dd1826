#include "ui/framework/graphic_controls.h"

#include <windowsx.h>

#include <algorithm>
#include <iterator>
#include <utility>

#include "ui/framework/accessibility.h"
#include "ui/framework/control.h"

namespace korvane::ui {
namespace {

bool IsPointerMessage(UINT message) {
    return message >= WM_MOUSEFIRST && message <= WM_MOUSELAST && message != WM_MOUSEWHEEL &&
           message != WM_MOUSEHWHEEL;
}

bool IsDoubleClick(UINT message) {
    return message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDBLCLK ||
           message == WM_MBUTTONDBLCLK;
}

bool IsPress(UINT message) {
    return message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN ||
           IsDoubleClick(message);
}

// A double-click's second press as a plain press.
UINT AsPress(UINT message) {
    switch (message) {
        case WM_LBUTTONDBLCLK:
            return WM_LBUTTONDOWN;
        case WM_RBUTTONDBLCLK:
            return WM_RBUTTONDOWN;
        case WM_MBUTTONDBLCLK:
            return WM_MBUTTONDOWN;
        default:
            return message;
    }
}

POINT PointOf(LPARAM lParam) {
    return {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
}

}  // namespace

HWND GraphicControls::Window() const noexcept {
    return host_.Handle();
}

void GraphicControls::Add(TControl* control) {
    controls_.push_back(control);
}

void GraphicControls::Remove(TControl* control) noexcept {
    std::erase(controls_, control);
    for (const Timer& timer : timers_) {
        if (timer.control == control) {
            KillTimer(Window(), timer.windowId);
        }
    }
    std::erase_if(timers_, [control](const Timer& timer) { return timer.control == control; });
    if (hovered_ == control) {
        hovered_ = nullptr;
    }
    if (lastPressed_ == control) {
        lastPressed_ = nullptr;
    }
    if (focused_ == control) {
        focused_ = nullptr;
    }
    if (captured_ == control) {
        captured_ = nullptr;
        if (GetCapture() == Window()) {
            ReleaseCapture();
        }
    }
}

void GraphicControls::Paint(HDC dc, const RECT& area) const {
    for (TControl* control : controls_) {
        const RECT bounds = control->BoundsRect();
        RECT meets{};
        if (!control->Visible() || !IntersectRect(&meets, &bounds, &area)) {
            continue;
        }
        const int saved = SaveDC(dc);
        IntersectClipRect(dc, bounds.left, bounds.top, bounds.right, bounds.bottom);
        POINT origin{};
        GetViewportOrgEx(dc, &origin);
        SetViewportOrgEx(dc, origin.x + bounds.left, origin.y + bounds.top, nullptr);
        control->PaintTo(dc);
        RestoreDC(dc, saved);
    }
}

TControl* GraphicControls::At(POINT point) const {
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        TControl* control = *it;
        const RECT bounds = control->BoundsRect();
        if (control->TakesPointer() && control->Visible() && control->Enabled() &&
            PtInRect(&bounds, point)) {
            return control;
        }
    }
    return nullptr;
}

LRESULT GraphicControls::SendPointer(TControl* control, UINT message, WPARAM wParam,
                                     LPARAM lParam) const {
    const RECT bounds = control->BoundsRect();
    const POINT at = PointOf(lParam);
    return control->Perform(
        message, wParam,
        MAKELPARAM(static_cast<short>(at.x - bounds.left), static_cast<short>(at.y - bounds.top)));
}

void GraphicControls::TrackLeave() {
    if (!trackingLeave_) {
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, Window(), 0};
        trackingLeave_ = TrackMouseEvent(&track) != FALSE;
    }
}

void GraphicControls::Hover(TControl* control) {
    if (control != hovered_) {
        if (TControl* left = std::exchange(hovered_, control)) {
            left->Perform(WM_MOUSELEAVE, 0, 0);
        }
    }
    if (control) {
        TrackLeave();
    }
}

TControl* GraphicControls::UnderPointer() const {
    POINT at{};
    GetCursorPos(&at);
    if (WindowFromPoint(at) != Window()) {
        return nullptr;
    }
    ScreenToClient(Window(), &at);
    return At(at);
}

void GraphicControls::Repaint(const TControl* control) const {
    const RECT bounds = control->BoundsRect();
    InvalidateRect(Window(), &bounds, FALSE);
}

TControl* GraphicControls::Focused() const noexcept {
    return focused_ && GetFocus() == Window() ? focused_ : nullptr;
}

void GraphicControls::Focus(TControl* control) {
    TControl* before = Focused();
    focused_ = control;
    if (GetFocus() != Window()) {
        SetFocus(Window());  // WM_SETFOCUS tells the control
        return;
    }
    if (before != control) {
        if (before) {
            Repaint(before);
        }
        if (control) {
            Repaint(control);
            NotifyAccessibleEvent(*control, EVENT_OBJECT_FOCUS);
        }
    }
}

std::optional<LRESULT> GraphicControls::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (controls_.empty()) {
        return std::nullopt;
    }
    if (focused_) {
        switch (message) {
            case WM_SETFOCUS:
                // After the system's own event for the window: the control is
                // what has the focus.
                Repaint(focused_);
                NotifyAccessibleEvent(*focused_, EVENT_OBJECT_FOCUS);
                return std::nullopt;
            case WM_KILLFOCUS: {
                Repaint(focused_);
                // Gone to one of the window's controls: none of these keeps it.
                // Gone elsewhere (another window active), it comes back here.
                HWND to = reinterpret_cast<HWND>(wParam);
                if (to && IsChild(Window(), to)) {
                    focused_ = nullptr;
                }
                return std::nullopt;
            }
            case WM_UPDATEUISTATE:
                Repaint(focused_);  // its focus rectangle shows or goes
                return std::nullopt;
            case WM_GETDLGCODE:
            case WM_KEYDOWN:
            case WM_KEYUP:
            case WM_CHAR:
                if (TControl* focused = Focused()) {
                    return focused->Perform(message, wParam, lParam);
                }
                return std::nullopt;
            default:
                break;
        }
    }
    if (IsPointerMessage(message)) {
        TControl* under = At(PointOf(lParam));
        if (!captured_) {
            Hover(under);
        }
        TControl* target = captured_ ? captured_ : under;
        if (IsPress(message)) {
            // The system tells double-clicks within the window; one whose
            // first press was another control's is a plain press here.
            if (IsDoubleClick(message) && target != lastPressed_) {
                message = AsPress(message);
            }
            lastPressed_ = target;
        }
        if (!target) {
            return std::nullopt;
        }
        return SendPointer(target, message, wParam, lParam);
    }
    switch (message) {
        case WM_MOUSELEAVE:
            // A late notice: the pointer may be back over a control already,
            // which then stays hovered, the tracking armed again.
            trackingLeave_ = false;
            if (!captured_) {
                Hover(UnderPointer());
            }
            return std::nullopt;
        case WM_CAPTURECHANGED:
            if (TControl* released = std::exchange(captured_, nullptr)) {
                released->Perform(WM_CAPTURECHANGED, wParam, lParam);
                // Where the pointer is now decides what it hovers; the
                // capture may have ended the leave tracking.
                trackingLeave_ = false;
                Hover(UnderPointer());
            }
            return std::nullopt;
        case WM_SETCURSOR: {
            if (reinterpret_cast<HWND>(wParam) != Window() || LOWORD(lParam) != HTCLIENT) {
                return std::nullopt;
            }
            POINT at{};
            GetCursorPos(&at);
            ScreenToClient(Window(), &at);
            TControl* target = captured_ ? captured_ : At(at);
            if (target && target->Perform(WM_SETCURSOR, wParam, lParam)) {
                return TRUE;
            }
            return std::nullopt;
        }
        case WM_TIMER: {
            const auto timer =
                std::find_if(timers_.begin(), timers_.end(),
                             [wParam](const Timer& t) { return t.windowId == wParam; });
            if (timer == timers_.end()) {
                return std::nullopt;
            }
            timer->control->Perform(WM_TIMER, timer->id, 0);
            return 0;
        }
        default:
            return std::nullopt;
    }
}

void GraphicControls::Capture(TControl* control) {
    captured_ = control;
    if (GetCapture() != Window()) {
        SetCapture(Window());
    }
}

void GraphicControls::Release(const TControl* control) {
    if (captured_ == control && GetCapture() == Window()) {
        ReleaseCapture();  // WM_CAPTURECHANGED tells the control
    }
}

bool GraphicControls::HasCapture(const TControl* control) const noexcept {
    return captured_ == control && GetCapture() == Window();
}

void GraphicControls::StartTimer(TControl* control, UINT_PTR id, UINT milliseconds) {
    auto timer = std::find_if(timers_.begin(), timers_.end(),
                              [&](const Timer& t) { return t.control == control && t.id == id; });
    if (timer == timers_.end()) {
        timers_.push_back({control, id, nextTimerId_++});
        timer = std::prev(timers_.end());
    }
    SetTimer(Window(), timer->windowId, milliseconds, nullptr);
}

bool GraphicControls::TimerRunning(const TControl* control, UINT_PTR id) const {
    return std::any_of(timers_.begin(), timers_.end(),
                       [&](const Timer& t) { return t.control == control && t.id == id; });
}

void GraphicControls::StopTimer(const TControl* control, UINT_PTR id) {
    const auto timer = std::find_if(timers_.begin(), timers_.end(), [&](const Timer& t) {
        return t.control == control && t.id == id;
    });
    if (timer != timers_.end()) {
        KillTimer(Window(), timer->windowId);
        timers_.erase(timer);
    }
}

}  // namespace korvane::ui
