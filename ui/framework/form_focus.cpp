#include "ui/framework/form.h"

#include <algorithm>
#include <climits>
#include <iterator>

// Where the keyboard focus goes among the form's controls.
namespace korvane::ui {

namespace {

// A control's place in the tab order: those of the windowed panels and the
// graphic ones it lies on, outermost first, then its own.
std::vector<int> FullTabPath(const TControl& control, HWND form) {
    std::vector<int> path;
    if (HWND parent = control.ParentWindow(); parent && parent != form) {
        if (const TControl* panel = TControl::FromHandle(parent)) {
            path = FullTabPath(*panel, form);
        }
    }
    const std::vector<int> own = control.TabPath();
    path.insert(path.end(), own.begin(), own.end());
    return path;
}

bool CanTakeFocus(const TControl& control) {
    if (control.IsGraphic()) {
        return control.TakesFocus() && control.Enabled() && control.InView();
    }
    HWND window = control.WindowIfMade();
    return window && control.TabOrder() >= 0 && IsWindowVisible(window) &&
           IsWindowEnabled(window) && (GetWindowLongPtrW(window, GWL_STYLE) & WS_TABSTOP);
}

}  // namespace

std::vector<TControl*> TForm::TabStops() const {
    std::vector<std::pair<std::vector<int>, TControl*>> ordered;
    for (TControl* control : controls_) {
        if (CanTakeFocus(*control)) {
            ordered.emplace_back(FullTabPath(*control, Handle()), control);
        }
    }
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<TControl*> stops;
    for (const auto& entry : ordered) {
        stops.push_back(entry.second);
    }
    return stops;
}

bool TForm::HandleTabKey(const MSG& message) {
    if (message.message != WM_KEYDOWN || message.wParam != VK_TAB || GetKeyState(VK_CONTROL) < 0 ||
        GetKeyState(VK_MENU) < 0) {
        return false;
    }
    // Only a form with graphic controls in its tab order: the dialog keys
    // know the windowed ones alone.
    if (std::none_of(controls_.begin(), controls_.end(),
                     [](const TControl* c) { return c->IsGraphic() && c->TakesFocus(); })) {
        return false;
    }
    HWND focus = GetFocus();
    if (focus && focus != Handle() &&
        (SendMessageW(focus, WM_GETDLGCODE, message.wParam, reinterpret_cast<LPARAM>(&message)) &
         (DLGC_WANTTAB | DLGC_WANTMESSAGE))) {
        return false;  // a control that types Tab itself
    }
    const std::vector<TControl*> stops = TabStops();
    if (stops.empty()) {
        return false;
    }
    TControl* current = graphics_.Focused();
    for (HWND window = focus; !current && window && window != Handle();
         window = GetParent(window)) {
        current = TControl::FromHandle(window);
    }
    const bool back = GetKeyState(VK_SHIFT) < 0;
    const auto at = std::find(stops.begin(), stops.end(), current);
    TControl* next = nullptr;
    if (at == stops.end()) {
        next = back ? stops.back() : stops.front();
    } else if (back) {
        next = at == stops.begin() ? stops.back() : *std::prev(at);
    } else {
        next = std::next(at) == stops.end() ? stops.front() : *std::next(at);
    }
    // The keyboard is in use: focus rectangles show from now on, as the
    // dialog keys make them show.
    SendMessageW(Handle(), WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
    if (!next->IsGraphic()) {
        HWND window = next->Handle();
        // As the dialog keys do: a text box reached afresh has its text selected.
        if (SendMessageW(window, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) {
            SendMessageW(window, EM_SETSEL, 0, -1);
        }
    }
    next->SetFocus();
    return true;
}

void TForm::RestoreFocus(HWND control) {
    // A minimised form shows no control to type into: it gets the focus back
    // when it is restored.
    if (IsIconic(Handle())) {
        if (control && IsChild(Handle(), control)) {
            lastFocus_ = control;
        }
        return;
    }
    // The form's own window: one of its graphic controls had the focus.
    if (control == Handle() && control) {
        if (TControl* graphic = graphics_.LastFocused(); graphic && CanTakeFocus(*graphic)) {
            ::SetFocus(Handle());
            return;
        }
    }
    HWND target = control;
    if (!target || !IsWindow(target) || !IsChild(Handle(), target) || !IsWindowEnabled(target) ||
        !IsWindowVisible(target)) {
        target = FirstTabStop();
        // As a dialog does: a text box reached afresh has its text selected.
        if (target && (SendMessageW(target, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)) {
            SendMessageW(target, EM_SETSEL, 0, -1);
        }
    }
    ::SetFocus(target ? target : Handle());
}

HWND TForm::FirstTabStop() const {
    // Depth first through the children, in tab order, into panels.
    std::vector<HWND> pending{GetWindow(Handle(), GW_CHILD)};
    while (!pending.empty()) {
        HWND child = pending.back();
        pending.pop_back();
        if (!child) {
            continue;
        }
        pending.push_back(GetWindow(child, GW_HWNDNEXT));
        if (!IsWindowVisible(child) || !IsWindowEnabled(child)) {
            continue;
        }
        const LONG_PTR style = GetWindowLongPtrW(child, GWL_STYLE);
        if (style & WS_TABSTOP) {
            return child;
        }
        if (GetWindowLongPtrW(child, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) {
            pending.push_back(GetWindow(child, GW_CHILD));
        }
    }
    return nullptr;
}

void TForm::ApplyTabOrder() {
    // The dialog keys walk siblings in Z order: put each parent's children in
    // tab order, those outside it after. A graphic panel's controls are the
    // form's own, at the panel's place in the order.
    std::vector<std::pair<std::vector<int>, TControl*>> ordered;
    for (TControl* control : controls_) {
        if (control->WindowIfMade()) {
            std::vector<int> path = control->TabPath();
            std::replace(path.begin(), path.end(), -1, INT_MAX);
            ordered.emplace_back(std::move(path), control);
        }
    }
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::pair<HWND, HWND>> lastOfParent;  // parent, last child placed
    for (const auto& [path, control] : ordered) {
        HWND window = control->WindowIfMade();
        HWND parent = GetParent(window);
        auto last = std::find_if(lastOfParent.begin(), lastOfParent.end(),
                                 [parent](const auto& entry) { return entry.first == parent; });
        HWND after = last == lastOfParent.end() ? HWND_TOP : last->second;
        // Windows made in tab order are in place already; a move in Z order
        // asks far more of the system (under Wine, of its server) than a look.
        const HWND above = GetWindow(window, GW_HWNDPREV);
        if (above != (after == HWND_TOP ? nullptr : after)) {
            SetWindowPos(window, after, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
        }
        if (last == lastOfParent.end()) {
            lastOfParent.emplace_back(parent, window);
        } else {
            last->second = window;
        }
    }
}

}  // namespace korvane::ui
