#include "ui/controls/wizard_header.h"

#include <algorithm>

namespace korvane {

namespace {

int Scale(int length, int dpi) {
    return MulDiv(length, dpi, 96);
}

void Fill(HDC dc, const RECT& area, COLORREF color) {
    SetDCBrushColor(dc, color);
    FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

int TextHeight(HDC dc, HFONT font) {
    selected_object chosen(dc, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    return metrics.tmHeight;
}

void PaintTexts(HDC dc, const RECT& band, const WizardHeaderLook& look) {
    const int dpi = look.dpi;
    // Caption and comment keep clear of the glyph and of the lines at the bottom.
    const int right = band.right - Scale(60, dpi);
    const int bottom = band.bottom - Scale(5, dpi);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, look.colors.text);

    RECT captionBox{band.left + Scale(20, dpi), band.top + Scale(8, dpi), right, bottom};
    {
        selected_object font(dc, look.captionFont);
        DrawTextW(dc, look.caption.c_str(), static_cast<int>(look.caption.size()), &captionBox,
                  DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    }

    RECT commentBox{band.left + Scale(40, dpi), captionBox.top + TextHeight(dc, look.captionFont),
                    right, bottom};
    if (look.comment.empty() || commentBox.bottom <= commentBox.top) {
        return;
    }
    selected_object font(dc, look.commentFont);
    const int length = static_cast<int>(look.comment.size());
    RECT needed = commentBox;
    DrawTextW(dc, look.comment.c_str(), length, &needed, DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
    // Centred in the height left; a comment too tall for it starts at the top and is clipped.
    const int spare = (commentBox.bottom - commentBox.top) - (needed.bottom - needed.top);
    commentBox.top += std::max(spare, 0) / 2;
    DrawTextW(dc, look.comment.c_str(), length, &commentBox, DT_WORDBREAK | DT_NOPREFIX);
}

void PaintGlyph(HDC dc, const RECT& band, const WizardHeaderLook& look) {
    BITMAP glyph{};
    if (!look.glyph || !GetObjectW(look.glyph, sizeof(glyph), &glyph)) {
        return;
    }
    unique_memory_dc source(CreateCompatibleDC(dc));
    if (!source) {
        return;
    }
    selected_object chosen(source.get(), look.glyph);
    const COLORREF transparent = GetPixel(source.get(), 0, glyph.bmHeight - 1);
    // A glyph drawn for this DPI comes with its design size; one of 96 DPI is scaled.
    const bool drawnForDpi = look.glyphDesignSize.cx > 0 && look.glyphDesignSize.cy > 0;
    const int width = Scale(drawnForDpi ? look.glyphDesignSize.cx : glyph.bmWidth, look.dpi);
    const int height = Scale(drawnForDpi ? look.glyphDesignSize.cy : glyph.bmHeight, look.dpi);
    // Centred vertically, as far from the right edge as from the top.
    const int margin = std::max<int>((band.bottom - band.top - height) / 2, 0);
    GdiTransparentBlt(dc, band.right - margin - width, band.top + margin, width, height,
                      source.get(), 0, 0, glyph.bmWidth, glyph.bmHeight, transparent);
}

BYTE Between(BYTE from, BYTE to, int step, int last) {
    return static_cast<BYTE>(from + ((to - from) * step + (to > from ? last : -last) / 2) / last);
}

// Vertical bands from `from` at the left to `to` at the right, in at most 255 colours.
void PaintStrip(HDC dc, const RECT& strip, COLORREF from, COLORREF to) {
    const int width = strip.right - strip.left;
    const int steps = std::min(255, width);
    for (int step = 0; step < steps; ++step) {
        const RECT part{strip.left + MulDiv(width, step, steps), strip.top,
                        strip.left + MulDiv(width, step + 1, steps), strip.bottom};
        const int last = std::max(steps - 1, 1);
        Fill(dc, part,
             RGB(Between(GetRValue(from), GetRValue(to), step, last),
                 Between(GetGValue(from), GetGValue(to), step, last),
                 Between(GetBValue(from), GetBValue(to), step, last)));
    }
}

}  // namespace

WizardHeaderColors WizardHeaderColors::FromSystem() {
    return {GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_WINDOWTEXT), GetSysColor(COLOR_HIGHLIGHT),
            GetSysColor(COLOR_WINDOW)};
}

WizardHeaderFonts CreateWizardHeaderFonts(int dpi) {
    auto make = [dpi](const wchar_t* face, int height, int weight) {
        LOGFONTW font{};
        font.lfHeight = -Scale(height, dpi);
        font.lfWeight = weight;
        // The texts are Russian: ask for a face that has Cyrillic letters.
        font.lfCharSet = RUSSIAN_CHARSET;
        lstrcpynW(font.lfFaceName, face, LF_FACESIZE);
        return unique_hfont(CreateFontIndirectW(&font));
    };
    return {make(L"Arial", 12, FW_BOLD), make(L"MS Sans Serif", 11, FW_NORMAL)};
}

void PaintWizardHeader(HDC dc, const RECT& band, const WizardHeaderLook& look, int bitsPerPixel) {
    saved_dc_state saved(dc);
    Fill(dc, band, look.colors.background);
    PaintTexts(dc, band, look);
    PaintGlyph(dc, band, look);

    RECT edge = band;
    DrawEdge(dc, &edge, EDGE_ETCHED, BF_BOTTOM);

    // On 256 colours and fewer the fade would only dither.
    if (bitsPerPixel >= 16) {
        const int bottom = band.bottom - 1;
        PaintStrip(dc, {band.left, bottom - Scale(4, look.dpi), band.right, bottom},
                   look.colors.gradientFrom, look.colors.gradientTo);
    }
}

}  // namespace korvane
