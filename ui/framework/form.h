#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/framework/control.h"
#include "ui/framework/graphic_controls.h"
#include "ui/framework/graphics.h"

namespace korvane::ui {

enum class BorderStyle { Single, Sizeable };
enum class FormPosition { AsDesigned, ScreenCenter };

// How a form looks when it is made. Sizes are design pixels (96 DPI); give
// each of the width and the height either of the client area or outer (frame
// included): a client size, when given, counts.
struct FormParams {
    std::wstring caption;
    int clientWidth = 0;
    int clientHeight = 0;
    int width = 0;
    int height = 0;
    BorderStyle border = BorderStyle::Single;
    bool minimizeBox = true;
    bool maximizeBox = false;
    FontStyle font;
    TColor color = clBtnFace;
    FormPosition position = FormPosition::ScreenCenter;
    // Screen readers take it for a dialog (and read its text as it opens)
    // rather than for an application's plain window; its showing and hiding
    // are told as a dialog's start and end.
    bool accessibleAsDialog = false;
};

// Something the user can do wherever he is in a form: a key that works
// whichever control has the focus, an entry of the window's system menu, or both.
struct FormCommand {
    std::wstring menuText;  // the system menu's entry, its key after a tab; none when empty
    WORD key = 0;           // a virtual key; none when 0
    UINT modifiers = 0;     // MOD_CONTROL, MOD_SHIFT, MOD_ALT: exactly these held with the key
    std::function<void()> action;
    std::function<bool()> checked;  // the entry's check mark; none when empty
};

// A top-level window of the program. A form is made hidden with its controls
// (members of the derived class); the application then runs OnCreate. Forms
// are never modal: Close hides them, and closing the main form ends the run.
// A form is laid out for the DPI of the monitor it is on, and again, with
// every control, whenever it moves to a monitor of another DPI.
class TForm : public TWinControl {
  public:
    explicit TForm(const FormParams& params);
    ~TForm() override;

    TForm& Form() noexcept override { return *this; }
    static TForm* FromHandle(HWND window) noexcept;
    // The role of its client area's object for screen readers.
    long AccessibleRole() const noexcept;

    // Tells screen readers that a dialog form opened or closed; also when it
    // goes and comes back with the main form.
    void TellDialogShown(bool shown);

    std::function<void()> OnCreate;
    std::function<void()> OnShow;
    std::function<void(bool& canClose)> OnCloseQuery;
    // Windows asks whether the session may end; false holds it up (Windows
    // then shows the reason the form has set, and the user decides).
    std::function<bool()> OnQueryEndSession;
    // The form was minimised, or restored from minimised.
    std::function<void()> OnMinimize;
    std::function<void()> OnRestore;

    // Makes the form visible, restored and active, the focus on the first
    // control in the tab order. OnShow runs first; on the first showing the
    // form is then centred if designed so. A form hidden while minimised comes
    // back restored, where it was. A visible form is brought to the front where
    // it is, and restored (focus from the first control again) when minimised.
    void Show();
    // Hides the form; when it was the active one, the main form takes over.
    // The same happens when a form other than the main one is minimised.
    void Hide();
    // Asks OnCloseQuery; then hides the form, or ends the run for the main form.
    void Close();
    bool Visible() const noexcept;

    void SetCaption(const std::wstring& caption);
    // Outer size and place in device pixels, frame included.
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetWidth(int width);
    void SetHeight(int height);
    int ClientWidth() const;
    int ClientHeight() const;

    int Dpi() const noexcept { return dpi_; }
    // Lays the form and its controls out again for another DPI, the form taking
    // the place given (frame included). What the system's WM_DPICHANGED does.
    void ChangeDpi(int dpi, const RECT& place);
    // Design pixels (96 DPI) to device pixels of this form.
    int Scale(int designPixels) const noexcept { return ScalePixels(designPixels, dpi_); }
    const FontStyle& Font() const noexcept { return params_.font; }
    TColor Color() const noexcept { return params_.color; }

    // Gives the focus back to one of the form's controls; when that can no
    // longer take it (or none is given), to the first control in the tab order.
    void RestoreFocus(HWND control);

    // Tab and Shift+Tab, when graphic controls of the form take the focus
    // too: the focus goes to the next (or previous) control in the tab
    // order, windowed or graphic, round from the last to the first. True
    // when the key was taken; otherwise the dialog keys handle it as usual.
    bool HandleTabKey(const MSG& message);

    // Enter presses the default button, Esc the cancel button.
    void SetDefaultButton(TControl* button) noexcept { defaultButton_ = button; }
    void SetCancelButton(TControl* button) noexcept { cancelButton_ = button; }
    TControl* DefaultButton() const noexcept { return defaultButton_; }

    // Adds a command. Menu entries go above the system menu's Close, in the
    // order added, set apart from it by a separator.
    void AddCommand(FormCommand command);
    // Sets the entries' check marks from what their commands say now; done
    // also whenever the system menu opens.
    void UpdateCommands();
    // A key pressed in any window of this form: runs the command of that key,
    // unless the form is disabled (something modal is over it) or minimised.
    // True when the key was a command's, and so taken.
    bool HandleShortCut(const MSG& message);
    // The system menu's command of the entry for a FormCommand (its index in
    // the order added): below the system's own commands, low 4 bits clear.
    static constexpr UINT CommandMenuId(size_t index) noexcept {
        return kFirstCommandMenuId + 0x10 * static_cast<UINT>(index);
    }

    // Tool tips of the controls: a windowed control's whole window, a
    // graphic control's rectangle of the form.
    void AddHint(TControl* control);
    void RemoveHint(TControl* control) noexcept;
    // A graphic control moved or changed its size.
    void MoveHint(TControl* control);
    // The tips' window, made on first use; null when no control has a hint.
    HWND HintWindow();
    // A pointer message of a control with a hint, or of the form over its
    // graphic controls, for the tips to follow.
    void RelayToHints(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // The controls without a window of their own, which this form paints.
    GraphicControls& Graphics() noexcept { return graphics_; }

    // The form's controls, windowed and graphic, in the order they were made.
    const std::vector<TControl*>& Controls() const noexcept { return controls_; }

    // Book-keeping of the controls, done by TControl.
    int NextControlId() noexcept { return nextControlId_++; }
    void Register(TControl* control);
    void Unregister(TControl* control) noexcept;

    // Puts the controls in their tab order; run once they all exist.
    void ApplyTabOrder();

  protected:
    // This form's messages; the default handles what every form needs.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

  private:
    static LRESULT CALLBACK StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleCommand(WPARAM wParam);

    // Size and DPI (form_sizing.cpp).
    // Takes the DPI of the monitor the new window is on.
    void FitToMonitor();
    // The outer size the design asks for at a DPI.
    SIZE DesignedSize(int dpi) const;
    // Makes the sides designed as client sizes exactly so, whatever frame the
    // system drew.
    void FitClientToDesign();
    void RememberUserSize();
    void ApplyIcons();
    void FitToShowingMonitor();
    // Centred on that monitor, inside its work area as far as it fits.
    void CenterOnScreen();
    // Moved, if need be, wholly into that monitor's work area (as far as it
    // fits: its top-left corner stays inside).
    void KeepInWorkArea();
    // The monitor a form is placed on: the main form's for the others while
    // it shows, else the form's own, or the primary one before it has a window.
    MONITORINFO PlacingMonitor() const;
    // Where a window of this size stands centred on the monitor, inside its
    // work area as far as it fits.
    static POINT CenteredOn(const MONITORINFO& monitor, SIZE size);
    // Controls wholly outside the client area are hidden, so that no key
    // reaches them, and shown again once they are back in it; a control
    // still waiting for its window gets it once in view of a shown form.
    void FitControlsToView();

    // Showing, minimising and activation (form_showing.cpp).
    void OnShown();
    void OnActivate(WPARAM wParam);
    void OnSized(WPARAM kind);
    // The main form, when it is another form that can take the activation.
    TForm* MainFormToTakeOver() const noexcept;
    void HandActivationToMainForm();
    // Once a minimising is done: the main form takes the activation, if the
    // system left it with this window or gave it to another program.
    void CheckActivationAfterMinimize();

    // Focus (form_focus.cpp).
    HWND FirstTabStop() const;
    // The controls that can take the focus now, windowed and graphic, in tab order.
    std::vector<TControl*> TabStops() const;

    // Painting the background and the graphic controls (form.cpp).
    void PaintClient(HDC dc, const RECT& area);

    // Commands and colours (form_commands.cpp).
    static constexpr UINT kFirstCommandMenuId = 0x0100;
    // The system menu's entry of ours: its command runs, when the form may act.
    bool RunMenuCommand(WPARAM systemCommand);
    bool Usable() const;
    // The system's colours or high-contrast mode changed: everything is
    // painted again, the controls with windows told of new colours too.
    void RepaintForNewColors(bool colorsChanged);

    // Hints (form_hints.cpp).
    // Gives a control's hint to the tips' window.
    void AddTool(TControl* control);
    // A pointer message of the form, for the tips of its graphic controls.
    void RelayPointerOverGraphics(UINT message, WPARAM wParam, LPARAM lParam);

    FormParams params_;
    int dpi_ = 96;
    // The size in design pixels, each side either the client's or the outer
    // one (frame included): as designed, or as last set by the program or the user.
    SIZE designSize_{};
    bool outerWidth_ = false;
    bool outerHeight_ = false;
    unique_hicon bigIcon_;
    unique_hicon smallIcon_;
    unique_hfont hintFont_;
    bool shownBefore_ = false;
    HMONITOR madeOn_ = nullptr;  // the monitor the window was made on
    HWND lastFocus_ = nullptr;
    // The control that took the focus on activation for the remembered one,
    // which could not take it then (disabled while another window has its
    // work); the remembered one stays remembered while the focus stays there.
    HWND focusStandIn_ = nullptr;
    bool minimized_ = false;
    std::vector<HWND> outOfView_;
    TControl* defaultButton_ = nullptr;
    TControl* cancelButton_ = nullptr;
    int nextControlId_ = 100;  // clear of IDOK and IDCANCEL
    std::vector<TControl*> controls_;
    std::vector<FormCommand> commands_;
    bool commandSeparatorAdded_ = false;
    std::vector<TControl*> hinted_;
    unique_hwnd hints_;
    GraphicControls graphics_{*this};
};

}  // namespace korvane::ui
