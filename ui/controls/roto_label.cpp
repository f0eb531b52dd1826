#include "ui/controls/roto_label.h"

#include <oleacc.h>

#include "ui/framework/form.h"

namespace korvane::ui {

TQorRotoLabel::TQorRotoLabel(TWinControl& parent, const ControlParams& params)
    : TControl(parent, params), turnedFont_(CreateFontFor(FontStyleOf(), Form().Dpi(), 900)) {
    CreateGraphicControl();
}

long TQorRotoLabel::AccessibleRole() const {
    return ROLE_SYSTEM_STATICTEXT;
}

long TQorRotoLabel::AccessibleState() const {
    return TControl::AccessibleState() | STATE_SYSTEM_READONLY;
}

void TQorRotoLabel::ChangeDpi() {
    TControl::ChangeDpi();
    turnedFont_ = CreateFontFor(FontStyleOf(), Form().Dpi(), 900);
}

void TQorRotoLabel::Paint(HDC dc, const RECT& area) {
    FillSolid(dc, area, ContrastColor(Form().Color(), COLOR_BTNFACE));
    const std::wstring caption = Caption();
    // Measured upright: the turned text is as wide as the upright one is high.
    SIZE upright{};
    {
        selected_object font(dc, Font());
        GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &upright);
    }
    selected_object font(dc, turnedFont_.get());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, PaintedFontColor());
    SetTextAlign(dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
    // The text's top-left corner, turned, is its bottom-left on the screen.
    const int left = (area.right - upright.cy) / 2;
    const int bottom = (area.bottom + upright.cx) / 2;
    ExtTextOutW(dc, left, bottom, ETO_CLIPPED, &area, caption.c_str(),
                static_cast<UINT>(caption.size()), nullptr);
}

}  // namespace korvane::ui
