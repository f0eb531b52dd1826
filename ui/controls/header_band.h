#pragma once

#include <string>

#include "ui/controls/wizard_header.h"
#include "ui/framework/control.h"

namespace korvane::ui {

struct WizardHeaderParams {
    ControlParams control;  // the caption line; the band takes the parent's full width
    std::wstring comment;   // word-wrapped under the caption
    int glyphResource = 0;  // a bitmap; its bottom-left pixel's colour is see-through
};

// The white band along the top of a window: a bold caption, a comment under
// it, a picture at the right, an etched line and a colour strip at the bottom.
// It sits at the top edge, across the whole width of its parent, 41 design
// pixels high, and takes no input. Painted by its form.
class TglWizardHeader : public TControl {
  public:
    TglWizardHeader(TWinControl& parent, const WizardHeaderParams& params);

    const std::wstring& Comment() const noexcept { return comment_; }
    HBITMAP Glyph() const noexcept { return glyph_.get(); }
    void ChangeDpi() override;
    // Static text: the caption line, with the comment as its description.
    long AccessibleRole() const override;
    long AccessibleState() const override;
    std::wstring AccessibleDescription() const override { return comment_; }

  protected:
    void Paint(HDC dc, const RECT& client) override;

  private:
    void DockAtTop();
    void LoadGlyph();

    std::wstring comment_;
    WizardHeaderFonts fonts_;
    int glyphResource_;
    unique_hbitmap glyph_;  // drawn for the form's DPI
    SIZE glyphDesignSize_{};
};

}  // namespace korvane::ui
