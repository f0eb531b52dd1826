#include "ui/controls/reactive_label.h"

#include <windowsx.h>
#include <oleacc.h>

#include <utility>

namespace korvane::ui {
namespace {

int MeanChannel(int a, int b) {
    const int sum = a + b;
    const int half = sum / 2;
    // An odd sum lies halfway between two whole numbers: take the even one.
    return sum % 2 == 0 || half % 2 == 0 ? half : half + 1;
}

int StepChannel(int from, int to) {
    if (from < to) {
        return from + TReactiveLabel::kPulseStep < to ? from + TReactiveLabel::kPulseStep : to;
    }
    return from - TReactiveLabel::kPulseStep > to ? from - TReactiveLabel::kPulseStep : to;
}

UINT ButtonFlag(UINT message) {
    switch (message) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_LBUTTONUP:
            return MK_LBUTTON;
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
        case WM_RBUTTONUP:
            return MK_RBUTTON;
        default:
            return MK_MBUTTON;
    }
}

}  // namespace

COLORREF TReactiveLabel::Mean(COLORREF a, COLORREF b) {
    return RGB(MeanChannel(GetRValue(a), GetRValue(b)), MeanChannel(GetGValue(a), GetGValue(b)),
               MeanChannel(GetBValue(a), GetBValue(b)));
}

COLORREF TReactiveLabel::StepTowards(COLORREF from, COLORREF to) {
    return RGB(StepChannel(GetRValue(from), GetRValue(to)),
               StepChannel(GetGValue(from), GetGValue(to)),
               StepChannel(GetBValue(from), GetBValue(to)));
}

TReactiveLabel::TReactiveLabel(TWinControl& parent, const LabelParams& params)
    : TLabel(parent, params),
      hover_(Mean(FontColor(), RGB(255, 255, 255))),
      down_(Mean(FontColor(), RGB(0, 0, 0))),
      current_(FontColor()) {}

void TReactiveLabel::SetExpanded(bool expanded) {
    if (expanded_ != expanded) {
        expanded_ = expanded;
        NotifyAccessible(EVENT_OBJECT_STATECHANGE);
    }
}

long TReactiveLabel::AccessibleRole() const {
    return ROLE_SYSTEM_PUSHBUTTON;
}

long TReactiveLabel::AccessibleState() const {
    long state = TControl::AccessibleState();
    if (expanded_) {
        state |= *expanded_ ? STATE_SYSTEM_EXPANDED : STATE_SYSTEM_COLLAPSED;
    }
    return state;
}

TReactiveLabel::~TReactiveLabel() {
    StopTimer(kPulseTimer);
}

LRESULT TReactiveLabel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_MOUSEMOVE:
            if (!hovering_) {
                Enter();
            }
            return 0;
        case WM_MOUSELEAVE:
            if (heldButtons_ == 0) {
                Leave();
            }
            return 0;
        case WM_TIMER:
            if (wParam == kPulseTimer) {
                Pulse();
                return 0;
            }
            break;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            doubleClicked_ = !PressStartsClick(message, lParam);
            Press(MK_LBUTTON);
            return 0;
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONDBLCLK:
            Press(ButtonFlag(message));
            return 0;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
            Release(ButtonFlag(message), lParam);
            return 0;
        case WM_CAPTURECHANGED:
            if (heldButtons_ != 0) {  // taken away by another window
                heldButtons_ = 0;
                // Pulsing on from where the pointer is, without another move.
                if (PointerIsOver()) {
                    Enter();
                    SetColor(FontColor());
                } else {
                    Leave();
                }
            }
            return 0;
        default:
            break;
    }
    return TLabel::WindowProc(message, wParam, lParam);
}

void TReactiveLabel::Enter() {
    hovering_ = true;
    towardsHover_ = true;
    // Asked again after a release of capture, which may end the tracking.
    TrackMouseLeave();
    StartTimer(kPulseTimer, kPulseInterval);
}

void TReactiveLabel::Leave() {
    hovering_ = false;
    StopTimer(kPulseTimer);
    SetColor(FontColor());
}

void TReactiveLabel::Pulse() {
    if (!hovering_ || heldButtons_ != 0) {
        return;  // paused while a button is held
    }
    // The leave notice may come late (the pointer left the window straight
    // from the label): the pulse stops on the first tick it is away.
    if (!PointerIsOver()) {
        Leave();
        return;
    }
    const COLORREF target = towardsHover_ ? hover_ : FontColor();
    const COLORREF next = StepTowards(current_, target);
    if (next == target) {
        towardsHover_ = !towardsHover_;
    }
    SetColor(next);
}

void TReactiveLabel::Press(UINT button) {
    if (heldButtons_ == 0) {
        CaptureMouse();
    }
    heldButtons_ |= button;
    SetColor(down_);
}

void TReactiveLabel::Release(UINT button, LPARAM position) {
    if (!(heldButtons_ & button)) {
        return;
    }
    heldButtons_ &= ~button;
    if (heldButtons_ != 0) {
        return;  // another button is still held
    }
    ReleaseMouse();
    const RECT client = ClientRect();
    const POINT point{GET_X_LPARAM(position), GET_Y_LPARAM(position)};
    const bool over = PtInRect(&client, point) != FALSE;
    if (over) {
        // Still hovering: the pulse goes on from the hover colour back
        // towards the normal one.
        Enter();
        towardsHover_ = false;
        SetColor(hover_);
    } else {
        Leave();
    }
    if (over && button == MK_LBUTTON && !std::exchange(doubleClicked_, false)) {
        RaiseClick();  // last: the handler may close the window
    }
}

void TReactiveLabel::SetColor(COLORREF color) {
    if (color != current_) {
        current_ = color;
        Invalidate();
    }
}

}  // namespace korvane::ui
