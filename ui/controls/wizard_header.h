#pragma once

#include <windows.h>

#include <string>

#include "platform/handles.h"

namespace korvane {

// The height of the header band at 96 DPI.
inline constexpr int kWizardHeaderHeight = 41;

struct WizardHeaderColors {
    COLORREF background;    // the band's fill
    COLORREF text;          // caption and comment
    COLORREF gradientFrom;  // left end of the strip along the bottom
    COLORREF gradientTo;    // right end of the strip

    // Window colour, window text, and a strip from the highlight to the window colour.
    static WizardHeaderColors FromSystem();
};

// What the band shows. Fonts and glyph are borrowed, not owned, and must not
// be selected into another device context while the band paints.
struct WizardHeaderLook {
    std::wstring caption;  // one line
    std::wstring comment;  // word-wrapped under the caption
    HFONT captionFont = nullptr;
    HFONT commentFont = nullptr;
    HBITMAP glyph = nullptr;  // pixels of its bottom-left pixel's colour are not painted
    SIZE glyphDesignSize{};   // its size at 96 DPI when drawn for another; 0 = its own
    WizardHeaderColors colors{};
    int dpi = 96;  // lengths below are given at 96 DPI and scaled by this
};

struct WizardHeaderFonts {
    unique_hfont caption;  // Arial, bold, 12 px at 96 DPI
    unique_hfont comment;  // MS Sans Serif, 11 px at 96 DPI
};

// The band's two fonts at the given DPI.
WizardHeaderFonts CreateWizardHeaderFonts(int dpi);

// Paints the whole band into `band` of `dc`. The colour strip along the bottom
// is left out on displays of fewer than 16 bits per pixel, where it would band
// badly; pass what the display reports (BITSPIXEL times PLANES).
void PaintWizardHeader(HDC dc, const RECT& band, const WizardHeaderLook& look, int bitsPerPixel);

}  // namespace korvane
