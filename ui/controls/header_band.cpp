#include "ui/controls/header_band.h"

#include <oleacc.h>

#include "ui/framework/form.h"

namespace korvane::ui {

long TglWizardHeader::AccessibleRole() const {
    return ROLE_SYSTEM_STATICTEXT;
}

long TglWizardHeader::AccessibleState() const {
    return TControl::AccessibleState() | STATE_SYSTEM_READONLY;
}

namespace {

// What the display shows, not what the paint buffer or a printing DC holds:
// the strip is left out on 256-colour screens, where it would only dither.
int DisplayBitsPerPixel() {
    window_dc screen(nullptr);
    return GetDeviceCaps(screen.get(), BITSPIXEL) * GetDeviceCaps(screen.get(), PLANES);
}

}  // namespace

TglWizardHeader::TglWizardHeader(TWinControl& parent, const WizardHeaderParams& params)
    : TControl(parent, params.control),
      comment_(params.comment),
      fonts_(CreateWizardHeaderFonts(Form().Dpi())),
      glyphResource_(params.glyphResource) {
    LoadGlyph();
    CreateGraphicControl();
    DockAtTop();
}

void TglWizardHeader::ChangeDpi() {
    TControl::ChangeDpi();
    fonts_ = CreateWizardHeaderFonts(Form().Dpi());
    LoadGlyph();
    DockAtTop();
}

void TglWizardHeader::LoadGlyph() {
    if (glyphResource_ != 0) {
        auto glyph = LoadGlyphForDpi(glyphResource_, Form().Dpi());
        glyph_ = std::move(glyph.bitmap);
        glyphDesignSize_ = glyph.designSize;
    }
}

void TglWizardHeader::DockAtTop() {
    // The parent's windows are fixed in size: placing it when made and when
    // the DPI changes is enough.
    const RECT room = ParentArea();
    SetDeviceSize(room.right - room.left, Scale(kWizardHeaderHeight));
}

void TglWizardHeader::Paint(HDC dc, const RECT& client) {
    const WizardHeaderLook look{.caption = Caption(),
                                .comment = comment_,
                                .captionFont = fonts_.caption.get(),
                                .commentFont = fonts_.comment.get(),
                                .glyph = glyph_.get(),
                                .glyphDesignSize = glyphDesignSize_,
                                .colors = WizardHeaderColors::FromSystem(),
                                .dpi = Form().Dpi()};
    PaintWizardHeader(dc, client, look, DisplayBitsPerPixel());
}

}  // namespace korvane::ui
