#include "ui/controls/panel.h"

#include "ui/framework/form.h"

namespace korvane::ui {

TPanel::TPanel(TWinControl& parent, const ControlParams& params) : TControl(parent, params) {
    CreateGraphicControl();
}

void TPanel::Paint(HDC dc, const RECT& client) {
    RECT area = client;
    FillSolid(dc, area, Form().Color());
    // One-pixel raised bevel: light above and left, shadow below and right.
    DrawEdge(dc, &area, BDR_RAISEDINNER, BF_RECT);
    const std::wstring caption = Caption();
    if (!caption.empty()) {
        selected_object font(dc, Font());
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, FontColor());
        DrawTextW(dc, caption.c_str(), -1, &area,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
}

}  // namespace korvane::ui
