#include "ui/controls/list_box.h"

#include <windowsx.h>
#include <oleacc.h>

namespace korvane::ui {

TListBox::TListBox(TWinControl& parent, const ListBoxParams& params)
    : TControl(parent, params.control) {
    Create(params, 0);
}

TListBox::TListBox(TWinControl& parent, const ListBoxParams& params, DWORD extraStyle)
    : TControl(parent, params.control) {
    Create(params, extraStyle);
}

void TListBox::Create(const ListBoxParams& params, DWORD extraStyle) {
    DWORD style = WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | extraStyle;
    style |= params.sorted ? LBS_SORT : 0;
    style |= params.control.tabOrder >= 0 ? WS_TABSTOP : 0;
    itemHeight_ = params.itemHeight;
    CreateSystemControl(L"LISTBOX", style, WS_EX_CLIENTEDGE);
}

void TListBox::WindowMade() {
    if (itemHeight_ > 0) {
        SendMessageW(WindowIfMade(), LB_SETITEMHEIGHT, 0, Scale(itemHeight_));
    }
}

void TListBox::ChangeDpi() {
    TControl::ChangeDpi();
    // A height of its own stays as set; one from the font follows the new font.
    if (itemHeight_ > 0 && WindowIfMade()) {
        SendMessageW(WindowIfMade(), LB_SETITEMHEIGHT, 0, Scale(itemHeight_));
    }
}

int TListBox::AddItem(const std::wstring& text) {
    return static_cast<int>(
        SendMessageW(Handle(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
}

void TListBox::AddItems(const std::vector<std::wstring>& texts) {
    if (texts.empty()) {
        return;
    }
    // Each item would otherwise ask for a repaint and a new scroll range of
    // its own.
    SendMessageW(Handle(), WM_SETREDRAW, FALSE, 0);
    for (const std::wstring& text : texts) {
        AddItem(text);
    }
    SendMessageW(Handle(), WM_SETREDRAW, TRUE, 0);
    InvalidateRect(Handle(), nullptr, TRUE);
}

void TListBox::DeleteItem(int index) {
    SendMessageW(Handle(), LB_DELETESTRING, static_cast<WPARAM>(index), 0);
}

void TListBox::Clear() {
    SendMessageW(Handle(), LB_RESETCONTENT, 0, 0);
}

int TListBox::Count() const {
    return static_cast<int>(SendMessageW(Handle(), LB_GETCOUNT, 0, 0));
}

std::wstring TListBox::Item(int index) const {
    const LRESULT length = SendMessageW(Handle(), LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == LB_ERR) {
        return {};
    }
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const LRESULT copied = SendMessageW(Handle(), LB_GETTEXT, static_cast<WPARAM>(index),
                                        reinterpret_cast<LPARAM>(text.data()));
    text.resize(copied == LB_ERR ? 0 : static_cast<size_t>(copied));
    return text;
}

int TListBox::IndexOf(const std::wstring& text) const {
    // The list's own search ignores case; compare exactly here.
    for (int index = 0, count = Count(); index < count; ++index) {
        if (Item(index) == text) {
            return index;
        }
    }
    return -1;
}

int TListBox::ItemIndex() const {
    return static_cast<int>(SendMessageW(Handle(), LB_GETCURSEL, 0, 0));
}

void TListBox::SetItemIndex(int index) {
    SendMessageW(Handle(), LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

bool TListBox::SystemRaises(DWORD event) const noexcept {
    return event == EVENT_OBJECT_FOCUS || event == EVENT_OBJECT_SELECTION;
}

long TListBox::AccessibleRole() const {
    return ROLE_SYSTEM_LIST;
}

int TListBox::AccessibleItemCount() const {
    // Items live in the window: none before it is made.
    return WindowIfMade() ? Count() : 0;
}

AccessibleItem TListBox::AccessibleItemAt(int index) const {
    HWND window = WindowIfMade();
    AccessibleItem item{.role = ROLE_SYSTEM_LISTITEM, .name = Item(index)};
    SendMessageW(window, LB_GETITEMRECT, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(&item.screenRect));
    RECT client{};
    GetClientRect(window, &client);
    RECT shown{};
    const bool scrolledAway = !IntersectRect(&shown, &item.screenRect, &client);
    MapWindowPoints(window, HWND_DESKTOP, reinterpret_cast<POINT*>(&item.screenRect), 2);
    item.state = STATE_SYSTEM_SELECTABLE | STATE_SYSTEM_FOCUSABLE;
    if (index == ItemIndex()) {
        item.state |= STATE_SYSTEM_SELECTED;
    }
    if (GetFocus() == window && index == SendMessageW(window, LB_GETCARETINDEX, 0, 0)) {
        item.state |= STATE_SYSTEM_FOCUSED;
    }
    if (scrolledAway || !InView()) {
        item.state |= STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN;
    }
    if (!Enabled()) {
        item.state |= STATE_SYSTEM_UNAVAILABLE;
    }
    return item;
}

bool TListBox::SelectAccessibleItem(int index, bool takeFocus, bool takeSelection) {
    HWND window = WindowIfMade();
    if (!window || index < 0 || index >= Count()) {
        return false;
    }
    if (takeFocus) {
        ::SetFocus(window);
    }
    // One item selected at a time, the caret on it: the selection moves both,
    // as an arrow key does. Nothing is clicked or ticked.
    if (takeSelection) {
        SetItemIndex(index);
    }
    return true;
}

int TListBox::AccessibleItemFromPoint(POINT screen) const {
    HWND window = WindowIfMade();
    if (!window) {
        return -1;
    }
    ScreenToClient(window, &screen);
    return ItemAtPoint(screen);
}

int TListBox::ItemAtPoint(POINT client) const {
    HWND window = WindowIfMade();
    RECT area{};
    if (!window || !GetClientRect(window, &area) || !PtInRect(&area, client)) {
        return -1;
    }
    // Only the items in view, from the top one down to the first below the
    // client area.
    const auto top = static_cast<int>(SendMessageW(window, LB_GETTOPINDEX, 0, 0));
    for (int index = top < 0 ? 0 : top, count = Count(); index < count; ++index) {
        RECT item{};
        if (SendMessageW(window, LB_GETITEMRECT, static_cast<WPARAM>(index),
                         reinterpret_cast<LPARAM>(&item)) == LB_ERR ||
            item.top >= area.bottom) {
            break;
        }
        if (PtInRect(&item, client)) {
            return index;
        }
    }
    return -1;
}

void TListBox::RaiseClick() {
    if (OnClick) {
        OnClick();
    }
}

LRESULT TListBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_KEYDOWN:
        case WM_CHAR: {
            // The list's own notification comes at different moments on
            // different systems: compare the selection instead.
            const int before = ItemIndex();
            const LRESULT result = DefaultProc(message, wParam, lParam);
            if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) {
                pressed_ = true;
            }
            if (ItemIndex() != before) {
                RaiseClick();
            }
            return result;
        }
        case WM_LBUTTONUP: {
            const bool wasPressed = pressed_;  // the release of capture below clears it
            const LRESULT result = DefaultProc(message, wParam, lParam);
            pressed_ = false;
            RECT client{};
            GetClientRect(Handle(), &client);
            const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            if (wasPressed && Enabled() && PtInRect(&client, point)) {
                RaiseClick();
            }
            return result;
        }
        case WM_CANCELMODE:
        case WM_CAPTURECHANGED:
            pressed_ = false;
            return DefaultProc(message, wParam, lParam);
        default:
            return DefaultProc(message, wParam, lParam);
    }
}

std::optional<LRESULT> TListBox::ParentNotification(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CTLCOLORLISTBOX) {
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, PaintedFontColor());
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    }
    (void)lParam;
    return std::nullopt;
}

}  // namespace korvane::ui
