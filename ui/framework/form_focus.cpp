#include "ui/framework/form.h"

#include <algorithm>
#include <climits>

// Where the keyboard focus goes among the form's controls.
namespace korvane::ui {

void TForm::RestoreFocus(HWND control) {
    // A minimised form shows no control to type into: it gets the focus back
    // when it is restored.
    if (IsIconic(Handle())) {
        if (control && IsChild(Handle(), control)) {
            lastFocus_ = control;
        }
        return;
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
        SetWindowPos(window, after, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
        if (last == lastOfParent.end()) {
            lastOfParent.emplace_back(parent, window);
        } else {
            last->second = window;
        }
    }
}

}  // namespace korvane::ui
