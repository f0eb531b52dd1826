#pragma once

#include "ui/framework/control.h"

namespace korvane::ui {

// A caption turned 90 degrees counter-clockwise, reading from bottom to top,
// centred both ways and clipped to the label, on the parent's colour; painted
// by its form. It takes no input: the pointer's messages go to what lies
// beneath.
class TQorRotoLabel : public TControl {
  public:
    TQorRotoLabel(TWinControl& parent, const ControlParams& params);
    void ChangeDpi() override;
    long AccessibleRole() const override;
    long AccessibleState() const override;

  protected:
    void Paint(HDC dc, const RECT& client) override;

  private:
    unique_hfont turnedFont_;
};

}  // namespace korvane::ui
