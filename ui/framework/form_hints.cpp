#include "ui/framework/form.h"

#include <commctrl.h>
#include <windowsx.h>

#include "ui/framework/dpi.h"

// The tool tips of the form's controls.
namespace korvane::ui {

void TForm::AddHint(HWND control, const std::wstring& text) {
    hintTexts_.emplace_back(control, text);
    if (hints_) {
        AddTool(control, text);
    }
}

void TForm::RemoveHint(HWND control) noexcept {
    std::erase_if(hintTexts_, [control](const auto& hint) { return hint.first == control; });
    if (!hints_) {
        return;
    }
    TOOLINFOW tool{sizeof tool};
    tool.hwnd = Handle();
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    SendMessageW(hints_.get(), TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

HWND TForm::HintWindow() {
    // Made when first needed (the pointer over a control with a hint), not
    // with the form: one more top-level window costs at start.
    if (!hints_ && !hintTexts_.empty()) {
        hints_.reset(CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                     WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                                     CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, Handle(), nullptr,
                                     GetModuleHandleW(nullptr), nullptr));
        if (!hints_) {
            return nullptr;
        }
        // The tips' text in the system's size for this form's DPI.
        hintFont_ = TipFontForDpi(dpi_);
        SendMessageW(hints_.get(), WM_SETFONT, reinterpret_cast<WPARAM>(hintFont_.get()), FALSE);
        for (const auto& [control, text] : hintTexts_) {
            AddTool(control, text);
        }
    }
    return hints_.get();
}

void TForm::AddTool(HWND control, const std::wstring& text) {
    // The controls hand their pointer messages over (RelayToHints) rather than
    // being subclassed by the tips.
    TOOLINFOW tool{sizeof tool};
    tool.uFlags = TTF_IDISHWND;
    tool.hwnd = Handle();
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = const_cast<wchar_t*>(text.c_str());
    SendMessageW(hints_.get(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void TForm::RelayToHints(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND hints = HintWindow();
    if (!hints) {
        return;
    }
    MSG relayed{control, message, wParam, lParam, static_cast<DWORD>(GetMessageTime()), {}};
    const DWORD position = GetMessagePos();
    relayed.pt = {GET_X_LPARAM(position), GET_Y_LPARAM(position)};
    SendMessageW(hints, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
}

}  // namespace korvane::ui
