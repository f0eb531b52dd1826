#include "ui/framework/message_box.h"

#include <windows.h>

#include "ui/framework/application.h"

namespace korvane::ui {
namespace {

std::wstring Title() {
    return Application ? Application->Title() : std::wstring();
}

// Without an owner and task-modal, the box disables every window of the
// thread and centres itself on the screen.
void ShowBox(const std::wstring& text, UINT icon) {
    MessageBoxW(nullptr, text.c_str(), Title().c_str(),
                MB_OK | MB_TASKMODAL | MB_SETFOREGROUND | icon);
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
