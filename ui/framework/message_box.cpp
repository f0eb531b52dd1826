#include "ui/framework/message_box.h"

#include <windows.h>

#include "ui/framework/application.h"
#include "ui/framework/form.h"
#include "ui/framework/modal_state.h"

namespace korvane::ui {
namespace {

std::wstring Title() {
    return Application ? Application->Title() : std::wstring();
}

// Modal to every window of the program: the box disables its owner, the modal
// state the others. Centred on the screen, as a box is. When it is dismissed
// the window the user worked in is active again, the focus on the control
// that had it.
void ShowBox(const std::wstring& text, UINT icon) {
    // Closing with the session: no one is there to answer it.
    if (Application && Application->EndingWithSession()) {
        return;
    }
    // The box belongs to the main window, whichever form asks: the window
    // Windows brings back from the taskbar button or Alt+Tab is the main
    // window's last active popup, which must be the box to answer.
    TForm* main = Application ? Application->MainForm() : nullptr;
    HWND owner = main ? main->Handle() : nullptr;
    if (!owner) {
        MessageBoxW(nullptr, text.c_str(), Title().c_str(),
                    MB_OK | MB_TASKMODAL | MB_SETFOREGROUND | icon);
        return;
    }
    ModalState modal(owner);
    MessageBoxW(owner, text.c_str(), Title().c_str(), MB_OK | MB_SETFOREGROUND | icon);
}

}  // namespace

void ShowMessage(const std::wstring& text) {
    ShowBox(text, 0);
}

std::wstring ErrorBoxText(std::wstring message) {
    if (!message.empty() && message.back() > L'.') {
        message += L'.';
    }
    return message;
}

void ShowErrorBox(const std::wstring& message) noexcept {
    try {
        ShowBox(ErrorBoxText(message), MB_ICONSTOP);
    } catch (...) {
        // Out of memory for the text: nothing better can be shown.
        MessageBoxW(nullptr, L"Out of memory", nullptr, MB_OK | MB_TASKMODAL | MB_ICONSTOP);
    }
}

}  // namespace korvane::ui
