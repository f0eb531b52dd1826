#include "ui/framework/application.h"

#include <commctrl.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/process.h"
#include "platform/system_libraries.h"
#include "ui/framework/guard.h"
#include "ui/framework/modal_state.h"

namespace korvane::ui {

TApplication* Application = nullptr;

namespace {

constexpr wchar_t kOwnerClass[] = L"KorvaneApplication";

}  // namespace

TApplication::TApplication() {
    Application = this;
}

TApplication::~TApplication() {
    for (const auto& forget : forgetDeferred_) {
        forget();
    }
    // Last made, first destroyed: the later forms may be owned by the main form.
    while (!forms_.empty()) {
        OwnedForm owned = std::move(forms_.back());
        forms_.pop_back();
        owned.clearReference();
        if (owned.form.get() == mainForm_) {
            mainForm_ = nullptr;
        }
        owned.form.reset();
    }
    ownerWindow_.reset();
    if (holdTimer_) {
        KillTimer(nullptr, holdTimer_);
    }
    // A quit message meant for this run must not end the next loop of the thread.
    MSG quit;
    while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    if (Application == this) {
        Application = nullptr;
    }
}

void TApplication::Initialize() {
    RegisterCommonControls(ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES);
}

void TApplication::Adopt(std::unique_ptr<TForm> form, std::function<void()> clearReference) {
    TForm& created = *form;
    forms_.push_back({std::move(form), std::move(clearReference)});
    if (!mainForm_) {
        mainForm_ = &created;
    }
    created.ApplyTabOrder();
    if (created.OnCreate) {
        Guarded(created.OnCreate);
    }
}

bool TApplication::IsForm(HWND window) const noexcept {
    for (const OwnedForm& owned : forms_) {
        if (owned.form->Handle() == window) {
            return true;
        }
    }
    return false;
}

HWND TApplication::OwnerWindow() {
    if (!ownerWindow_) {
        WNDCLASSEXW windowClass{sizeof windowClass};
        if (!GetClassInfoExW(GetModuleHandleW(nullptr), kOwnerClass, &windowClass)) {
            windowClass = {sizeof windowClass};
            windowClass.lpfnWndProc = DefWindowProcW;
            windowClass.hInstance = GetModuleHandleW(nullptr);
            windowClass.lpszClassName = kOwnerClass;
            RegisterClassExW(&windowClass);
        }
        // Never shown: a tool window stays off the taskbar and out of Alt+Tab.
        ownerWindow_.reset(CreateWindowExW(WS_EX_TOOLWINDOW, kOwnerClass, L"", WS_POPUP, 0, 0, 0, 0,
                                           nullptr, nullptr, GetModuleHandleW(nullptr), nullptr));
    }
    return ownerWindow_.get();
}

void TApplication::HideFormsWithMainForm() {
    for (const OwnedForm& owned : forms_) {
        if (owned.form.get() != mainForm_ && owned.form->Visible()) {
            hiddenWithMainForm_.push_back(owned.form->Handle());
            ShowWindow(owned.form->Handle(), SW_HIDE);
            owned.form->TellDialogShown(false);
        }
    }
}

void TApplication::ShowFormsWithMainForm() {
    for (HWND window : std::exchange(hiddenWithMainForm_, {})) {
        if (IsForm(window)) {
            ShowWindow(window, SW_SHOWNA);
            TForm::FromHandle(window)->TellDialogShown(true);
        }
    }
}

int TApplication::Run() {
    if (mainForm_) {
        mainForm_->Show();
    }
    MSG message;
    while (!terminated_) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0 || got == -1) {
            terminated_ = true;
            break;
        }
        HandleMessage(message);
    }
    return 0;
}

void TApplication::ProcessMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            terminated_ = true;
            break;
        }
        HandleMessage(message);
    }
}

bool TApplication::WaitFor(HANDLE handle, std::chrono::milliseconds limit) {
    ModalState modal;
    const bool unlimited = limit.count() >= static_cast<long long>(INFINITE);
    const ULONGLONG deadline = GetTickCount64() + (unlimited ? 0 : limit.count());
    const Waiting waiting{handle, unlimited ? 0 : deadline};
    waiting_.push_back(waiting);
    bool signalled = false;
    std::optional<int> quitCode;
    for (;;) {
        DWORD wait = INFINITE;
        if (!unlimited) {
            const ULONGLONG now = GetTickCount64();
            wait = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
        }
        const DWORD woke = MsgWaitForMultipleObjects(1, &handle, FALSE, wait, QS_ALLINPUT);
        if (woke == WAIT_OBJECT_0) {
            signalled = true;
            break;
        }
        if (woke != WAIT_OBJECT_0 + 1) {
            break;  // the time is up, or the handle is no good
        }
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                // Told to end: what is waited for still ends first (within
                // its limit), so that the caller judges it by what it did.
                quitCode = static_cast<int>(message.wParam);
                continue;
            }
            HandleMessage(message);
        }
        if (endingWithSession_) {
            // What is still running goes on without the program.
            signalled = WaitForSingleObject(handle, 0) == WAIT_OBJECT_0;
            break;
        }
    }
    waiting_.pop_back();
    modal.Release();
    if (quitCode) {
        PostQuitMessage(*quitCode);  // the run ends in its own loop
    }
    return signalled;
}

void TApplication::FinishWaitsBeforeEnd() {
    // The session ends once this returns, and Windows ends the program itself
    // a few seconds into WM_ENDSESSION: what is waited for gets what is left
    // of its own limit, all of it within a bound of those few seconds. What
    // is cut off still leaves things consistent: the drives of this session
    // end with it, and what comes back at the next log-on is what the
    // start-up entries say, on whichever side of the change they stand.
    // Each top-level window is told: the first sets the bound for them all.
    if (!sessionEndDeadline_) {
        sessionEndDeadline_ = GetTickCount64() + kLongestWaitAtEnd.count();
    }
    const ULONGLONG end = sessionEndDeadline_;
    for (const Waiting& waiting : waiting_) {
        const ULONGLONG now = GetTickCount64();
        ULONGLONG until = end;
        if (waiting.deadline && waiting.deadline < until) {
            until = waiting.deadline;
        }
        WaitForSingleObject(waiting.handle, now >= until ? 0 : static_cast<DWORD>(until - now));
    }
}

void TApplication::EndWithSession() {
    endingWithSession_ = true;
    Terminate();
}

namespace {

// The program's topmost window that can be active: a box over a form, or the
// form the user last worked in.
HWND TopUsableWindow() {
    const DWORD thread = GetCurrentThreadId();
    for (HWND window = GetTopWindow(nullptr); window; window = GetWindow(window, GW_HWNDNEXT)) {
        if (GetWindowThreadProcessId(window, nullptr) == thread && IsWindowVisible(window) &&
            IsWindowEnabled(window) && !IsIconic(window) &&
            !(GetWindowLongPtrW(window, GWL_EXSTYLE) & (WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE))) {
            return window;
        }
    }
    return nullptr;
}

}  // namespace

void TApplication::HoldActivation() {
    holdUntil_ = GetTickCount64() + kActivationHold.count();
    if (!holdTimer_) {
        holdTimer_ = SetTimer(nullptr, 0, kActivationCheck, HoldActivationTick);
    }
}

void CALLBACK TApplication::HoldActivationTick(HWND, UINT, UINT_PTR, DWORD) {
    if (Application) {
        Application->KeepActivation();
    }
}

void TApplication::KeepActivation() {
    HWND foreground = GetForegroundWindow();
    // A window of another program, or the desktop, in front: the user has
    // moved on, and the program does not pull itself back over it.
    const bool movedOn =
        foreground && GetWindowThreadProcessId(foreground, nullptr) != GetCurrentThreadId();
    if (GetTickCount64() >= holdUntil_ || movedOn) {
        KillTimer(nullptr, std::exchange(holdTimer_, 0));
        return;
    }
    // Only from nobody: the display may still take the activation away from
    // the window that was given it (under Wine, focus events come late).
    if (!foreground) {
        if (HWND window = TopUsableWindow()) {
            SetForegroundWindow(window);
        }
    }
}

bool WaitKeepingWindowsPainted(HANDLE handle, std::chrono::milliseconds limit) {
    if (Application) {
        return Application->WaitFor(handle, limit);
    }
    return WaitBlocking(handle, limit);
}

HWND TApplication::ActiveFormHandle() const noexcept {
    HWND active = GetActiveWindow();
    if (active && IsForm(active)) {
        return active;
    }
    return mainForm_ ? mainForm_->Handle() : nullptr;
}

void TApplication::Terminate() {
    if (!terminated_) {
        terminated_ = true;
        PostQuitMessage(0);
    }
}

namespace {

bool IsKey(UINT message) {
    return message >= WM_KEYFIRST && message <= WM_KEYLAST;
}

bool IsPointer(UINT message) {
    return (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
           (message >= WM_NCMOUSEMOVE && message <= WM_NCXBUTTONDBLCLK);
}

// The system keys (Alt, F10) open a minimised window's system menu.
bool IsSystemKey(UINT message) {
    return message == WM_SYSKEYDOWN || message == WM_SYSKEYUP || message == WM_SYSCHAR ||
           message == WM_SYSDEADCHAR;
}

}  // namespace

bool TApplication::DropsInput(const MSG& message) const {
    const bool key = IsKey(message.message);
    if (!key && !IsPointer(message.message)) {
        return false;
    }
    HWND root = message.hwnd ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
    if (!root || !IsForm(root)) {
        return false;
    }
    // Typed ahead, or posted, to a form deaf while something is modal over it.
    if (!IsWindowEnabled(root)) {
        return true;
    }
    // A minimised window shows nothing the keys could act on.
    return key && IsIconic(root) && !IsSystemKey(message.message);
}

bool TApplication::HandleDialogKeys(MSG& message) {
    if (message.message < WM_KEYFIRST || message.message > WM_KEYLAST) {
        return false;
    }
    HWND root = GetAncestor(message.hwnd, GA_ROOT);
    return root && IsForm(root) &&
           (TForm::FromHandle(root)->HandleTabKey(message) || IsDialogMessageW(root, &message));
}

bool TApplication::HandleShortCut(const MSG& message) {
    if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN) {
        return false;
    }
    HWND root = GetAncestor(message.hwnd, GA_ROOT);
    return root && IsForm(root) && TForm::FromHandle(root)->HandleShortCut(message);
}

void TApplication::HandleMessage(MSG& message) {
    if (DropsInput(message) || HandleShortCut(message) || HandleDialogKeys(message)) {
        return;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

}  // namespace korvane::ui
