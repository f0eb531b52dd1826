#include "ui/framework/form.h"

#include <oleacc.h>

#include "ui/framework/application.h"
#include "ui/framework/dpi.h"
#include "ui/framework/form_internal.h"
#include "ui/framework/guard.h"
#include "ui/resource_ids.h"

namespace korvane::ui {
namespace {

using detail::ClientRectOf;
using detail::FormStyle;
using detail::kCheckActivationAfterMinimize;
using detail::kFormExStyle;
using detail::kMakeControlsInView;
using detail::WindowRectOf;

constexpr wchar_t kFormClass[] = L"KorvaneForm";

// The application icon at the size the system asks for.
HICON ApplicationIcon(int metricX, int metricY) {
    return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_KORVANE),
                                         IMAGE_ICON, GetSystemMetrics(metricX),
                                         GetSystemMetrics(metricY), LR_SHARED));
}

void RegisterFormClass(WNDPROC procedure) {
    WNDCLASSEXW existing{sizeof existing};
    if (GetClassInfoExW(GetModuleHandleW(nullptr), kFormClass, &existing)) {
        return;
    }
    WNDCLASSEXW windowClass{sizeof windowClass};
    // Double-clicks are told to the form's graphic controls (labels).
    windowClass.style = CS_DBLCLKS;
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
    outerWidth_ = params.clientWidth <= 0;
    outerHeight_ = params.clientHeight <= 0;
    designSize_ = {outerWidth_ ? params.width : params.clientWidth,
                   outerHeight_ ? params.height : params.clientHeight};
    // Forms after the first belong to the application's hidden window: no
    // taskbar button of their own, yet the main form can come in front of
    // them. The main form takes them along when it is minimised.
    HWND owner = Application && Application->MainForm() ? Application->OwnerWindow() : nullptr;
    const SIZE size = DesignedSize(dpi_);
    // A form to be centred is made there: its first showing then has nothing
    // to move, unless its size changed meanwhile.
    POINT place{CW_USEDEFAULT, CW_USEDEFAULT};
    if (params.position == FormPosition::ScreenCenter) {
        place = CenteredOn(PlacingMonitor(), size);
    }
    CreateWindowExW(kFormExStyle, kFormClass, params.caption.c_str(), FormStyle(params), place.x,
                    place.y, size.cx, size.cy, owner, nullptr, GetModuleHandleW(nullptr), this);
    FitToMonitor();
}

TForm::~TForm() {
    accessible_.Disconnect();  // a client holding its object gets errors from now on
    hints_.reset();
    if (Handle()) {
        SetWindowLongPtrW(Handle(), GWLP_USERDATA, 0);  // nothing reaches a dying form
    }
    window_.reset();
}

long TForm::AccessibleRole() const noexcept {
    return params_.accessibleAsDialog ? ROLE_SYSTEM_DIALOG : ROLE_SYSTEM_CLIENT;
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
    if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) {
        RelayPointerOverGraphics(message, wParam, lParam);
    }
    if (auto result = graphics_.HandleMessage(message, wParam, lParam)) {
        return *result;
    }
    switch (message) {
        case WM_COMMAND:
            return HandleCommand(wParam);
        case WM_ERASEBKGND:
            return 1;  // painted with everything else, in one piece
        case WM_PAINT: {
            PaintBuffer buffer(Handle());
            PaintClient(buffer.dc(), buffer.area());
            return 0;
        }
        case WM_PRINTCLIENT: {
            HDC dc = reinterpret_cast<HDC>(wParam);
            const int saved = SaveDC(dc);
            PaintClient(dc, ClientRectOf(Handle()));
            RestoreDC(dc, saved);
            return 0;
        }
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
        case kMakeControlsInView:
            FitControlsToView();
            return 0;
        case kCheckActivationAfterMinimize:
            CheckActivationAfterMinimize();
            return 0;
        case WM_GETOBJECT:
            if (auto answer = AnswerGetObject(*this, wParam, lParam)) {
                return *answer;
            }
            break;
        case kAccessibleDefaultAction:
            DoDefaultActionNow(*this, wParam, lParam);
            return 0;
        case WM_CLOSE:
            Close();
            return 0;
        case WM_QUERYENDSESSION:
            return OnQueryEndSession && !OnQueryEndSession() ? FALSE : TRUE;
        case WM_ENDSESSION:
            if (wParam && Application) {
                Application->FinishWaitsBeforeEnd();
                // Signed out for an update, the program must end itself: the
                // session goes on and will not end it.
                if (lParam & ENDSESSION_CLOSEAPP) {
                    Application->EndWithSession();
                }
            }
            return 0;
        case WM_SYSCOMMAND:
            if (RunMenuCommand(wParam)) {
                return 0;
            }
            break;
        case WM_INITMENUPOPUP:
            if (HIWORD(lParam)) {  // the system menu
                UpdateCommands();
            }
            break;
        case WM_SETTINGCHANGE:
            // The high-contrast mode, or a change the system names only by
            // its section (a colour scheme).
            if (wParam == SPI_SETHIGHCONTRAST || wParam == 0) {
                RepaintForNewColors(false);
            }
            break;
        case WM_SYSCOLORCHANGE:
            RepaintForNewColors(true);
            break;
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

void TForm::PaintClient(HDC dc, const RECT& area) {
    // The windowed controls are left out (WS_CLIPCHILDREN); the graphic ones
    // are drawn over the background, each within its bounds.
    FillSolid(dc, area, ContrastColor(params_.color, COLOR_BTNFACE));
    graphics_.Paint(dc, area);
}

LRESULT TForm::HandleCommand(WPARAM wParam) {
    // Enter and Esc from the dialog keys come as IDOK and IDCANCEL.
    const WORD id = LOWORD(wParam);
    // A minimised form shows no button to press, whatever sent the key.
    if ((id == IDOK || id == IDCANCEL) && IsIconic(Handle())) {
        return 0;
    }
    TControl* button = id == IDOK ? defaultButton_ : id == IDCANCEL ? cancelButton_ : nullptr;
    if (button && button->Enabled() && button->Visible()) {
        button->Click();
    }
    return 0;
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

void TForm::Register(TControl* control) {
    controls_.push_back(control);
    if (shownBefore_ && control->WaitsForWindow()) {
        PostMessageW(Handle(), kMakeControlsInView, 0, 0);
    }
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

}  // namespace korvane::ui
