#include "ui/controls/bit_btn.h"

#include <oleacc.h>
#include <vssym32.h>

#include <algorithm>
#include <array>

#include "ui/framework/form.h"

namespace korvane::ui {
namespace {

constexpr int kGlyphSize = 16;  // design pixels

// The pictures on a 16 x 16 grid.
constexpr std::array<POINT, 6> kCheckMark = {{{1, 8}, {3, 6}, {6, 9}, {13, 2}, {15, 4}, {6, 13}}};
constexpr std::array<POINT, 12> kCross = {{{3, 1},
                                           {8, 6},
                                           {13, 1},
                                           {15, 3},
                                           {10, 8},
                                           {15, 13},
                                           {13, 15},
                                           {8, 10},
                                           {3, 15},
                                           {1, 13},
                                           {6, 8},
                                           {1, 3}}};

template <size_t N>
void DrawShape(HDC dc, const std::array<POINT, N>& shape, int left, int top, int size,
               COLORREF fill, COLORREF outline) {
    std::array<POINT, N> points{};
    for (size_t i = 0; i < N; ++i) {
        points[i] = {left + MulDiv(shape[i].x, size, kGlyphSize),
                     top + MulDiv(shape[i].y, size, kGlyphSize)};
    }
    unique_hbrush brush(CreateSolidBrush(fill));
    // The outline thickens with the picture: one pixel for each 16 of its size.
    unique_hpen pen(CreatePen(PS_SOLID, std::max(1, size / kGlyphSize), outline));
    selected_object selectedBrush(dc, brush.get());
    selected_object selectedPen(dc, pen.get());
    Polygon(dc, points.data(), static_cast<int>(N));
}

}  // namespace

TBitBtn::TBitBtn(TWinControl& parent, const BitBtnParams& params)
    : TControl(parent, params.control),
      kind_(params.kind),
      spacing_(params.spacing),
      isDefault_(params.isDefault),
      glyphResource_(params.kind == BitBtnKind::Custom ? params.glyphResource : 0) {
    if (params.kind == BitBtnKind::Custom && params.glyphResource != 0) {
        glyph_ = LoadGlyphForDpi(params.glyphResource, Form().Dpi()).bitmap;
    }
    DWORD style = WS_VISIBLE | BS_OWNERDRAW;
    style |= params.control.tabOrder >= 0 ? WS_TABSTOP : 0;
    CreateSystemControl(L"BUTTON", style, 0);
    if (params.isDefault) {
        Form().SetDefaultButton(this);
    }
    if (params.isCancel) {
        Form().SetCancelButton(this);
    }
}

void TBitBtn::WindowMade() {
    theme_ = OpenTheme(WindowIfMade(), L"BUTTON", Form().Dpi());
}

void TBitBtn::ChangeDpi() {
    TControl::ChangeDpi();
    if (WindowIfMade()) {
        theme_ =
            OpenTheme(WindowIfMade(), L"BUTTON", Form().Dpi());  // the frame's parts for this DPI
    }
    if (glyphResource_ != 0) {
        glyph_ = LoadGlyphForDpi(glyphResource_, Form().Dpi()).bitmap;
    }
}

long TBitBtn::AccessibleRole() const {
    return ROLE_SYSTEM_PUSHBUTTON;
}

long TBitBtn::AccessibleState() const {
    return TControl::AccessibleState() | (isDefault_ ? STATE_SYSTEM_DEFAULT : 0);
}

void TBitBtn::Click() {
    if (OnClick) {
        OnClick();
    }
}

LRESULT TBitBtn::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_LBUTTONDBLCLK:
            // A quick second click is a click, not a double click.
            return DefaultProc(WM_LBUTTONDOWN, wParam, lParam);
        case WM_MOUSEMOVE:
            if (!hot_) {
                hot_ = true;
                TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, Handle(), 0};
                TrackMouseEvent(&track);
                InvalidateRect(Handle(), nullptr, FALSE);
            }
            break;
        case WM_MOUSELEAVE:
            hot_ = false;
            InvalidateRect(Handle(), nullptr, FALSE);
            break;
        case WM_GETDLGCODE: {
            // Drawn by the program, the button still tells the dialog keys
            // that Enter presses it while it has the focus.
            const LRESULT code = DefaultProc(message, wParam, lParam);
            return code | (GetFocus() == Handle() ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
        }
        case BM_SETSTYLE:
            // The dialog keys move the default look this way; it is drawn from
            // the focus instead, and the button must stay drawn by the program.
            InvalidateRect(Handle(), nullptr, FALSE);
            return 0;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            // The default button looks default while no other button has the focus.
            if (TControl* defaultButton = Form().DefaultButton();
                defaultButton && defaultButton != this) {
                InvalidateRect(defaultButton->Handle(), nullptr, FALSE);
            }
            break;
        case WM_THEMECHANGED:
            theme_ = OpenTheme(Handle(), L"BUTTON", Form().Dpi());
            break;
        default:
            break;
    }
    return DefaultProc(message, wParam, lParam);
}

std::optional<LRESULT> TBitBtn::ParentNotification(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        Click();
        return 0;
    }
    if (message == WM_DRAWITEM) {
        DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    }
    return std::nullopt;
}

bool TBitBtn::Defaulted(const DRAWITEMSTRUCT& item) const {
    if (item.itemState & ODS_FOCUS) {
        return true;
    }
    if (!isDefault_) {
        return false;
    }
    const TControl* focused = TControl::FromHandle(GetFocus());
    return !dynamic_cast<const TBitBtn*>(focused);
}

void TBitBtn::DrawFrame(HDC dc, RECT& area, const DRAWITEMSTRUCT& item) {
    const bool pressed = (item.itemState & ODS_SELECTED) != 0;
    const bool enabled = !(item.itemState & ODS_DISABLED);
    const bool defaulted = Defaulted(item);
    FillSolid(dc, area, Form().Color());
    if (theme_) {
        const int state = !enabled    ? PBS_DISABLED
                          : pressed   ? PBS_PRESSED
                          : hot_      ? PBS_HOT
                          : defaulted ? PBS_DEFAULTED
                                      : PBS_NORMAL;
        uxtheme::DrawThemeBackground(theme_.get(), dc, BP_PUSHBUTTON, state, &area, nullptr);
        RECT content{};
        uxtheme::GetThemeBackgroundContentRect(theme_.get(), dc, BP_PUSHBUTTON, state, &area,
                                               &content);
        area = content;
        return;
    }
    if (defaulted) {
        FrameRect(dc, &area, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        InflateRect(&area, -1, -1);
    }
    DrawFrameControl(dc, &area, DFC_BUTTON,
                     DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED | DFCS_FLAT : 0));
    InflateRect(&area, -2, -2);
}

void TBitBtn::DrawGlyph(HDC dc, int left, int top, int size, bool enabled) {
    const COLORREF grey = GetSysColor(COLOR_GRAYTEXT);
    switch (kind_) {
        case BitBtnKind::OK:
            DrawShape(dc, kCheckMark, left, top, size, enabled ? RGB(0, 160, 0) : grey,
                      enabled ? RGB(0, 96, 0) : grey);
            break;
        case BitBtnKind::Cancel:
        case BitBtnKind::Abort:
            DrawShape(dc, kCross, left, top, size, enabled ? RGB(224, 0, 0) : grey,
                      enabled ? RGB(128, 0, 0) : grey);
            break;
        case BitBtnKind::Custom: {
            if (!glyph_) {
                break;
            }
            BITMAP info{};
            GetObjectW(glyph_.get(), sizeof info, &info);
            unique_memory_dc source(CreateCompatibleDC(dc));
            selected_object picture(source.get(), glyph_.get());
            const COLORREF seeThrough = GetPixel(source.get(), 0, info.bmHeight - 1);
            GdiTransparentBlt(dc, left, top, size, size, source.get(), 0, 0, info.bmWidth,
                              info.bmHeight, seeThrough);
            break;
        }
    }
}

void TBitBtn::DrawItem(const DRAWITEMSTRUCT& item) {
    const RECT whole = item.rcItem;
    const int width = whole.right - whole.left;
    const int height = whole.bottom - whole.top;
    unique_memory_dc memory(CreateCompatibleDC(item.hDC));
    unique_hbitmap bitmap(CreateCompatibleBitmap(item.hDC, width, height));
    if (!memory || !bitmap) {
        return;
    }
    HDC dc = memory.get();
    selected_object selectedBitmap(dc, bitmap.get());
    RECT area{0, 0, width, height};
    DrawFrame(dc, area, item);

    const bool enabled = !(item.itemState & ODS_DISABLED);
    const bool pressed = (item.itemState & ODS_SELECTED) != 0;
    const std::wstring caption = Caption();
    selected_object font(dc, Font());
    SIZE text{};
    GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &text);
    const bool hasGlyph = kind_ != BitBtnKind::Custom || glyph_;
    const int glyph = hasGlyph ? Scale(kGlyphSize) : 0;
    const int gap = hasGlyph && !caption.empty() ? Scale(spacing_) : 0;
    const int shift = pressed && !theme_ ? 1 : 0;
    int left = (width - (glyph + gap + text.cx)) / 2 + shift;
    if (hasGlyph) {
        DrawGlyph(dc, left, (height - glyph) / 2 + shift, glyph, enabled);
        left += glyph + gap;
    }
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, enabled ? FontColor() : GetSysColor(COLOR_GRAYTEXT));
    TextOutW(dc, left, (height - text.cy) / 2 + shift, caption.c_str(),
             static_cast<int>(caption.size()));

    if ((item.itemState & ODS_FOCUS) && !(item.itemState & ODS_NOFOCUSRECT)) {
        RECT focus = area;
        InflateRect(&focus, -1, -1);
        DrawFocusRect(dc, &focus);
    }
    BitBlt(item.hDC, whole.left, whole.top, width, height, dc, 0, 0, SRCCOPY);
}

}  // namespace korvane::ui
