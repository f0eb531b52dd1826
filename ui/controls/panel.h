#pragma once

#include "ui/framework/control.h"

namespace korvane::ui {

// A raised panel that holds other controls; Tab walks into it.
class TPanel : public TControl {
  public:
    TPanel(TWinControl& parent, const ControlParams& params);

  protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void Paint(HDC dc, const RECT& client) override;
};

}  // namespace korvane::ui
