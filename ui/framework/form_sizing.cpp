#include "ui/framework/form.h"

#include <algorithm>

#include "ui/framework/application.h"
#include "ui/framework/dpi.h"
#include "ui/framework/form_internal.h"
#include "ui/resource_ids.h"

// The form's size and place, laid out for its DPI.
namespace korvane::ui {
namespace {

using detail::ClientRectOf;
using detail::FormStyle;
using detail::KeptWithin;
using detail::kFormExStyle;
using detail::MonitorOf;
using detail::WindowRectOf;

// The application icon drawn for a DPI, picked from the sizes the icon holds.
unique_hicon ApplicationIconForDpi(int metricX, int metricY, int dpi) {
    return unique_hicon(static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_KORVANE), IMAGE_ICON,
                   SystemMetricForDpi(metricX, dpi), SystemMetricForDpi(metricY, dpi), 0)));
}

int WidthOf(const RECT& rect) {
    return rect.right - rect.left;
}
int HeightOf(const RECT& rect) {
    return rect.bottom - rect.top;
}

}  // namespace

void TForm::FitToMonitor() {
    // Made for the screen's DPI; the monitor it landed on may have another.
    // The controls come after this and take the form's DPI.
    madeOn_ = MonitorFromWindow(Handle(), MONITOR_DEFAULTTONEAREST);
    if (const int dpi = NewWindowDpi(Handle()); dpi != dpi_) {
        dpi_ = dpi;
        const SIZE atDpi = DesignedSize(dpi_);
        SetWindowPos(Handle(), nullptr, 0, 0, atDpi.cx, atDpi.cy,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        FitClientToDesign();
        // The class's icons are drawn for the screen's DPI, which the form
        // was made for; on this monitor it shows the ones drawn for its own.
        ApplyIcons();
    }
}

SIZE TForm::DesignedSize(int dpi) const {
    RECT frame{0, 0, ScalePixels(designSize_.cx, dpi), ScalePixels(designSize_.cy, dpi)};
    AdjustWindowRectForDpi(frame, FormStyle(params_), kFormExStyle, dpi);
    return {outerWidth_ ? ScalePixels(designSize_.cx, dpi) : WidthOf(frame),
            outerHeight_ ? ScalePixels(designSize_.cy, dpi) : HeightOf(frame)};
}

void TForm::FitClientToDesign() {
    const RECT client = ClientRectOf(Handle());
    const int wantedWidth = outerWidth_ ? client.right : Scale(designSize_.cx);
    const int wantedHeight = outerHeight_ ? client.bottom : Scale(designSize_.cy);
    if (wantedWidth != client.right || wantedHeight != client.bottom) {
        SetWindowPos(Handle(), nullptr, 0, 0, Width() + wantedWidth - client.right,
                     Height() + wantedHeight - client.bottom,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void TForm::RememberUserSize() {
    // A size the user dragged is kept, frame included, at any DPI.
    const SIZE designed = DesignedSize(dpi_);
    if (Width() != designed.cx || Height() != designed.cy) {
        designSize_ = {MulDiv(Width(), 96, dpi_), MulDiv(Height(), 96, dpi_)};
        outerWidth_ = outerHeight_ = true;
    }
}

void TForm::ApplyIcons() {
    // Given to the window, so the frame and the task switcher show the icon
    // drawn for this DPI, not the class's one stretched.
    unique_hicon big = ApplicationIconForDpi(SM_CXICON, SM_CYICON, dpi_);
    unique_hicon small = ApplicationIconForDpi(SM_CXSMICON, SM_CYSMICON, dpi_);
    if (big) {
        SendMessageW(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big.get()));
        bigIcon_ = std::move(big);
    }
    if (small) {
        SendMessageW(Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small.get()));
        smallIcon_ = std::move(small);
    }
}

void TForm::ChangeDpi(int dpi, const RECT& place) {
    if (dpi <= 0) {
        return;
    }
    dpi_ = dpi;
    SetWindowPos(Handle(), nullptr, place.left, place.top, place.right - place.left,
                 place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);
    FitClientToDesign();
    // Parents before their children: a control placed by its parent's size
    // finds that parent laid out already.
    for (TControl* control : controls_) {
        control->ChangeDpi();
    }
    ApplyIcons();
    if (hints_) {
        unique_hfont font = TipFontForDpi(dpi_);
        SendMessageW(hints_.get(), WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), FALSE);
        hintFont_ = std::move(font);  // the old one once the tips have let it go
    }
    RedrawWindow(Handle(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

void TForm::FitToShowingMonitor() {
    // Laid out for the monitor it shows on, if that is not the one it was made
    // or last shown on (a monitor's scale may also have changed while the form
    // was hidden). Shown first on the monitor it was made on a moment ago, it
    // has that monitor's DPI already.
    if (!shownBefore_ && MonitorFromWindow(Handle(), MONITOR_DEFAULTTONEAREST) == madeOn_) {
        return;
    }
    if (const int dpi = WindowDpi(Handle()); dpi != dpi_) {
        const SIZE size = DesignedSize(dpi);
        ChangeDpi(dpi, RECT{Left(), Top(), Left() + size.cx, Top() + size.cy});
        if (!shownBefore_ && params_.position == FormPosition::ScreenCenter) {
            CenterOnScreen();
        }
    }
}

MONITORINFO TForm::PlacingMonitor() const {
    // The other forms open on the main form's monitor, where the user works.
    TForm* main = Application ? Application->MainForm() : nullptr;
    if (main && main != this && main->Visible()) {
        return MonitorOf(main->Handle());
    }
    if (Handle()) {
        return MonitorOf(Handle());
    }
    MONITORINFO info{sizeof info};
    GetMonitorInfoW(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &info);
    return info;
}

POINT TForm::CenteredOn(const MONITORINFO& monitor, SIZE size) {
    const RECT& screen = monitor.rcMonitor;
    const RECT& work = monitor.rcWork;
    return {
        KeptWithin(screen.left + (WidthOf(screen) - size.cx) / 2, size.cx, work.left, work.right),
        KeptWithin(screen.top + (HeightOf(screen) - size.cy) / 2, size.cy, work.top, work.bottom)};
}

void TForm::CenterOnScreen() {
    // A form made where it shows has nothing to move.
    const RECT rect = WindowRectOf(Handle());
    const POINT place = CenteredOn(PlacingMonitor(), {WidthOf(rect), HeightOf(rect)});
    if (place.x != rect.left || place.y != rect.top) {
        SetWindowPos(Handle(), nullptr, place.x, place.y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void TForm::KeepInWorkArea() {
    const RECT work = PlacingMonitor().rcWork;
    const RECT place = WindowRectOf(Handle());
    const int left = KeptWithin(place.left, WidthOf(place), work.left, work.right);
    const int top = KeptWithin(place.top, HeightOf(place), work.top, work.bottom);
    if (left != place.left || top != place.top) {
        SetWindowPos(Handle(), nullptr, left, top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void TForm::SetWidth(int width) {
    designSize_.cx = MulDiv(width, 96, dpi_);
    outerWidth_ = true;
    UINT flags = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
    const RECT place = WindowRectOf(Handle());
    int left = place.left;
    // Grown where the user sees it, it stays on its monitor: moved left just
    // enough to end at the work area's right edge, never past its left edge.
    // Size and place change in one step, painted once.
    if (width > WidthOf(place) && IsWindowVisible(Handle()) && !IsIconic(Handle())) {
        const RECT work = MonitorOf(Handle()).rcWork;
        if (place.left + width > work.right) {
            left = std::max(work.left, std::min(place.left, work.right - width));
            flags &= ~SWP_NOMOVE;
        }
    }
    SetWindowPos(Handle(), nullptr, left, place.top, width, HeightOf(place), flags);
}

void TForm::SetHeight(int height) {
    designSize_.cy = MulDiv(height, 96, dpi_);
    outerHeight_ = true;
    SetWindowPos(Handle(), nullptr, 0, 0, Width(), height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::FitControlsToView() {
    const RECT client = ClientRectOf(Handle());
    bool focusLost = false;
    for (TControl* control : controls_) {
        if (control->IsGraphic() || control->ParentWindow() != Handle()) {
            continue;  // nothing for the keys, or in view as far as its parent is
        }
        const RECT rect = control->BoundsRect();
        RECT shown{};
        const bool inView = IntersectRect(&shown, &rect, &client) != FALSE;
        if (control->WaitsForWindow()) {
            // Made once it comes into view of a form that shows (or is about to).
            // The system tells of a window made visible, shown or hidden
            // itself (EVENT_OBJECT_SHOW and _HIDE of its window object).
            if (inView && shownBefore_) {
                control->MakeWindow();
            }
            continue;
        }
        HWND window = control->WindowIfMade();
        const auto hidden = std::find(outOfView_.begin(), outOfView_.end(), window);
        if (!inView && hidden == outOfView_.end() && control->Visible()) {
            HWND focus = GetFocus();
            focusLost = focusLost || focus == window || IsChild(window, focus);
            outOfView_.push_back(window);
            ShowWindow(window, SW_HIDE);
        } else if (inView && hidden != outOfView_.end()) {
            outOfView_.erase(hidden);
            ShowWindow(window, SW_SHOWNA);
        }
    }
    if (focusLost) {
        HWND next = FirstTabStop();
        ::SetFocus(next ? next : Handle());
    }
}

}  // namespace korvane::ui
