#include "ui/framework/form.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>

#include "ui/framework/application.h"
#include "ui/framework/dpi.h"
#include "ui/framework/guard.h"
#include "ui/resource_ids.h"

namespace korvane::ui {
namespace {

constexpr wchar_t kFormClass[] = L"KorvaneForm";
constexpr DWORD kFormExStyle = WS_EX_CONTROLPARENT;
// Posted by a secondary form to itself once it is minimised.
constexpr UINT kCheckActivationAfterMinimize = WM_APP + 1;

DWORD FormStyle(const FormParams& params) {
    DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    style |= params.border == BorderStyle::Sizeable ? WS_THICKFRAME : 0;
    style |= params.minimizeBox ? WS_MINIMIZEBOX : 0;
    style |= params.maximizeBox ? WS_MAXIMIZEBOX : 0;
    return style;
}

// The application icon at the size the system asks for.
HICON ApplicationIcon(int metricX, int metricY) {
    return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_KORVANE),
                                         IMAGE_ICON, GetSystemMetrics(metricX),
                                         GetSystemMetrics(metricY), LR_SHARED));
}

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

RECT WindowRectOf(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

RECT ClientRectOf(HWND window) {
    RECT rect{};
    GetClientRect(window, &rect);
    return rect;
}

void RegisterFormClass(WNDPROC procedure) {
    WNDCLASSEXW existing{sizeof existing};
    if (GetClassInfoExW(GetModuleHandleW(nullptr), kFormClass, &existing)) {
        return;
    }
    WNDCLASSEXW windowClass{sizeof windowClass};
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hIcon = ApplicationIcon(SM_CXICON, SM_CYICON);
    windowClass.hIconSm = ApplicationIcon(SM_CXSMICON, SM_CYSMICON);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kFormClass;
    RegisterClassExW(&windowClass);
}

}  // namespace

TForm::TForm(const FormParams& params) : params_(params), dpi_(ScreenDpi()) {
    RegisterFormClass(StaticProc);
    const bool byClient = params.clientWidth > 0 || params.clientHeight > 0;
    designSize_ = byClient ? SIZE{params.clientWidth, params.clientHeight}
                           : SIZE{params.width, params.height};
    outerWidth_ = outerHeight_ = !byClient;
    // Forms after the first belong to the application's hidden window: no
    // taskbar button of their own, yet the main form can come in front of
    // them. The main form takes them along when it is minimised.
    HWND owner = Application && Application->MainForm() ? Application->OwnerWindow() : nullptr;
    const SIZE size = DesignedSize(dpi_);
    CreateWindowExW(kFormExStyle, kFormClass, params.caption.c_str(), FormStyle(params),
                    CW_USEDEFAULT, CW_USEDEFAULT, size.cx, size.cy, owner, nullptr,
                    GetModuleHandleW(nullptr), this);
    FitToMonitor();
}

void TForm::FitToMonitor() {
    // Made for the screen's DPI; the monitor it landed on may have another.
    // The controls come after this and take the form's DPI.
    if (const int dpi = WindowDpi(Handle()); dpi != dpi_) {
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

TForm::~TForm() {
    hints_.reset();
    if (Handle()) {
        SetWindowLongPtrW(Handle(), GWLP_USERDATA, 0);  // nothing reaches a dying form
    }
    window_.reset();
}

TForm* TForm::FromHandle(HWND window) noexcept {
    return reinterpret_cast<TForm*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

LRESULT CALLBACK TForm::StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* self = static_cast<TForm*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->window_.reset(window);
    }
    TForm* self = FromHandle(window);
    if (!self) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        self->window_.release();
        return DefWindowProcW(window, message, wParam, lParam);
    }
    LRESULT result = 0;
    Guarded([&] { result = self->WindowProc(message, wParam, lParam); });
    return result;
}

LRESULT TForm::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (auto result = ReflectToControl(message, wParam, lParam)) {
        return *result;
    }
    switch (message) {
        case WM_COMMAND:
            return HandleCommand(wParam);
        case WM_ERASEBKGND:
            FillSolid(reinterpret_cast<HDC>(wParam), ClientRectOf(Handle()), params_.color);
            return 1;
        case DM_GETDEFID:
            if (defaultButton_ && defaultButton_->Handle()) {
                return MAKELRESULT(GetDlgCtrlID(defaultButton_->Handle()), DC_HASDEFID);
            }
            return 0;
        case WM_ACTIVATE:
            OnActivate(wParam);
            return 0;
        case WM_SIZE:
            OnSized(wParam);
            break;
        case WM_WINDOWPOSCHANGED:
            if (reinterpret_cast<const WINDOWPOS*>(lParam)->flags & SWP_SHOWWINDOW) {
                OnShown();
            }
            break;  // the default sends WM_SIZE and WM_MOVE
        case kCheckActivationAfterMinimize:
            CheckActivationAfterMinimize();
            return 0;
        case WM_CLOSE:
            Close();
            return 0;
        case WM_GETDPISCALEDSIZE:
            // The size for the coming DPI, so the place the system then
            // suggests fits the design exactly.
            *reinterpret_cast<SIZE*>(lParam) = DesignedSize(static_cast<int>(wParam));
            return TRUE;
        case WM_DPICHANGED:
            ChangeDpi(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
            return 0;
        case WM_EXITSIZEMOVE:
            if (params_.border == BorderStyle::Sizeable) {
                RememberUserSize();
            }
            break;
        default:
            break;
    }
    return DefWindowProcW(Handle(), message, wParam, lParam);
}

LRESULT TForm::HandleCommand(WPARAM wParam) {
    // Enter and Esc from the dialog keys come as IDOK and IDCANCEL.
    const WORD id = LOWORD(wParam);
    TControl* button = id == IDOK ? defaultButton_ : id == IDCANCEL ? cancelButton_ : nullptr;
    if (button && button->Enabled() && button->Visible()) {
        button->Click();
    }
    return 0;
}

void TForm::OnActivate(WPARAM wParam) {
    if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsChild(Handle(), focus)) {
            lastFocus_ = focus;  // given back when the form is active again
        }
        return;
    }
    if (HIWORD(wParam)) {
        return;  // minimised
    }
    RestoreFocus(lastFocus_);
    // The focus shows from the start, not only once a key has been pressed.
    SendMessageW(Handle(), WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
}

void TForm::OnShown() {
    // Made active while still hidden (a box at start-up gave the activation
    // back to it), it had no control to take the focus; now it has.
    HWND focus = GetFocus();
    if (GetActiveWindow() == Handle() && (!focus || !IsChild(Handle(), focus))) {
        RestoreFocus(lastFocus_);
    }
}

void TForm::RestoreFocus(HWND control) {
    HWND target = control;
    if (!target || !IsWindow(target) || !IsChild(Handle(), target) || !IsWindowEnabled(target) ||
        !IsWindowVisible(target)) {
        target = FirstTabStop();
        // As a dialog does: a text box reached afresh has its text selected.
        if (target && (SendMessageW(target, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)) {
            SendMessageW(target, EM_SETSEL, 0, -1);
        }
    }
    ::SetFocus(target ? target : Handle());
}

void TForm::OnSized(WPARAM kind) {
    const bool isMain = Application && Application->MainForm() == this;
    if (kind == SIZE_MINIMIZED) {
        if (!minimized_) {
            minimized_ = true;
            if (isMain) {
                Application->HideFormsWithMainForm();
            }
            if (OnMinimize) {
                OnMinimize();
            }
            if (!isMain && GetActiveWindow() == Handle()) {
                // A minimised window must not keep the keyboard: what is typed
                // next goes to the main form, as after hiding this one. The
                // system may still pick another window once the minimising is
                // done, so the hand-over is checked again then.
                HandActivationToMainForm();
                PostMessageW(Handle(), kCheckActivationAfterMinimize, 0, 0);
            }
        }
        return;
    }
    HideControlsOutOfView();
    if (minimized_) {
        minimized_ = false;
        if (isMain) {
            Application->ShowFormsWithMainForm();
        }
        if (OnRestore) {
            OnRestore();
        }
    }
}

void TForm::HideControlsOutOfView() {
    const RECT client = ClientRectOf(Handle());
    bool focusLost = false;
    for (TControl* control : controls_) {
        HWND window = control->Handle();
        if (GetParent(window) != Handle()) {
            continue;  // inside a panel: in view as far as the panel is
        }
        RECT rect = WindowRectOf(window);
        MapWindowPoints(nullptr, Handle(), reinterpret_cast<POINT*>(&rect), 2);
        RECT shown{};
        const bool inView = IntersectRect(&shown, &rect, &client) != FALSE;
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

HWND TForm::FirstTabStop() const {
    // Depth first through the children, in tab order, into panels.
    std::vector<HWND> pending{GetWindow(Handle(), GW_CHILD)};
    while (!pending.empty()) {
        HWND child = pending.back();
        pending.pop_back();
        if (!child) {
            continue;
        }
        pending.push_back(GetWindow(child, GW_HWNDNEXT));
        if (!IsWindowVisible(child) || !IsWindowEnabled(child)) {
            continue;
        }
        const LONG_PTR style = GetWindowLongPtrW(child, GWL_STYLE);
        if (style & WS_TABSTOP) {
            return child;
        }
        if (GetWindowLongPtrW(child, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) {
            pending.push_back(GetWindow(child, GW_CHILD));
        }
    }
    return nullptr;
}

void TForm::Show() {
    if (Visible()) {
        if (IsIconic(Handle())) {
            lastFocus_ = nullptr;  // shown anew: from the first control again
            ShowWindow(Handle(), SW_RESTORE);
        }
        SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        SetForegroundWindow(Handle());
        return;
    }
    if (OnShow) {
        Guarded(OnShow);  // the form is shown even when its handler failed
    }
    if (!shownBefore_ && params_.position == FormPosition::ScreenCenter) {
        CenterOnScreen();
    }
    // Hidden while minimised (closed from its minimised caption), a form still
    // comes back restored, at the size and place the user left it.
    const bool minimized = IsIconic(Handle()) != FALSE;
    if (!minimized) {
        FitToShowingMonitor();
    }
    shownBefore_ = true;
    lastFocus_ = nullptr;  // each showing starts at the first control
    ShowWindow(Handle(), minimized ? SW_RESTORE : SW_SHOW);
    if (minimized) {
        FitToShowingMonitor();  // its place is known only now
    }
}

void TForm::FitToShowingMonitor() {
    // Laid out for the monitor it shows on, if that is not the one it was made
    // or last shown on (a monitor's scale may also have changed while the form
    // was hidden).
    if (const int dpi = WindowDpi(Handle()); dpi != dpi_) {
        const SIZE size = DesignedSize(dpi);
        ChangeDpi(dpi, RECT{Left(), Top(), Left() + size.cx, Top() + size.cy});
        if (!shownBefore_ && params_.position == FormPosition::ScreenCenter) {
            CenterOnScreen();
        }
    }
}

TForm* TForm::MainFormToTakeOver() const noexcept {
    TForm* main = Application ? Application->MainForm() : nullptr;
    if (!main || main == this || !main->Visible() || !IsWindowEnabled(main->Handle()) ||
        IsIconic(main->Handle())) {
        return nullptr;
    }
    return main;
}

void TForm::HandActivationToMainForm() {
    if (TForm* main = MainFormToTakeOver()) {
        SetActiveWindow(main->Handle());
        // The keyboard focus of the display follows too, or the system may
        // still hand the activation to nobody once this window loses it.
        SetForegroundWindow(main->Handle());
    }
}

void TForm::CheckActivationAfterMinimize() {
    if (!IsIconic(Handle()) || !Visible()) {
        return;  // restored or hidden meanwhile: nothing to hand on
    }
    // Still this window, or none of the program's (the system's choice of
    // the next window may be another program's).
    HWND active = GetActiveWindow();
    HWND foreground = GetForegroundWindow();
    const bool ours = Application && foreground && Application->IsForm(foreground);
    if (active == Handle() || foreground == Handle() || !ours) {
        HandActivationToMainForm();
    }
}

void TForm::Hide() {
    // Handed on before hiding, or the system may activate another program.
    TForm* main = GetActiveWindow() == Handle() ? MainFormToTakeOver() : nullptr;
    if (main) {
        SetActiveWindow(main->Handle());
    }
    ShowWindow(Handle(), SW_HIDE);
    // The keyboard focus of the display follows too, or the system may still
    // hand the activation to nobody once the hidden window loses it.
    if (main) {
        SetForegroundWindow(main->Handle());
    }
}

void TForm::Close() {
    bool canClose = true;
    if (OnCloseQuery) {
        OnCloseQuery(canClose);
    }
    if (!canClose) {
        return;
    }
    if (Application && Application->MainForm() == this) {
        Application->Terminate();
    } else {
        Hide();
    }
}

bool TForm::Visible() const noexcept {
    return IsWindowVisible(Handle()) != FALSE;
}

void TForm::CenterOnScreen() {
    const int left = (GetSystemMetrics(SM_CXSCREEN) - Width()) / 2;
    const int top = (GetSystemMetrics(SM_CYSCREEN) - Height()) / 2;
    SetWindowPos(Handle(), nullptr, std::max(left, 0), std::max(top, 0), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::SetCaption(const std::wstring& caption) {
    SetWindowTextW(Handle(), caption.c_str());
}

int TForm::Left() const {
    return WindowRectOf(Handle()).left;
}
int TForm::Top() const {
    return WindowRectOf(Handle()).top;
}
int TForm::Width() const {
    const RECT rect = WindowRectOf(Handle());
    return rect.right - rect.left;
}
int TForm::Height() const {
    const RECT rect = WindowRectOf(Handle());
    return rect.bottom - rect.top;
}
int TForm::ClientWidth() const {
    return ClientRectOf(Handle()).right;
}
int TForm::ClientHeight() const {
    return ClientRectOf(Handle()).bottom;
}

void TForm::SetWidth(int width) {
    designSize_.cx = MulDiv(width, 96, dpi_);
    outerWidth_ = true;
    SetWindowPos(Handle(), nullptr, 0, 0, width, Height(),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::SetHeight(int height) {
    designSize_.cy = MulDiv(height, 96, dpi_);
    outerHeight_ = true;
    SetWindowPos(Handle(), nullptr, 0, 0, Width(), height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::AddHint(HWND control, const std::wstring& text) {
    hintTexts_.emplace_back(control, text);
    if (hints_) {
        AddTool(control, text);
    }
}

void TForm::RemoveHint(HWND control) noexcept {
    std::erase_if(hintTexts_, [control](const auto& hint) { return hint.first == control; });
    if (!hints_) {
        return;
    }
    TOOLINFOW tool{sizeof tool};
    tool.hwnd = Handle();
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    SendMessageW(hints_.get(), TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

HWND TForm::HintWindow() {
    // Made when first needed (the pointer over a control with a hint), not
    // with the form: one more top-level window costs at start.
    if (!hints_ && !hintTexts_.empty()) {
        hints_.reset(CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                     WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                                     CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, Handle(), nullptr,
                                     GetModuleHandleW(nullptr), nullptr));
        if (!hints_) {
            return nullptr;
        }
        // The tips' text in the system's size for this form's DPI.
        hintFont_ = TipFontForDpi(dpi_);
        SendMessageW(hints_.get(), WM_SETFONT, reinterpret_cast<WPARAM>(hintFont_.get()), FALSE);
        for (const auto& [control, text] : hintTexts_) {
            AddTool(control, text);
        }
    }
    return hints_.get();
}

void TForm::AddTool(HWND control, const std::wstring& text) {
    // The controls hand their pointer messages over (RelayToHints) rather than
    // being subclassed by the tips.
    TOOLINFOW tool{sizeof tool};
    tool.uFlags = TTF_IDISHWND;
    tool.hwnd = Handle();
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = const_cast<wchar_t*>(text.c_str());
    SendMessageW(hints_.get(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void TForm::RelayToHints(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND hints = HintWindow();
    if (!hints) {
        return;
    }
    MSG relayed{control, message, wParam, lParam, static_cast<DWORD>(GetMessageTime()), {}};
    const DWORD position = GetMessagePos();
    relayed.pt = {GET_X_LPARAM(position), GET_Y_LPARAM(position)};
    SendMessageW(hints, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
}

void TForm::Register(TControl* control) {
    controls_.push_back(control);
}

void TForm::Unregister(TControl* control) noexcept {
    std::erase(controls_, control);
    if (defaultButton_ == control) {
        defaultButton_ = nullptr;
    }
    if (cancelButton_ == control) {
        cancelButton_ = nullptr;
    }
}

void TForm::ApplyTabOrder() {
    // The dialog keys walk siblings in Z order: put each parent's children in
    // tab order, those outside it after.
    std::vector<TControl*> ordered = controls_;
    std::stable_sort(ordered.begin(), ordered.end(), [](const TControl* a, const TControl* b) {
        const int orderA = a->TabOrder() < 0 ? INT_MAX : a->TabOrder();
        const int orderB = b->TabOrder() < 0 ? INT_MAX : b->TabOrder();
        return orderA < orderB;
    });
    std::vector<std::pair<HWND, HWND>> lastOfParent;  // parent, last child placed
    for (TControl* control : ordered) {
        HWND parent = GetParent(control->Handle());
        auto last = std::find_if(lastOfParent.begin(), lastOfParent.end(),
                                 [parent](const auto& entry) { return entry.first == parent; });
        HWND after = last == lastOfParent.end() ? HWND_TOP : last->second;
        SetWindowPos(control->Handle(), after, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
        if (last == lastOfParent.end()) {
            lastOfParent.emplace_back(parent, control->Handle());
        } else {
            last->second = control->Handle();
        }
    }
}

}  // namespace korvane::ui
