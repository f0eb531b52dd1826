#include "ui/controls/panel.h"

#include "ui/framework/form.h"

namespace korvane::ui {

TPanel::TPanel(TWinControl& parent, const ControlParams& params) : TControl(parent, params) {
    CreateCustomControl(L"KorvanePanel", WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                        WS_EX_CONTROLPARENT);
}

LRESULT TPanel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (auto result = ReflectToControl(message, wParam, lParam)) {
        return *result;
    }
    switch (message) {
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT:
            Paint();
            return 0;
        default:
            return DefaultProc(message, wParam, lParam);
    }
}

void TPanel::Paint() {
    PaintBuffer buffer(Handle());
    RECT area = buffer.client();
    FillSolid(buffer.dc(), area, Form().Color());
    // One-pixel raised bevel: light above and left, shadow below and right.
    DrawEdge(buffer.dc(), &area, BDR_RAISEDINNER, BF_RECT);
    const std::wstring caption = Caption();
    if (!caption.empty()) {
        selected_object font(buffer.dc(), Font());
        SetBkMode(buffer.dc(), TRANSPARENT);
        SetTextColor(buffer.dc(), FontColor());
        DrawTextW(buffer.dc(), caption.c_str(), -1, &area,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
}

}  // namespace korvane::ui
