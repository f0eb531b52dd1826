#pragma once

#include <windows.h>

#include <string>

#include "platform/handles.h"

namespace korvane::ui {

// A colour as the designer gives it: an RGB value, or a system colour marked
// by the high byte (so it follows the user's colour scheme).
using TColor = COLORREF;
inline constexpr TColor SystemColor(int index) {
    return 0xFF000000u | static_cast<TColor>(index);
}
inline constexpr TColor clBtnFace = SystemColor(COLOR_BTNFACE);
inline constexpr TColor clWindow = SystemColor(COLOR_WINDOW);
inline constexpr TColor clWindowText = SystemColor(COLOR_WINDOWTEXT);
inline constexpr TColor clHighlight = SystemColor(COLOR_HIGHLIGHT);
inline constexpr TColor clGrayText = SystemColor(COLOR_GRAYTEXT);
inline constexpr TColor clBlack = RGB(0, 0, 0);
inline constexpr TColor clBlue = RGB(0, 0, 255);
inline constexpr TColor clNavy = RGB(0, 0, 128);
inline constexpr TColor clWhite = RGB(255, 255, 255);

// The RGB value to paint with.
COLORREF ColorToRgb(TColor color);

// Whether the system's high-contrast mode is on. Painted controls then take
// the system's colours, which the user chose for legibility, in place of
// their designed ones; they ask each time they paint.
bool HighContrastOn();

// Answers HighContrastOn in place of the system while it lives, for tests:
// not every system lets a program turn the mode on (Wine cannot).
class HighContrastStandIn {
  public:
    explicit HighContrastStandIn(bool on);
    ~HighContrastStandIn();
    HighContrastStandIn(const HighContrastStandIn&) = delete;
    HighContrastStandIn& operator=(const HighContrastStandIn&) = delete;

  private:
    int previous_;
};

// The colour to paint a part with: as designed, or in high contrast the
// system's colour for that part (systemColor: a COLOR_ index).
COLORREF ContrastColor(TColor designed, int systemColor);

// A font as designed at 96 DPI. A negative height is the character height
// without internal leading, as in LOGFONT.
struct FontStyle {
    std::wstring name = L"Arial";
    int height = -11;
    bool bold = false;
    bool underline = false;
    BYTE charset = DEFAULT_CHARSET;
    TColor color = clWindowText;
};

// The font scaled from 96 DPI to dpi; turned by escapement tenths of a degree.
unique_hfont CreateFontFor(const FontStyle& style, int dpi, int escapement = 0);

// Design pixels (96 DPI) to device pixels.
inline int ScalePixels(int designPixels, int dpi) {
    return MulDiv(designPixels, dpi, 96);
}

// A picture of the program's resources, drawn for the size it shows at: the
// drawing made for that size where there is one, else the nearest larger one,
// else the nearest smaller, else the design drawing (96 DPI). Larger drawings
// of picture R at N pixels wide are resources R * 100 + N.
struct Glyph {
    unique_hbitmap bitmap;
    SIZE designSize{};  // the design drawing's size: the picture's size at 96 DPI
};
Glyph LoadGlyphForDpi(int resource, int dpi);

// Double-buffered painting: drawing goes into a memory bitmap of the client
// area, copied to the window in one piece when the scope ends.
class PaintBuffer {
  public:
    explicit PaintBuffer(HWND window);
    ~PaintBuffer();
    PaintBuffer(const PaintBuffer&) = delete;
    PaintBuffer& operator=(const PaintBuffer&) = delete;

    HDC dc() const noexcept { return memory_ ? memory_.get() : paint_.hdc; }
    // The part of the client area to paint this time.
    const RECT& area() const noexcept { return paint_.rcPaint; }

  private:
    HWND window_;
    PAINTSTRUCT paint_{};
    RECT client_{};
    unique_memory_dc memory_;
    unique_hbitmap bitmap_;
    HGDIOBJ previousBitmap_ = nullptr;
};

// Fills rect with a solid colour.
void FillSolid(HDC dc, const RECT& rect, TColor color);

// The answer to WM_CTLCOLOREDIT / WM_CTLCOLORSTATIC for a text box, read-only
// or not: its text colour on the white of a text box, not the grey of a label.
LRESULT TextBoxColors(HDC dc, COLORREF textColor);

}  // namespace korvane::ui
