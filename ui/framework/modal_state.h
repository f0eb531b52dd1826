#pragma once

#include <windows.h>

#include <vector>

namespace korvane::ui {

// The program's windows made deaf to the user while something is modal over
// them: a message box, the folder browser, or what the program waits for
// (subst, the consent prompt and the elevated run). Painted, but disabled, as
// a modal dialog's owner is.
//
// Released as soon as what was modal is done, before it goes away where the
// program can tell (a box enables its own owner before it closes): every
// window enabled again, then the window that was active brought to the
// foreground again with the focus where it was, unless the user went to
// another program meanwhile. Windows skips disabled windows when a window
// closes, and a background program's consent prompt only flashes on the
// taskbar.
class ModalState {
  public:
    // boxOwner: a window that the modal thing disables and enables itself.
    // The window active now is active again afterwards (the owner when none is).
    explicit ModalState(HWND boxOwner = nullptr);
    ~ModalState() { Release(); }
    ModalState(const ModalState&) = delete;
    ModalState& operator=(const ModalState&) = delete;

    void Release() noexcept;

  private:
    HWND active_ = nullptr;
    HWND focus_ = nullptr;
    std::vector<HWND> disabled_;
    bool released_ = false;
};

}  // namespace korvane::ui
