#include "ui/controls/check_list_box.h"

#include <windowsx.h>
#include <oleacc.h>
#include <vssym32.h>

#include "ui/framework/form.h"

namespace korvane::ui {
namespace {

constexpr int kTickBoxSize = 13;  // design pixels
constexpr int kTickMargin = 2;

}  // namespace

TCheckListBox::TCheckListBox(TWinControl& parent, const ListBoxParams& params)
    : TListBox(parent, params, LBS_OWNERDRAWFIXED | LBS_HASSTRINGS) {
    OpenTickTheme();
}

void TCheckListBox::OpenTickTheme() {
    // Opened without the window: a theme opened for it would also become the
    // theme its border is drawn with.
    theme_ = OpenTheme(nullptr, L"BUTTON", Form().Dpi());
    tickPictures_.clear();
}

void TCheckListBox::ChangeDpi() {
    TListBox::ChangeDpi();
    OpenTickTheme();  // tick boxes drawn for this DPI
}

bool TCheckListBox::Checked(int index) const {
    const LRESULT data = SendMessageW(Handle(), LB_GETITEMDATA, static_cast<WPARAM>(index), 0);
    return data != LB_ERR && data != 0;
}

void TCheckListBox::SetChecked(int index, bool checked) {
    if (index < 0 || index >= Count() || Checked(index) == checked) {
        return;
    }
    SendMessageW(Handle(), LB_SETITEMDATA, static_cast<WPARAM>(index), checked ? 1 : 0);
    const RECT box = TickBoxRect(index);
    InvalidateRect(Handle(), &box, FALSE);
    NotifyAccessible(EVENT_OBJECT_STATECHANGE, index);
}

AccessibleItem TCheckListBox::AccessibleItemAt(int index) const {
    AccessibleItem item = TListBox::AccessibleItemAt(index);
    item.role = ROLE_SYSTEM_CHECKBUTTON;
    const bool checked = Checked(index);
    if (checked) {
        item.state |= STATE_SYSTEM_CHECKED;
    }
    item.defaultAction = checked ? kActionUncheck : kActionCheck;
    return item;
}

void TCheckListBox::DoItemDefaultAction(int index) {
    if (index < 0 || index >= Count()) {
        return;
    }
    SetItemIndex(index);
    Toggle(index);
    RaiseClick();
}

int TCheckListBox::TickColumnWidth() const {
    return Scale(kTickMargin + kTickBoxSize + kTickMargin);
}

RECT TCheckListBox::TickBoxRect(int index) const {
    RECT item{};
    SendMessageW(Handle(), LB_GETITEMRECT, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(&item));
    const int size = Scale(kTickBoxSize);
    const int left = item.left + Scale(kTickMargin);
    const int top = item.top + (item.bottom - item.top - size) / 2;
    return RECT{left, top, left + size, top + size};
}

void TCheckListBox::Toggle(int index) {
    SendMessageW(Handle(), LB_SETITEMDATA, static_cast<WPARAM>(index), Checked(index) ? 0 : 1);
    RECT item{};
    SendMessageW(Handle(), LB_GETITEMRECT, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(&item));
    InvalidateRect(Handle(), &item, FALSE);
    NotifyAccessible(EVENT_OBJECT_STATECHANGE, index);
}

LRESULT TCheckListBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            // Only a press on an item: below the last one there is no box.
            const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            if (const int index = ItemAtPoint(point); index >= 0) {
                RECT item{};
                SendMessageW(Handle(), LB_GETITEMRECT, static_cast<WPARAM>(index),
                             reinterpret_cast<LPARAM>(&item));
                if (point.x < item.left + TickColumnWidth()) {
                    Toggle(index);  // before the selection and its click event
                }
            }
            return TListBox::WindowProc(message, wParam, lParam);
        }
        case WM_CHAR:
            if (wParam == L' ') {
                // A click on the selected item's tick box: ticked, then the
                // click event that acts on the tick, as for the mouse. A
                // disabled list (a name chosen already) takes none.
                if (const int index = ItemIndex(); index >= 0 && Enabled()) {
                    Toggle(index);
                    RaiseClick();
                }
                return 0;
            }
            return TListBox::WindowProc(message, wParam, lParam);
        case WM_THEMECHANGED:
            OpenTickTheme();
            return TListBox::WindowProc(message, wParam, lParam);
        case WM_ENABLE:
            InvalidateRect(Handle(), nullptr, TRUE);
            return TListBox::WindowProc(message, wParam, lParam);
        default:
            return TListBox::WindowProc(message, wParam, lParam);
    }
}

std::optional<LRESULT> TCheckListBox::ParentNotification(UINT message, WPARAM wParam,
                                                         LPARAM lParam) {
    if (message == WM_DRAWITEM) {
        DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    }
    return TListBox::ParentNotification(message, wParam, lParam);
}

void TCheckListBox::DrawItem(const DRAWITEMSTRUCT& item) {
    HDC dc = item.hDC;
    const bool enabled = Enabled();
    RECT text = item.rcItem;
    text.left += TickColumnWidth();
    if (item.itemID == static_cast<UINT>(-1)) {  // an empty list with the focus
        FillSolid(dc, item.rcItem, clWindow);
        if (item.itemState & ODS_FOCUS) {
            DrawFocusRect(dc, &item.rcItem);
        }
        return;
    }
    const int index = static_cast<int>(item.itemID);
    const bool selected = (item.itemState & ODS_SELECTED) && enabled;

    RECT column = item.rcItem;
    column.right = text.left;
    FillSolid(dc, column, clWindow);
    FillSolid(dc, text, selected ? clHighlight : clWindow);

    RECT box = TickBoxRect(index);
    const bool checked = Checked(index);
    if (theme_) {
        const int state = !enabled ? (checked ? CBS_CHECKEDDISABLED : CBS_UNCHECKEDDISABLED)
                                   : (checked ? CBS_CHECKEDNORMAL : CBS_UNCHECKEDNORMAL);
        const int size = box.right - box.left;
        if (const TickPicture* picture =
                TickPictureFor(dc, state, size, GetSysColor(COLOR_WINDOW))) {
            BitBlt(dc, box.left, box.top, size, size, picture->dc.get(), 0, 0, SRCCOPY);
        } else {
            uxtheme::DrawThemeBackground(theme_.get(), dc, BP_CHECKBOX, state, &box, nullptr);
        }
    } else {
        UINT state = DFCS_BUTTONCHECK | DFCS_FLAT;
        state |= checked ? DFCS_CHECKED : 0;
        state |= enabled ? 0 : DFCS_INACTIVE;
        DrawFrameControl(dc, &box, DFC_BUTTON, state);
    }

    const std::wstring caption = Item(index);
    selected_object font(dc, Font());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, !enabled   ? GetSysColor(COLOR_GRAYTEXT)
                     : selected ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                : FontColor());
    RECT captionArea = text;
    captionArea.left += Scale(kTickMargin);
    DrawTextW(dc, caption.c_str(), -1, &captionArea,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if ((item.itemState & ODS_FOCUS) && !(item.itemState & ODS_NOFOCUSRECT)) {
        DrawFocusRect(dc, &text);
    }
}

const TCheckListBox::TickPicture* TCheckListBox::TickPictureFor(HDC target, int state, int size,
                                                                COLORREF background) {
    for (const TickPicture& picture : tickPictures_) {
        if (picture.state == state && picture.size == size && picture.background == background) {
            return &picture;
        }
    }
    TickPicture picture{.state = state, .size = size, .background = background};
    // True colour whatever the first target was (a printing DC may be another).
    BITMAPINFO format{};
    format.bmiHeader = {.biSize = sizeof format.bmiHeader,
                        .biWidth = size,
                        .biHeight = -size,
                        .biPlanes = 1,
                        .biBitCount = 32,
                        .biCompression = BI_RGB};
    void* bits = nullptr;
    picture.bitmap.reset(CreateDIBSection(target, &format, DIB_RGB_COLORS, &bits, nullptr, 0));
    picture.dc.reset(CreateCompatibleDC(target));
    if (!picture.bitmap || !picture.dc) {
        return nullptr;
    }
    SelectObject(picture.dc.get(), picture.bitmap.get());
    // The item's background under the box, as when drawn in place.
    const RECT box{0, 0, size, size};
    SetBkColor(picture.dc.get(), background);
    ExtTextOutW(picture.dc.get(), 0, 0, ETO_OPAQUE, &box, nullptr, 0, nullptr);
    if (FAILED(uxtheme::DrawThemeBackground(theme_.get(), picture.dc.get(), BP_CHECKBOX, state,
                                            &box, nullptr))) {
        return nullptr;
    }
    tickPictures_.push_back(std::move(picture));
    return &tickPictures_.back();
}

}  // namespace korvane::ui
