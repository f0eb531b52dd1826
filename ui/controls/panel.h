#pragma once

#include "ui/framework/control.h"

namespace korvane::ui {

// A raised panel that holds other controls. It has no window: its form paints
// its frame, and the controls on it are the form's own, placed from the
// panel's corner and taking its place in the tab order.
class TPanel : public TControl {
  public:
    TPanel(TWinControl& parent, const ControlParams& params);
    // No element of its own for screen readers: its controls are the form's.
    bool IsAccessibleElement() const noexcept override { return false; }

  protected:
    void Paint(HDC dc, const RECT& client) override;
};

}  // namespace korvane::ui
