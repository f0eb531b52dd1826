#pragma once

#include "ui/controls/label.h"

namespace korvane::ui {

// A label whose text answers the pointer. At rest it has its font colour.
// While the pointer is over it, a 50 ms timer pulses the text towards the
// hover colour and back, 20 units per channel and tick; while a mouse button
// is held on it the text is in the down colour and the pulse waits. The hover
// colour is the mean of the font colour and white, the down colour the mean
// with black.
class TReactiveLabel : public TLabel {
  public:
    static constexpr UINT_PTR kPulseTimer = 1;
    static constexpr UINT kPulseInterval = 50;  // milliseconds
    static constexpr int kPulseStep = 20;

    TReactiveLabel(TWinControl& parent, const LabelParams& params);
    ~TReactiveLabel() override;

    COLORREF CurrentColor() const noexcept { return current_; }
    COLORREF NormalColor() const noexcept { return FontColor(); }
    COLORREF HoverColor() const noexcept { return hover_; }
    COLORREF DownColor() const noexcept { return down_; }
    bool Hovering() const noexcept { return hovering_; }

    // Channel by channel: the mean of two colours, a half going to the even
    // neighbour; and one pulse step from a colour towards another.
    static COLORREF Mean(COLORREF a, COLORREF b);
    static COLORREF StepTowards(COLORREF from, COLORREF to);

    // A label that shows or hides more (">>"): told to screen readers as
    // collapsed or expanded from the first call on.
    void SetExpanded(bool expanded);

    // A push button, pressed as a click does.
    long AccessibleRole() const override;
    long AccessibleState() const override;
    std::optional<std::wstring> AccessibleValue() const override { return std::nullopt; }
    std::wstring AccessibleDefaultAction() const override { return kActionPress; }

  protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    COLORREF TextColor() const override { return current_; }
    // Clickable like a link. The hover and down colours, mixed with white and
    // black, could fall short of the contrast the user chose: the text keeps
    // the one colour.
    int HighContrastTextColor() const noexcept override { return COLOR_HOTLIGHT; }

  private:
    void Enter();
    void Leave();
    void Pulse();
    void Press(UINT button);
    void Release(UINT button, LPARAM position);
    void SetColor(COLORREF color);

    COLORREF hover_;
    COLORREF down_;
    COLORREF current_;
    bool hovering_ = false;
    bool towardsHover_ = true;
    UINT heldButtons_ = 0;          // MK_ flags of the buttons pressed on the label
    bool doubleClicked_ = false;    // the left press held is a double-click's second
    std::optional<bool> expanded_;  // none: not a label that shows more
};

}  // namespace korvane::ui
