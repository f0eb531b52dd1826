#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/handles.h"
#include "ui/framework/accessibility.h"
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

class TControl;

// Anything that can hold controls: a form, or a control (a panel).
class TWinControl {
  public:
    TWinControl() = default;
    TWinControl(const TWinControl&) = delete;
    TWinControl& operator=(const TWinControl&) = delete;
    virtual ~TWinControl() = default;

    // The system's window; none for a graphic control, which its parent paints.
    HWND Handle() const noexcept { return window_.get(); }
    // The form the window belongs to (the form itself for a form).
    virtual TForm& Form() noexcept = 0;
    // The window's text: a form's title, a control's caption.
    virtual std::wstring Caption() const;

    // The window the controls made on this one are children of. A graphic
    // panel hands its controls to its own parent's window, shifted by its place.
    virtual HWND WindowForChildren() const noexcept { return Handle(); }
    virtual TControl* AsControl() noexcept { return nullptr; }

    // The object screen readers get (accessibility.h).
    AccessibleLink& Accessible() noexcept { return accessible_; }

  protected:
    unique_hwnd window_;
    AccessibleLink accessible_;
};

// What every control is made with.
struct ControlParams {
    Bounds bounds;
    std::wstring caption;
    std::optional<FontStyle> font;  // the form's font when absent
    std::wstring hint;              // shown as a tool tip when the pointer rests
    int tabOrder = -1;              // place among its siblings; -1 = not in the tab order
    // What a screen reader calls it where the caption is no name; the caption
    // (without surrounding spaces) when empty.
    std::wstring accessibleName;
    std::wstring accessibleShortcut;  // the keys that do what it does ("Ctrl+D")
    // What a screen reader tells of it beyond its name, where the tool tip
    // (written for the mouse) is not the whole story.
    std::wstring accessibleDescription;
};

// A control inside a form or a panel. A windowed control has a window of its
// own, of a system class, subclassed (its window procedure replaced). A
// graphic control has
// none: the form it lies on paints it, clipped to its bounds, and hands it the
// pointer's messages in its own client coordinates (see GraphicControls).
// Either way the messages arrive at WindowProc.
class TControl : public TWinControl {
  public:
    ~TControl() override;

    TForm& Form() noexcept override { return form_; }
    TControl* AsControl() noexcept override { return this; }
    HWND WindowForChildren() const noexcept override;
    static TControl* FromHandle(HWND window) noexcept;

    // The control's window. A windowed control gets it when it first comes
    // into view or is first used: asking for it is using it. Null for a
    // graphic control.
    HWND Handle() const;
    // The window if it has been made; null while it waits, or for a graphic control.
    HWND WindowIfMade() const noexcept { return window_.get(); }
    bool WaitsForWindow() const noexcept { return static_cast<bool>(makeWindow_); }
    // Makes the window now if it waits for one.
    void MakeWindow();

    bool IsGraphic() const noexcept { return graphic_; }
    // The window this control lies on: its own parent window, or for a
    // graphic control the window that paints it.
    HWND ParentWindow() const noexcept { return parent_; }
    // The graphic panel the control was placed on, if any.
    TControl* GraphicParent() const noexcept { return graphicParent_; }
    // The control's place in ParentWindow's client area, in device pixels.
    RECT BoundsRect() const;
    // The control's own area: (0, 0) to its size.
    RECT ClientRect() const;

    std::wstring Caption() const override;
    void SetCaption(const std::wstring& caption);
    bool Enabled() const noexcept;
    void SetEnabled(bool enabled);
    bool Visible() const noexcept;
    void SetVisible(bool visible);
    // Gives the keyboard focus to the control: to its window, or for a
    // graphic control that takes the focus, through its form (GraphicControls).
    void SetFocus();
    // Whether a graphic control takes the keyboard focus. One that does is
    // in its form's tab order at its TabOrder, among the windowed controls;
    // its keys come to WindowProc, which answers WM_GETDLGCODE for those it
    // wants before the dialog keys, and it draws its focus rectangle itself
    // (ShowsFocus). A windowed control's window decides for itself.
    virtual bool TakesFocus() const noexcept { return false; }
    // The keyboard focus is on this control.
    bool Focused() const;
    // Whether it is one of the objects that take the keyboard focus, as
    // screen readers are told (STATE_SYSTEM_FOCUSABLE).
    bool Focusable() const noexcept;
    // The control has the focus and its form shows focus rectangles: the
    // user has used the keyboard (no UISF_HIDEFOCUS).
    bool ShowsFocus() const;
    int TabOrder() const noexcept { return tabOrder_; }
    // The tab orders from the outermost graphic parent down to this control:
    // a graphic panel's controls take its place in its parent's tab order.
    std::vector<int> TabPath() const;
    const std::wstring& Hint() const noexcept { return params_.hint; }
    // The control's font colour and its font, at the form's DPI.
    COLORREF FontColor() const noexcept { return ColorToRgb(fontStyle_.color); }
    // The colour to paint the text with: the font's, or the window-text colour
    // in high contrast.
    COLORREF PaintedFontColor() const { return ContrastColor(fontStyle_.color, COLOR_WINDOWTEXT); }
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

    // Hands a message to the control as its window would receive it; for a
    // graphic control, pointer positions are in its own client coordinates.
    LRESULT Perform(UINT message, WPARAM wParam, LPARAM lParam);
    // Whether a graphic control takes the pointer; one that does not lets it
    // through to what lies beneath.
    virtual bool TakesPointer() const noexcept { return false; }
    // Draws a graphic control, every pixel of it, with (0, 0) at its top-left
    // corner.
    void PaintTo(HDC dc) { Paint(dc, ClientRect()); }

    // What a screen reader is told of the control (accessibility.h). A
    // windowed control is an object of its own, a graphic one a simple child
    // of its form's object.
    bool HasOwnAccessibleObject() const noexcept { return !graphic_; }
    // Whether it is an element at all: a panel is not, its controls are.
    virtual bool IsAccessibleElement() const noexcept { return true; }
    virtual long AccessibleRole() const;
    virtual std::wstring AccessibleName() const;
    virtual std::optional<std::wstring> AccessibleValue() const { return std::nullopt; }
    // Unavailable when disabled, invisible when hidden or out of view,
    // focusable and focused for one in the tab order; controls add theirs.
    virtual long AccessibleState() const;
    virtual std::wstring AccessibleDescription() const { return params_.accessibleDescription; }
    const std::wstring& AccessibleShortcut() const noexcept { return params_.accessibleShortcut; }
    // The default action's name; empty when there is none.
    virtual std::wstring AccessibleDefaultAction() const { return {}; }
    // Does it: run from the message loop, while control and form are enabled.
    virtual void DoAccessibleDefaultAction() {}
    // Parts a screen reader sees as the control's children (a list's items).
    virtual int AccessibleItemCount() const { return 0; }
    virtual AccessibleItem AccessibleItemAt(int) const { return {}; }
    virtual void DoItemDefaultAction(int) {}
    // Moves the focus (takeFocus) and the selection (takeSelection) to an
    // item, as IAccessible::accSelect asks; false where the control's items
    // cannot be selected.
    virtual bool SelectAccessibleItem(int, bool /*takeFocus*/, bool /*takeSelection*/) {
        return false;
    }
    // The item at a point of the screen; -1 when none.
    virtual int AccessibleItemFromPoint(POINT) const { return -1; }
    // Whether the system's own control in the window raises this event
    // itself (a list box its items' focus and selection, an edit its value
    // changes): the control then leaves it to the system, so that no client
    // hears it twice. Only with the window made; before, nobody but the
    // program can tell.
    virtual bool SystemRaises(DWORD /*event*/) const noexcept { return false; }
    // The control's place on the screen, in device pixels.
    RECT ScreenRect() const;
    // Visible, in its parent's client area, on a visible window.
    bool InView() const;

  protected:
    TControl(TWinControl& parent, const ControlParams& params);
    // Tells listening screen readers that the control, or one of its items, changed.
    void NotifyAccessible(DWORD event, int item = -1) { NotifyAccessibleEvent(*this, event, item); }

    // Makes a control of a system class ("LISTBOX", "EDIT"...). Its window
    // comes when the control is first in view or first used (Handle).
    void CreateSystemControl(const wchar_t* className, DWORD style, DWORD exStyle);
    // The window has just been made: a control sets up what lives in it
    // (item heights, themes, the text kept meanwhile).
    virtual void WindowMade() {}
    // Makes the control a graphic one: no window, painted by its form.
    void CreateGraphicControl();

    // This control's messages; the default passes them to the class's own handling.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Draws a graphic control, every pixel of it: its form calls this while
    // painting, on the screen through its buffer or into a printing DC.
    virtual void Paint(HDC dc, const RECT& client);
    LRESULT DefaultProc(UINT message, WPARAM wParam, LPARAM lParam);

    // What a control does the same way with or without a window of its own.
    // The area of what holds the control, in BoundsRect's coordinates.
    RECT ParentArea() const;
    void Invalidate();
    void SetDeviceSize(int width, int height);
    POINT ToScreen(POINT client) const;
    // The pointer's capture: every pointer message comes to this control
    // until released.
    void CaptureMouse();
    void ReleaseMouse();
    bool HasMouseCapture() const;
    // Tells WM_MOUSELEAVE once the pointer leaves the control.
    void TrackMouseLeave();
    // Where the pointer is now: over the control, and nothing in front of it.
    bool PointerIsOver() const;
    void StartTimer(UINT_PTR id, UINT milliseconds);
    void StopTimer(UINT_PTR id);

    int Scale(int designPixels) const;
    const ControlParams& Params() const noexcept { return params_; }

  private:
    static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
    void Attach();
    void Detach() noexcept;
    // The designed place at the form's DPI, in the parent window's client area.
    RECT DesignedRect() const;
    // Keeps the recipe of the window until it is needed.
    void WaitForWindow(DWORD style, std::function<void()> make);
    // The style the window is made with: visible and enabled as kept meanwhile.
    DWORD WindowStyle(DWORD style) const noexcept;

    TForm& form_;
    TControl* graphicParent_;  // the graphic panel this control lies on, if any
    HWND parent_;
    ControlParams params_;
    int tabOrder_;
    FontStyle fontStyle_;
    unique_hfont font_;
    bool subclassed_ = false;
    WNDPROC originalProc_ = nullptr;    // the system class's, for a subclassed control
    std::function<void()> makeWindow_;  // set while the window waits to be made
    // A graphic control's state, which a window would otherwise hold; also a
    // windowed control's until its window is made.
    bool graphic_ = false;
    RECT rect_{};
    std::wstring caption_;
    bool enabled_ = true;
    bool visible_ = true;
};

// Hands a notification that a container (form or panel) received about one of
// its controls to that control. nullopt = not about a control, or not handled.
std::optional<LRESULT> ReflectToControl(UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace korvane::ui
