#pragma once

#include <functional>

#include "ui/framework/control.h"
#include "ui/framework/theme.h"

namespace korvane::ui {

// The ready-made pictures: a green check mark (OK), a red cross (cancel, abort).
enum class BitBtnKind { Custom, OK, Cancel, Abort };

struct BitBtnParams {
    ControlParams control;
    BitBtnKind kind = BitBtnKind::Custom;
    int glyphResource =
        0;            // Custom: a 16 x 16 bitmap; its bottom-left pixel's colour is see-through
    int spacing = 4;  // design pixels between picture and caption
    bool isDefault = false;  // Enter presses it
    bool isCancel = false;   // Esc presses it
};

// A push button with a picture left of its caption, the two centred together.
class TBitBtn : public TControl {
  public:
    TBitBtn(TWinControl& parent, const BitBtnParams& params);

    // Presses the button as the user would.
    void Click() override;
    BitBtnKind Kind() const noexcept { return kind_; }
    void ChangeDpi() override;

    // A push button with its hint as description, pressed as a click does.
    long AccessibleRole() const override;
    long AccessibleState() const override;
    // Its own description, else its tool tip.
    std::wstring AccessibleDescription() const override {
        return Params().accessibleDescription.empty() ? Hint() : Params().accessibleDescription;
    }
    std::wstring AccessibleDefaultAction() const override { return kActionPress; }
    void DoAccessibleDefaultAction() override { Click(); }

    std::function<void()> OnClick;

  protected:
    void WindowMade() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    std::optional<LRESULT> ParentNotification(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    bool Defaulted(const DRAWITEMSTRUCT& item) const;
    void DrawItem(const DRAWITEMSTRUCT& item);
    void DrawFrame(HDC dc, RECT& area, const DRAWITEMSTRUCT& item);
    void DrawGlyph(HDC dc, int left, int top, int size, bool enabled);

    BitBtnKind kind_;
    int spacing_;
    bool isDefault_;
    int glyphResource_;  // 0 = none
    bool hot_ = false;
    unique_hbitmap glyph_;
    unique_htheme theme_;
};

}  // namespace korvane::ui
