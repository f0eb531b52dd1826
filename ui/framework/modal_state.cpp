#include "ui/framework/modal_state.h"

#include "ui/framework/application.h"
#include "ui/framework/form.h"

namespace korvane::ui {
namespace {

struct Disabling {
    HWND except;
    std::vector<HWND>* disabled;
};

BOOL CALLBACK DisableWindow(HWND window, LPARAM context) {
    const auto* disabling = reinterpret_cast<const Disabling*>(context);
    if (window != disabling->except && IsWindowVisible(window) && IsWindowEnabled(window)) {
        EnableWindow(window, FALSE);
        disabling->disabled->push_back(window);
    }
    return TRUE;
}

bool Usable(HWND window) {
    return window && IsWindow(window) && IsWindowVisible(window) && IsWindowEnabled(window);
}

}  // namespace

ModalState::ModalState(HWND boxOwner)
    : active_(GetActiveWindow() ? GetActiveWindow() : boxOwner), focus_(GetFocus()) {
    // The thread's windows: the forms, and a shell dialog one of them shows.
    Disabling disabling{boxOwner, &disabled_};
    EnumThreadWindows(GetCurrentThreadId(), DisableWindow, reinterpret_cast<LPARAM>(&disabling));
}

void ModalState::Release() noexcept {
    if (released_) {
        return;
    }
    released_ = true;
    for (HWND window : disabled_) {
        if (IsWindow(window)) {
            EnableWindow(window, TRUE);
        }
    }
    if (!Usable(active_)) {
        // Gone meanwhile (closed by a message): the main form takes over, as
        // when a form is hidden.
        TForm* main = Application ? Application->MainForm() : nullptr;
        if (!main || !Usable(main->Handle()) || IsIconic(main->Handle())) {
            return;
        }
        active_ = main->Handle();
        focus_ = nullptr;
    }
    // SetActiveWindow is not enough: the system may have left the program
    // without the foreground (it skips disabled windows). A window of
    // another program in front is where the user went meanwhile: it stays.
    HWND foreground = GetForegroundWindow();
    const bool ours =
        !foreground || GetWindowThreadProcessId(foreground, nullptr) == GetCurrentThreadId();
    if (!ours) {
        return;
    }
    if (foreground != active_) {
        SetForegroundWindow(active_);
    }
    // Only a form of the program keeps a TForm behind its window.
    if (Application && Application->IsForm(active_)) {
        TForm::FromHandle(active_)->RestoreFocus(focus_);
    }
    if (Application) {
        Application->HoldActivation();
    }
}

}  // namespace korvane::ui
