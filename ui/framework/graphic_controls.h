#pragma once

#include <windows.h>

#include <optional>
#include <vector>

namespace korvane::ui {

class TControl;
class TWinControl;

// The graphic controls of one form: controls without a window of their own.
// The form paints them in its own WM_PAINT, each clipped to its bounds, the
// later made over the earlier, and hands them the pointer: the topmost one
// under it that takes the pointer gets its messages in its own coordinates,
// with enter and leave (WM_MOUSEMOVE, WM_MOUSELEAVE), capture while a button
// is held, the cursor (WM_SETCURSOR) and timers. Those that take the keyboard
// focus (TControl::TakesFocus) hold it while the window itself has the
// system's focus: they get its keys (WM_GETDLGCODE, WM_KEYDOWN, WM_CHAR...),
// are painted again as the focus or the window's focus cues change, and the
// one given the focus is told to screen readers (EVENT_OBJECT_FOCUS). Under
// Wine every window costs round trips to the server; these cost none.
class GraphicControls {
  public:
    // host: the window they lie on (a form).
    explicit GraphicControls(TWinControl& host) : host_(host) {}
    GraphicControls(const GraphicControls&) = delete;
    GraphicControls& operator=(const GraphicControls&) = delete;

    void Add(TControl* control);
    void Remove(TControl* control) noexcept;

    // Paints the visible ones that meet area, over a background already there.
    void Paint(HDC dc, const RECT& area) const;
    // The window's pointer, capture and timer messages that concern a graphic
    // control; nullopt when the window handles the message as usual.
    std::optional<LRESULT> HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    // The topmost visible, enabled control at a point of the window's client
    // area that takes the pointer; null when none.
    TControl* At(POINT point) const;

    // The one with the keyboard focus now; null when the window's focus is
    // elsewhere or none of them holds it.
    TControl* Focused() const noexcept;
    // The one that gets the focus back when the window gets it again
    // (after the window was inactive); null when none.
    TControl* LastFocused() const noexcept { return focused_; }
    // Gives one the keyboard focus: the window takes the system's focus for it.
    void Focus(TControl* control);

    void Capture(TControl* control);
    void Release(const TControl* control);
    bool HasCapture(const TControl* control) const noexcept;
    void StartTimer(TControl* control, UINT_PTR id, UINT milliseconds);
    void StopTimer(const TControl* control, UINT_PTR id);
    bool TimerRunning(const TControl* control, UINT_PTR id) const;

  private:
    struct Timer {
        TControl* control;
        UINT_PTR id;        // the control's own number for it
        UINT_PTR windowId;  // the window's timer
    };

    // Hands a pointer message to a control, the position made its own.
    LRESULT SendPointer(TControl* control, UINT message, WPARAM wParam, LPARAM lParam) const;
    // The control the pointer hovers now; the leave tracking armed for it.
    void Hover(TControl* control);
    void TrackLeave();
    // The one the pointer is over now, nothing of another window in front.
    TControl* UnderPointer() const;

    HWND Window() const noexcept;
    void Repaint(const TControl* control) const;

    TWinControl& host_;
    std::vector<TControl*> controls_;  // in the order made: the last on top
    TControl* hovered_ = nullptr;
    TControl* captured_ = nullptr;
    TControl* lastPressed_ = nullptr;  // a double-click is one control's
    TControl* focused_ = nullptr;      // holds the focus whenever the window has it
    bool trackingLeave_ = false;
    std::vector<Timer> timers_;
    UINT_PTR nextTimerId_ = 0x4B00;  // clear of the window's own timers
};

}  // namespace korvane::ui
