#include "ui/controls/label.h"

#include <windowsx.h>
#include <oleacc.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace korvane::ui {
namespace {

// The last left press on one of the program's labels. The system tells a
// double-click only within one window; its second press may land on another
// label, of a window that the first click brought up under the pointer.
struct LabelPress {
    const TLabel* label = nullptr;
    DWORD time = 0;
    POINT at{};
};
LabelPress lastPress;

}  // namespace

TLabel::TLabel(TWinControl& parent, const LabelParams& params)
    : TControl(parent, params.control), label_(params) {
    // No window of its own: the form paints it and hands it the pointer. The
    // form tells a double-click apart (WM_LBUTTONDBLCLK) by the system's time
    // and distance rules; its second press is no click.
    CreateGraphicControl();
    FitToText();
}

TLabel::~TLabel() {
    if (lastPress.label == this) {
        lastPress = {};
    }
}

long TLabel::AccessibleRole() const {
    return label_.handCursor ? ROLE_SYSTEM_LINK : ROLE_SYSTEM_STATICTEXT;
}

long TLabel::AccessibleState() const {
    return TControl::AccessibleState() |
           (label_.handCursor ? STATE_SYSTEM_LINKED : STATE_SYSTEM_READONLY);
}

std::optional<std::wstring> TLabel::AccessibleValue() const {
    if (!label_.handCursor) {
        return std::nullopt;
    }
    return label_.linkAddress;
}

std::wstring TLabel::AccessibleDefaultAction() const {
    return label_.handCursor ? kActionJump : L"";
}

void TLabel::SetCaption(const std::wstring& caption) {
    TControl::SetCaption(caption);
    FitToText();
}

void TLabel::ChangeDpi() {
    TControl::ChangeDpi();
    FitToText();
}

void TLabel::FitToText() {
    if (!label_.autoSize && label_.alignment != TextAlignment::Left) {
        return;
    }
    window_dc screen(ParentWindow());
    selected_object font(screen.get(), Font());
    const std::wstring caption = Caption();
    RECT text{};
    DrawTextW(screen.get(), caption.c_str(), -1, &text, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    if (label_.autoSize) {
        SetDeviceSize(text.right, text.bottom);
        return;
    }
    // Fonts do not grow exactly in proportion with the DPI: a box that held
    // its text at 96 DPI may fall a few pixels short at another. It then grows
    // to the right, as far as its parent has room, rather than cut the text.
    const RECT own = ClientRect();
    if (text.right <= own.right) {
        return;
    }
    const RECT place = BoundsRect();
    const RECT room = ParentArea();
    const int width = std::min<int>(text.right, room.right - place.left);
    if (width > own.right) {
        SetDeviceSize(width, own.bottom);
    }
}

bool TLabel::PressStartsClick(UINT message, LPARAM position) {
    if (message == WM_LBUTTONDBLCLK) {
        lastPress = {};  // a third press is a click again
        return false;
    }
    const POINT at = ToScreen({GET_X_LPARAM(position), GET_Y_LPARAM(position)});
    const auto time = static_cast<DWORD>(GetMessageTime());
    const LabelPress previous = std::exchange(lastPress, {this, time, at});
    // The system's own rules of time and place; the first press on a label of
    // another window, which this one has come up over.
    const bool secondPress =
        previous.label && previous.label->ParentWindow() != ParentWindow() &&
        time - previous.time <= GetDoubleClickTime() &&
        std::abs(at.x - previous.at.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
        std::abs(at.y - previous.at.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    if (secondPress) {
        lastPress = {};
    }
    return !secondPress;
}

void TLabel::RaiseClick() {
    if (OnClick) {
        OnClick();
    }
}

LRESULT TLabel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SETCURSOR:
            if (label_.handCursor && LOWORD(lParam) == HTCLIENT) {
                SetCursor(LoadCursorW(nullptr, IDC_HAND));
                return TRUE;
            }
            break;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            pressed_ = PressStartsClick(message, lParam);
            CaptureMouse();
            return 0;
        case WM_LBUTTONUP: {
            const bool pressed = pressed_;
            pressed_ = false;
            ReleaseMouse();
            if (!pressed) {
                return 0;
            }
            const RECT client = ClientRect();
            const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            if (PtInRect(&client, point)) {
                RaiseClick();
            }
            return 0;
        }
        case WM_CAPTURECHANGED:
            pressed_ = false;
            return 0;
        case WM_GETDLGCODE: {
            // Enter is the focused link's, not the default button's.
            const auto* key = reinterpret_cast<const MSG*>(lParam);
            if (TakesFocus() && key && key->message == WM_KEYDOWN &&
                (key->wParam == VK_RETURN || key->wParam == VK_SPACE)) {
                return DLGC_WANTMESSAGE;
            }
            return 0;
        }
        case WM_KEYDOWN:
            // Once per press, not again as the key repeats.
            if (TakesFocus() && (wParam == VK_RETURN || wParam == VK_SPACE) &&
                !(lParam & (1 << 30))) {
                RaiseClick();
            }
            return 0;
        default:
            break;
    }
    return DefaultProc(message, wParam, lParam);
}

void TLabel::Paint(HDC dc, const RECT& client) {
    RECT area = client;
    FillSolid(dc, area, ContrastColor(label_.color, COLOR_BTNFACE));
    selected_object font(dc, Font());
    SetBkMode(dc, TRANSPARENT);
    COLORREF text = GetSysColor(COLOR_GRAYTEXT);
    if (Enabled()) {
        text = HighContrastOn() ? GetSysColor(HighContrastTextColor()) : TextColor();
    }
    SetTextColor(dc, text);
    const UINT align = label_.alignment == TextAlignment::Center  ? DT_CENTER
                       : label_.alignment == TextAlignment::Right ? DT_RIGHT
                                                                  : DT_LEFT;
    const std::wstring caption = Caption();
    DrawTextW(dc, caption.c_str(), -1, &area, align | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    if (ShowsFocus()) {
        SetTextColor(dc, RGB(0, 0, 0));  // the dotted rectangle inverts what it covers
        SetBkColor(dc, RGB(255, 255, 255));
        DrawFocusRect(dc, &client);
    }
}

}  // namespace korvane::ui
