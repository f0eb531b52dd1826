#include "ui/controls/edit.h"

#include <oleacc.h>

namespace korvane::ui {

TEdit::TEdit(TWinControl& parent, const EditParams& params)
    : TControl(parent, params.control), readOnly_(params.readOnly) {
    DWORD style = WS_VISIBLE | ES_AUTOHSCROLL;
    style |= params.readOnly ? ES_READONLY : 0;
    style |= params.control.tabOrder >= 0 ? WS_TABSTOP : 0;
    CreateSystemControl(L"EDIT", style, WS_EX_CLIENTEDGE);
}

void TEdit::SetText(const std::wstring& text) {
    SetCaption(text);
    NotifyAccessible(EVENT_OBJECT_VALUECHANGE);
}

long TEdit::AccessibleRole() const {
    return ROLE_SYSTEM_TEXT;
}

long TEdit::AccessibleState() const {
    return TControl::AccessibleState() | (readOnly_ ? STATE_SYSTEM_READONLY : 0);
}

std::optional<LRESULT> TEdit::ParentNotification(UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE) {
        if (OnChange) {
            OnChange();
        }
        return 0;
    }
    if (message == WM_CTLCOLORSTATIC || message == WM_CTLCOLOREDIT) {
        return TextBoxColors(reinterpret_cast<HDC>(wParam), FontColor());
    }
    return std::nullopt;
}

}  // namespace korvane::ui
