#pragma once

#include <functional>

#include "ui/framework/control.h"

namespace korvane::ui {

enum class TextAlignment { Left, Center, Right };

struct LabelParams {
    ControlParams control;
    TextAlignment alignment = TextAlignment::Left;
    bool autoSize = false;     // the label takes the size of its text
    bool handCursor = false;   // a link: the hand cursor over it
    std::wstring linkAddress;  // a link: the address it opens, told to screen readers
    TColor color = clBtnFace;  // the background
};

// One line of text on the background colour, painted by its form (a graphic
// control). A click is a left press and release over the label; the second
// press of a double-click makes none. A link given a place in the tab order
// takes the keyboard focus: Enter or Space is a click then, and a focus
// rectangle shows round it once the keyboard is in use. A click leaves the
// focus where it was.
class TLabel : public TControl {
  public:
    TLabel(TWinControl& parent, const LabelParams& params);
    ~TLabel() override;

    void SetCaption(const std::wstring& caption);
    void ChangeDpi() override;
    bool TakesPointer() const noexcept override { return true; }
    bool TakesFocus() const noexcept override { return label_.handCursor && TabOrder() >= 0; }

    // Static text; a link, with the address it opens as its value, opened as a click does.
    long AccessibleRole() const override;
    long AccessibleState() const override;
    std::optional<std::wstring> AccessibleValue() const override;
    std::wstring AccessibleDefaultAction() const override;
    void DoAccessibleDefaultAction() override { RaiseClick(); }

    std::function<void()> OnClick;

  protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The colour of the text now.
    virtual COLORREF TextColor() const { return FontColor(); }
    // The system colour (COLOR_ index) of the text in high contrast: a
    // link's is the hot-light colour, as the system's own links have.
    virtual int HighContrastTextColor() const noexcept {
        return label_.handCursor ? COLOR_HOTLIGHT : COLOR_WINDOWTEXT;
    }
    // Whether a left press (WM_LBUTTONDOWN or WM_LBUTTONDBLCLK) starts a
    // click. As on an ordinary label, the first press and release of a
    // double-click make a click and the second makes none, also when it lands
    // on another label (of a window the first click brought up under the pointer).
    bool PressStartsClick(UINT message, LPARAM position);
    void RaiseClick();
    void Paint(HDC dc, const RECT& client) override;

  private:
    void FitToText();

    LabelParams label_;
    bool pressed_ = false;
};

}  // namespace korvane::ui
