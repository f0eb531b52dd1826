#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/framework/form.h"

namespace korvane::ui {

// A form the application makes on its first use rather than at start (the
// folder window when a name is first ticked), so that the start makes only
// the main window. Used like a pointer to the form.
template <typename T>
class DeferredForm {
  public:
    DeferredForm() = default;
    DeferredForm(const DeferredForm&) = delete;
    DeferredForm& operator=(const DeferredForm&) = delete;

    // The form, made now if it is due and not made yet; null when there is none.
    T* get() {
        if (!form_ && make_) {
            std::exchange(make_, nullptr)();
        }
        return form_;
    }
    T* operator->() { return get(); }
    T& operator*() { return *get(); }
    operator T*() { return get(); }
    // Neither made nor due: no application has asked for it.
    friend bool operator==(const DeferredForm& form, std::nullptr_t) noexcept {
        return !form.form_ && !form.make_;
    }

  private:
    friend class TApplication;
    T* form_ = nullptr;
    std::function<void()> make_;
};

// The program's run: its title, its forms and its message loop. One exists at
// a time; it is reachable as Application while it lives, and destroying it
// destroys its forms and clears their process-wide references.
class TApplication {
  public:
    TApplication();
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Prepares the common controls. COM is started only where the shell needs
    // it (browsing, a link, an elevated run).
    void Initialize();

    const std::wstring& Title() const noexcept { return title_; }
    void SetTitle(const std::wstring& title) { title_ = title; }

    // Makes a form from what it needs; the first one made is the main form. The reference is set
    // before the form's OnCreate runs and cleared when the form is destroyed.
    template <typename T, typename... Args>
    void CreateForm(T*& reference, Args&&... args) {
        auto form = std::make_unique<T>(std::forward<Args>(args)...);
        reference = form.get();
        T** slot = &reference;
        Adopt(std::move(form), [slot] { *slot = nullptr; });
    }

    // The same for a form that is to be made on its first use.
    template <typename T, typename... Args>
    void CreateForm(DeferredForm<T>& reference, Args&&... args) {
        DeferredForm<T>* slot = &reference;
        slot->make_ = [this, slot, ... args = std::forward<Args>(args)]() mutable {
            auto form = std::make_unique<T>(std::move(args)...);
            slot->form_ = form.get();
            Adopt(std::move(form), [slot] { slot->form_ = nullptr; });
        };
        forgetDeferred_.push_back([slot] { slot->make_ = nullptr; });
    }

    TForm* MainForm() const noexcept { return mainForm_; }
    bool IsForm(HWND window) const noexcept;
    // The hidden window that owns every form but the main one: they stay off
    // the taskbar without staying above the main form. Made on first use.
    HWND OwnerWindow();
    // The main form was minimised or restored: the other forms go with it.
    void HideFormsWithMainForm();
    void ShowFormsWithMainForm();

    // Shows the main form and handles messages until the main form closes.
    int Run();
    // Handles the messages waiting now, as the loop would; for modal waits and tests.
    void ProcessMessages();
    // Waits for a handle (a process) to be signalled, at most limit (INFINITE
    // milliseconds: no limit), while the forms keep painting; input to them is
    // held off meanwhile (ModalState), and the window that was active is
    // active again afterwards. True when it was signalled in time. Told to
    // end meanwhile, it still waits, and the run ends once it is done; asked to
    // close with the session (EndWithSession), it stops waiting at once.
    bool WaitFor(HANDLE handle, std::chrono::milliseconds limit);
    // The session is ending: blocks until what is waited for has ended, each
    // within its limit, and all of them within the few seconds Windows gives
    // the program, however many of its windows are told.
    void FinishWaitsBeforeEnd();
    // Windows asks the program to close while the session goes on (a sign-out
    // for an update, ENDSESSION_CLOSEAPP): the run ends now. Waits under way
    // stop waiting, and no box is shown any more.
    void EndWithSession();
    bool EndingWithSession() const noexcept { return endingWithSession_; }
    // For a moment after a wait or a box, a program left with no active
    // window at all gets it back: the display may take the activation from
    // the window that was given it again (under Wine its focus events come
    // late). A user who went to another program or the desktop meanwhile is
    // left there: the hold ends.
    void HoldActivation();
    // The form the user works in: the active one, else the main form.
    HWND ActiveFormHandle() const noexcept;
    // Ends the run: the loop stops at its next message.
    void Terminate();
    bool Terminated() const noexcept { return terminated_; }

  private:
    struct OwnedForm {
        std::unique_ptr<TForm> form;
        std::function<void()> clearReference;
    };
    void Adopt(std::unique_ptr<TForm> form, std::function<void()> clearReference);
    // Input the forms must not act on: to a form disabled while something is
    // modal over it, and keys to a minimised form.
    bool DropsInput(const MSG& message) const;
    // A form's command key, whichever of its windows the key is meant for.
    bool HandleShortCut(const MSG& message);
    // Dialog keys (Tab, Enter, Esc, arrows) for the form the message is meant for.
    bool HandleDialogKeys(MSG& message);
    void HandleMessage(MSG& message);
    static void CALLBACK HoldActivationTick(HWND, UINT, UINT_PTR, DWORD);
    void KeepActivation();

    // A wait under way; deadline 0: none.
    struct Waiting {
        HANDLE handle;
        ULONGLONG deadline;
    };

    static constexpr std::chrono::milliseconds kActivationHold{3000};
    // The longest the end of the session waits, all waits together: Windows
    // gives a program about five seconds in WM_ENDSESSION before it ends it.
    static constexpr std::chrono::milliseconds kLongestWaitAtEnd{3000};
    static constexpr UINT kActivationCheck = 30;  // milliseconds

    std::wstring title_;
    std::vector<OwnedForm> forms_;
    std::vector<std::function<void()>> forgetDeferred_;  // forms not made by the end
    TForm* mainForm_ = nullptr;
    unique_hwnd ownerWindow_;
    std::vector<HWND> hiddenWithMainForm_;
    bool terminated_ = false;
    bool endingWithSession_ = false;
    ULONGLONG sessionEndDeadline_ = 0;  // 0: the session is not ending
    ULONGLONG holdUntil_ = 0;
    UINT_PTR holdTimer_ = 0;
    std::vector<Waiting> waiting_;
};

// Waits for a handle as the running application does (windows painting, input
// held off); blocking when there is no application.
bool WaitKeepingWindowsPainted(HANDLE handle, std::chrono::milliseconds limit);

// The application of the running program; null when there is none.
extern TApplication* Application;

}  // namespace korvane::ui
