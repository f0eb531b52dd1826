#include "ui/framework/form.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>

#include "ui/framework/dpi.h"

// The tool tips of the form's controls.
namespace korvane::ui {

namespace {

// A windowed control's tool is its window; a graphic control's, a rectangle
// of the form known by the control's address.
TOOLINFOW ToolOf(HWND form, TControl* control) {
    TOOLINFOW tool{sizeof tool};
    tool.hwnd = form;
    if (control->IsGraphic()) {
        tool.uId = reinterpret_cast<UINT_PTR>(control);
        tool.rect = control->BoundsRect();
    } else {
        tool.uFlags = TTF_IDISHWND;
        tool.uId = reinterpret_cast<UINT_PTR>(control->Handle());
    }
    return tool;
}

}  // namespace

void TForm::AddHint(TControl* control) {
    hinted_.push_back(control);
    if (hints_) {
        AddTool(control);
    }
}

void TForm::RemoveHint(TControl* control) noexcept {
    if (std::erase(hinted_, control) == 0 || !hints_) {
        return;
    }
    TOOLINFOW tool = ToolOf(Handle(), control);
    SendMessageW(hints_.get(), TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void TForm::MoveHint(TControl* control) {
    if (hints_ && std::find(hinted_.begin(), hinted_.end(), control) != hinted_.end()) {
        TOOLINFOW tool = ToolOf(Handle(), control);
        SendMessageW(hints_.get(), TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

void TForm::RelayPointerOverGraphics(UINT message, WPARAM wParam, LPARAM lParam) {
    const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    const bool overHinted =
        std::any_of(hinted_.begin(), hinted_.end(), [&at](const TControl* control) {
            const RECT bounds = control->BoundsRect();
            return control->IsGraphic() && PtInRect(&bounds, at);
        });
    // The tips' window is made only once the pointer is over a graphic
    // control with a hint; once made, it follows the pointer anywhere.
    if (overHinted || hints_) {
        RelayToHints(Handle(), message, wParam, lParam);
    }
}

HWND TForm::HintWindow() {
    // Made when first needed (the pointer over a control with a hint), not
    // with the form: one more top-level window costs at start.
    if (!hints_ && !hinted_.empty()) {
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
        for (TControl* control : hinted_) {
            AddTool(control);
        }
    }
    return hints_.get();
}

void TForm::AddTool(TControl* control) {
    // The controls, and the form for its graphic ones, hand their pointer
    // messages over (RelayToHints) rather than being subclassed by the tips.
    TOOLINFOW tool = ToolOf(Handle(), control);
    tool.lpszText = const_cast<wchar_t*>(control->Hint().c_str());
    SendMessageW(hints_.get(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void TForm::RelayToHints(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND hints = HintWindow();
    if (!hints) {
        return;
    }
    MSG relayed{window, message, wParam, lParam, static_cast<DWORD>(GetMessageTime()), {}};
    const DWORD position = GetMessagePos();
    relayed.pt = {GET_X_LPARAM(position), GET_Y_LPARAM(position)};
    SendMessageW(hints, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
}

}  // namespace korvane::ui
