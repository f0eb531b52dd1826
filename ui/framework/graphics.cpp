#include "ui/framework/graphics.h"

#include <algorithm>

namespace korvane::ui {

COLORREF ColorToRgb(TColor color) {
    if ((color & 0xFF000000u) == 0xFF000000u) {
        return GetSysColor(static_cast<int>(color & 0xFFu));
    }
    return color;
}

namespace {

// What a stand-in answers: -1 none, else 0 or 1.
int highContrastStandIn = -1;

}  // namespace

bool HighContrastOn() {
    if (highContrastStandIn >= 0) {
        return highContrastStandIn != 0;
    }
    HIGHCONTRASTW contrast{sizeof contrast};
    return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0) &&
           (contrast.dwFlags & HCF_HIGHCONTRASTON);
}

HighContrastStandIn::HighContrastStandIn(bool on) : previous_(highContrastStandIn) {
    highContrastStandIn = on ? 1 : 0;
}

HighContrastStandIn::~HighContrastStandIn() {
    highContrastStandIn = previous_;
}

COLORREF ContrastColor(TColor designed, int systemColor) {
    return HighContrastOn() ? GetSysColor(systemColor) : ColorToRgb(designed);
}

unique_hfont CreateFontFor(const FontStyle& style, int dpi, int escapement) {
    LOGFONTW font{};
    font.lfHeight = ScalePixels(style.height, dpi);
    font.lfEscapement = escapement;
    font.lfOrientation = escapement;
    font.lfWeight = style.bold ? FW_BOLD : FW_NORMAL;
    font.lfUnderline = style.underline ? TRUE : FALSE;
    font.lfCharSet = style.charset;
    // Turned text needs an outline font; TrueType is asked for then.
    font.lfOutPrecision = escapement != 0 ? OUT_TT_PRECIS : OUT_DEFAULT_PRECIS;
    font.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    font.lfQuality = DEFAULT_QUALITY;
    font.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
    style.name.copy(font.lfFaceName, LF_FACESIZE - 1);
    return unique_hfont(CreateFontIndirectW(&font));
}

namespace {

unique_hbitmap LoadBitmapResource(int resource) {
    return unique_hbitmap(
        static_cast<HBITMAP>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(resource),
                                        IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
}

bool HasBitmapResource(int resource) {
    return FindResourceW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(resource), RT_BITMAP) !=
           nullptr;
}

}  // namespace

Glyph LoadGlyphForDpi(int resource, int dpi) {
    Glyph glyph{LoadBitmapResource(resource), {}};
    BITMAP design{};
    if (!glyph.bitmap || !GetObjectW(glyph.bitmap.get(), sizeof design, &design)) {
        return glyph;
    }
    glyph.designSize = {design.bmWidth, design.bmHeight};
    const int wanted = ScalePixels(design.bmWidth, dpi);
    constexpr int kLargest = 99;  // the numbering leaves two digits for the size
    const int variants = resource * 100;
    if (wanted <= design.bmWidth || variants + kLargest > 0xFFFF) {
        return glyph;
    }
    // Shrinking a larger drawing loses less than stretching a smaller one.
    for (int size = wanted; size <= kLargest; ++size) {
        if (HasBitmapResource(variants + size)) {
            if (unique_hbitmap found = LoadBitmapResource(variants + size)) {
                glyph.bitmap = std::move(found);
                return glyph;
            }
        }
    }
    for (int size = std::min(wanted, kLargest + 1) - 1; size > design.bmWidth; --size) {
        if (HasBitmapResource(variants + size)) {
            if (unique_hbitmap found = LoadBitmapResource(variants + size)) {
                glyph.bitmap = std::move(found);
                return glyph;
            }
        }
    }
    return glyph;
}

PaintBuffer::PaintBuffer(HWND window) : window_(window) {
    BeginPaint(window_, &paint_);
    GetClientRect(window_, &client_);
    const int width = client_.right > 0 ? client_.right : 1;
    const int height = client_.bottom > 0 ? client_.bottom : 1;
    memory_.reset(CreateCompatibleDC(paint_.hdc));
    bitmap_.reset(CreateCompatibleBitmap(paint_.hdc, width, height));
    if (memory_ && bitmap_) {
        previousBitmap_ = SelectObject(memory_.get(), bitmap_.get());
    } else {
        memory_.reset();  // out of GDI memory: draw straight onto the window
    }
}

PaintBuffer::~PaintBuffer() {
    if (memory_) {
        BitBlt(paint_.hdc, 0, 0, client_.right, client_.bottom, memory_.get(), 0, 0, SRCCOPY);
        SelectObject(memory_.get(), previousBitmap_);
    }
    EndPaint(window_, &paint_);
}

void FillSolid(HDC dc, const RECT& rect, TColor color) {
    // ExtTextOut with ETO_OPAQUE fills without a brush to create.
    SetBkColor(dc, ColorToRgb(color));
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
}

LRESULT TextBoxColors(HDC dc, COLORREF textColor) {
    SetTextColor(dc, textColor);
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
}

}  // namespace korvane::ui
