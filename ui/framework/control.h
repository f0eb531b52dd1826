#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "platform/handles.h"
#include "ui/framework/graphics.h"

namespace korvane::ui {

class TForm;

// Position and size in design pixels (96 DPI), in the parent's client area.
struct Bounds {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// Anything that has a window and can hold controls: a form or a panel.
class TWinControl {
  public:
    TWinControl() = default;
    TWinControl(const TWinControl&) = delete;
    TWinControl& operator=(const TWinControl&) = delete;
    virtual ~TWinControl() = default;

    HWND Handle() const noexcept { return window_.get(); }
    // The form the window belongs to (the form itself for a form).
    virtual TForm& Form() noexcept = 0;
    // The window's text: a form's title, a control's caption.
    std::wstring Caption() const;

  protected:
    unique_hwnd window_;
};

// What every control is made with.
struct ControlParams {
    Bounds bounds;
    std::wstring caption;
    std::optional<FontStyle> font;  // the form's font when absent
    std::wstring hint;              // shown as a tool tip when the pointer rests
    int tabOrder = -1;              // place among its siblings; -1 = not in the tab order
};

// A control: a window of its own inside a form or a panel. Controls of the
// system's classes are subclassed (their window procedure replaced), controls
// drawn here have their own class;
// either way their messages arrive at WindowProc.
class TControl : public TWinControl {
  public:
    ~TControl() override;

    TForm& Form() noexcept override { return form_; }
    static TControl* FromHandle(HWND window) noexcept;

    void SetCaption(const std::wstring& caption);
    bool Enabled() const noexcept;
    void SetEnabled(bool enabled);
    bool Visible() const noexcept;
    void SetVisible(bool visible);
    void SetFocus();
    int TabOrder() const noexcept { return tabOrder_; }
    // The control's font colour and its font, at the form's DPI.
    COLORREF FontColor() const noexcept { return ColorToRgb(fontStyle_.color); }
    HFONT Font() const noexcept { return font_.get(); }
    const FontStyle& FontStyleOf() const noexcept { return fontStyle_; }

    // Presses the control as a user would (buttons); used for Enter and Esc.
    virtual void Click() {}

    // Lays the control out again for the form's new DPI: its font, and its
    // place and size from the design. Controls with more lengths of their
    // own (pictures, item heights) add theirs.
    virtual void ChangeDpi();

    // Messages the parent receives about this control (WM_COMMAND, WM_NOTIFY,
    // WM_CTLCOLOR*, WM_DRAWITEM) are handed over here. nullopt = not handled.
    virtual std::optional<LRESULT> ParentNotification(UINT message, WPARAM wParam, LPARAM lParam);

  protected:
    TControl(TWinControl& parent, const ControlParams& params);

    // Makes a control of a system class ("LISTBOX", "EDIT"...).
    void CreateSystemControl(const wchar_t* className, DWORD style, DWORD exStyle);
    // Makes a control of this program's own class, registered on first use
    // with the class styles given (CS_DBLCLKS for one that tells double-clicks).
    void CreateCustomControl(const wchar_t* className, DWORD style, DWORD exStyle,
                             UINT classStyle = 0);

    // This control's messages; the default passes them to the class's own handling.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Draws a control of the program's own class, every pixel of it: on the
    // screen through a buffer (no background erase), or into a printing DC.
    virtual void Paint(HDC dc, const RECT& client);
    LRESULT DefaultProc(UINT message, WPARAM wParam, LPARAM lParam);

    int Scale(int designPixels) const;
    const ControlParams& Params() const noexcept { return params_; }

  private:
    static LRESULT CALLBACK CustomProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
    void Attach();
    void Detach() noexcept;

    TForm& form_;
    HWND parent_;
    ControlParams params_;
    int tabOrder_;
    FontStyle fontStyle_;
    unique_hfont font_;
    bool subclassed_ = false;
    WNDPROC originalProc_ = nullptr;  // the system class's, for a subclassed control
};

// Hands a notification that a container (form or panel) received about one of
// its controls to that control. nullopt = not about a control, or not handled.
std::optional<LRESULT> ReflectToControl(UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace korvane::ui
