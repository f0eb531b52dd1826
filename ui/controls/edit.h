#pragma once

#include <functional>
#include <string>

#include "ui/framework/control.h"

namespace korvane::ui {

struct EditParams {
    ControlParams control;
    bool readOnly = false;
};

// A one-line text box; its text is the control's caption.
class TEdit : public TControl {
  public:
    TEdit(TWinControl& parent, const EditParams& params);

    std::wstring Text() const { return Caption(); }
    void SetText(const std::wstring& text);

    // Text, its value the text; read-only where the user cannot type.
    long AccessibleRole() const override;
    long AccessibleState() const override;
    std::optional<std::wstring> AccessibleValue() const override { return Text(); }
    // The system's edit tells of its value changes itself.
    bool SystemRaises(DWORD event) const noexcept override {
        return event == EVENT_OBJECT_VALUECHANGE;
    }

    // The user changed the text.
    std::function<void()> OnChange;

  protected:
    std::optional<LRESULT> ParentNotification(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    bool readOnly_;
};

}  // namespace korvane::ui
