#include "ui/framework/form.h"

#include "ui/framework/application.h"
#include "ui/framework/form_internal.h"
#include "ui/framework/guard.h"

// Showing and hiding the form, minimising it, and which form is active.
namespace korvane::ui {

using detail::kCheckActivationAfterMinimize;

void TForm::Show() {
    if (Visible()) {
        if (IsIconic(Handle())) {
            lastFocus_ = nullptr;  // shown anew: from the first control again
            ShowWindow(Handle(), SW_RESTORE);
        }
        SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        SetForegroundWindow(Handle());
        return;
    }
    if (OnShow) {
        Guarded(OnShow);  // the form is shown even when its handler failed
    }
    if (!shownBefore_ && params_.position == FormPosition::ScreenCenter) {
        CenterOnScreen();
    }
    // Hidden while minimised (closed from its minimised caption), a form still
    // comes back restored, at the size and place the user left it.
    const bool minimized = IsIconic(Handle()) != FALSE;
    if (!minimized) {
        FitToShowingMonitor();
        KeepInWorkArea();  // whole on the screen the user works on
    }
    shownBefore_ = true;
    FitControlsToView();   // the windows of the controls in view are made now
    lastFocus_ = nullptr;  // each showing starts at the first control
    ShowWindow(Handle(), minimized ? SW_RESTORE : SW_SHOW);
    if (minimized) {
        FitToShowingMonitor();  // its place is known only now
    }
    TellDialogShown(true);
}

void TForm::TellDialogShown(bool shown) {
    // A dialog made without the system's dialog functions says itself that it
    // opened or closed, as the system does for its own.
    if (params_.accessibleAsDialog) {
        NotifyWinEvent(shown ? EVENT_SYSTEM_DIALOGSTART : EVENT_SYSTEM_DIALOGEND, Handle(),
                       OBJID_WINDOW, CHILDID_SELF);
    }
}

void TForm::Hide() {
    // Handed on before hiding, or the system may activate another program.
    TForm* main = GetActiveWindow() == Handle() ? MainFormToTakeOver() : nullptr;
    if (main) {
        SetActiveWindow(main->Handle());
    }
    if (ShowWindow(Handle(), SW_HIDE)) {
        TellDialogShown(false);
    }
    // The keyboard focus of the display follows too, or the system may still
    // hand the activation to nobody once the hidden window loses it.
    if (main) {
        SetForegroundWindow(main->Handle());
    }
}

void TForm::Close() {
    bool canClose = true;
    if (OnCloseQuery) {
        OnCloseQuery(canClose);
    }
    if (!canClose) {
        return;
    }
    if (Application && Application->MainForm() == this) {
        Application->Terminate();
    } else {
        Hide();
    }
}

bool TForm::Visible() const noexcept {
    return IsWindowVisible(Handle()) != FALSE;
}

void TForm::OnShown() {
    // Made active while still hidden (a box at start-up gave the activation
    // back to it), it had no control to take the focus; now it has.
    HWND focus = GetFocus();
    if (GetActiveWindow() == Handle() && (!focus || !IsChild(Handle(), focus))) {
        RestoreFocus(lastFocus_);
    }
}

void TForm::OnActivate(WPARAM wParam) {
    if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        // A form activated only for a moment (a box it owns closing over
        // another form) keeps the control it had, not the stand-in; the form
        // itself counts when one of its graphic controls has the focus.
        const bool standingIn = focus && focus == focusStandIn_ && lastFocus_ &&
                                IsWindow(lastFocus_) && IsChild(Handle(), lastFocus_);
        if (focus && (IsChild(Handle(), focus) || focus == Handle()) && !standingIn) {
            lastFocus_ = focus;  // given back when the form is active again
        }
        focusStandIn_ = nullptr;
        return;
    }
    if (HIWORD(wParam)) {
        return;  // minimised
    }
    RestoreFocus(lastFocus_);
    focusStandIn_ = GetFocus() != lastFocus_ ? GetFocus() : nullptr;
    // The focus shows from the start, not only once a key has been pressed.
    SendMessageW(Handle(), WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
}

void TForm::OnSized(WPARAM kind) {
    const bool isMain = Application && Application->MainForm() == this;
    if (kind == SIZE_MINIMIZED) {
        if (!minimized_) {
            minimized_ = true;
            // As Windows does, and Wine does not: a minimised window keeps
            // the activation but no control of it the focus, so its keys
            // come as system keys to the window itself.
            if (HWND focus = GetFocus(); focus && IsChild(Handle(), focus)) {
                lastFocus_ = focus;
                ::SetFocus(nullptr);
            }
            if (isMain) {
                Application->HideFormsWithMainForm();
            }
            if (OnMinimize) {
                OnMinimize();
            }
            if (!isMain && GetActiveWindow() == Handle()) {
                // A minimised window must not keep the keyboard: what is typed
                // next goes to the main form, as after hiding this one. The
                // system may still pick another window once the minimising is
                // done, so the hand-over is checked again then.
                HandActivationToMainForm();
                PostMessageW(Handle(), kCheckActivationAfterMinimize, 0, 0);
            }
        }
        return;
    }
    FitControlsToView();
    if (minimized_) {
        minimized_ = false;
        if (isMain) {
            Application->ShowFormsWithMainForm();
        }
        if (OnRestore) {
            OnRestore();
        }
    }
}

TForm* TForm::MainFormToTakeOver() const noexcept {
    TForm* main = Application ? Application->MainForm() : nullptr;
    if (!main || main == this || !main->Visible() || !IsWindowEnabled(main->Handle()) ||
        IsIconic(main->Handle())) {
        return nullptr;
    }
    return main;
}

void TForm::HandActivationToMainForm() {
    if (TForm* main = MainFormToTakeOver()) {
        SetActiveWindow(main->Handle());
        // The keyboard focus of the display follows too, or the system may
        // still hand the activation to nobody once this window loses it.
        SetForegroundWindow(main->Handle());
    }
}

void TForm::CheckActivationAfterMinimize() {
    if (!IsIconic(Handle()) || !Visible()) {
        return;  // restored or hidden meanwhile: nothing to hand on
    }
    // Still this window, or none of the program's (the system's choice of
    // the next window may be another program's).
    HWND active = GetActiveWindow();
    HWND foreground = GetForegroundWindow();
    const bool ours = Application && foreground && Application->IsForm(foreground);
    if (active == Handle() || foreground == Handle() || !ours) {
        HandActivationToMainForm();
    }
}

}  // namespace korvane::ui
