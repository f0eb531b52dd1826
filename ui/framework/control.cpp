#include "ui/framework/control.h"

#include <commctrl.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "ui/framework/form.h"
#include "ui/framework/guard.h"

namespace korvane::ui {
namespace {

// The program's controls by window: a few dozen at most. Kept here, not as
// window properties or through the common controls' subclassing: under Wine
// each of those is a round trip to the server, for every message.
std::vector<std::pair<HWND, TControl*>>& Controls() {
    static std::vector<std::pair<HWND, TControl*>> controls;
    return controls;
}

auto FindControl(HWND window) {
    return std::find_if(Controls().begin(), Controls().end(),
                        [window](const auto& entry) { return entry.first == window; });
}

void RememberControl(HWND window, TControl* control) {
    if (const auto found = FindControl(window); found != Controls().end()) {
        found->second = control;
    } else {
        Controls().emplace_back(window, control);
    }
}

void RegisterCustomClass(const wchar_t* className, WNDPROC procedure, UINT classStyle) {
    WNDCLASSEXW existing{sizeof existing};
    if (GetClassInfoExW(GetModuleHandleW(nullptr), className, &existing)) {
        return;
    }
    // No background brush: these controls paint every pixel themselves.
    WNDCLASSEXW windowClass{sizeof windowClass};
    windowClass.style = CS_HREDRAW | CS_VREDRAW | classStyle;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = className;
    RegisterClassExW(&windowClass);
}

// Whether a window has a frame or scroll bars, drawn outside its client area.
bool HasNonClientArea(HWND window) {
    const auto style = GetWindowLongPtrW(window, GWL_STYLE);
    const auto exStyle = GetWindowLongPtrW(window, GWL_EXSTYLE);
    return (style & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME | WS_HSCROLL | WS_VSCROLL)) != 0 ||
           (exStyle &
            (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE | WS_EX_WINDOWEDGE | WS_EX_DLGMODALFRAME)) != 0;
}

}  // namespace

std::optional<LRESULT> ReflectToControl(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND source = nullptr;
    switch (message) {
        case WM_COMMAND:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
            source = reinterpret_cast<HWND>(lParam);
            break;
        case WM_NOTIFY:
            source = reinterpret_cast<const NMHDR*>(lParam)->hwndFrom;
            break;
        case WM_DRAWITEM:
            source = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->hwndItem;
            break;
        default:
            return std::nullopt;
    }
    TControl* control = source ? TControl::FromHandle(source) : nullptr;
    return control ? control->ParentNotification(message, wParam, lParam) : std::nullopt;
}

TControl::TControl(TWinControl& parent, const ControlParams& params)
    : form_(parent.Form()),
      parent_(parent.Handle()),
      params_(params),
      tabOrder_(params.tabOrder),
      fontStyle_(params.font.value_or(parent.Form().Font())) {
    font_ = CreateFontFor(fontStyle_, form_.Dpi());
}

TControl::~TControl() {
    form_.Unregister(this);
    if (Handle()) {
        form_.RemoveHint(Handle());
        Detach();
        window_.reset();
    }
}

TControl* TControl::FromHandle(HWND window) noexcept {
    const auto found = FindControl(window);
    return found == Controls().end() ? nullptr : found->second;
}

int TControl::Scale(int designPixels) const {
    return form_.Scale(designPixels);
}

void TControl::ChangeDpi() {
    unique_hfont font = CreateFontFor(fontStyle_, form_.Dpi());
    SendMessageW(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), FALSE);
    font_ = std::move(font);  // the old one only once the window has let it go
    const Bounds& b = params_.bounds;
    SetWindowPos(Handle(), nullptr, Scale(b.left), Scale(b.top), Scale(b.width), Scale(b.height),
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void TControl::CreateSystemControl(const wchar_t* className, DWORD style, DWORD exStyle) {
    const Bounds& b = params_.bounds;
    window_.reset(
        CreateWindowExW(exStyle, className, params_.caption.c_str(), style | WS_CHILD,
                        Scale(b.left), Scale(b.top), Scale(b.width), Scale(b.height), parent_,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(form_.NextControlId())),
                        GetModuleHandleW(nullptr), nullptr));
    if (Handle()) {
        originalProc_ = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
            Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TControl::SubclassProc)));
        subclassed_ = originalProc_ != nullptr;
        Attach();
    }
}

void TControl::CreateCustomControl(const wchar_t* className, DWORD style, DWORD exStyle,
                                   UINT classStyle) {
    RegisterCustomClass(className, CustomProc, classStyle);
    const Bounds& b = params_.bounds;
    CreateWindowExW(exStyle, className, params_.caption.c_str(), style | WS_CHILD, Scale(b.left),
                    Scale(b.top), Scale(b.width), Scale(b.height), parent_,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(form_.NextControlId())),
                    GetModuleHandleW(nullptr), this);
    if (Handle()) {
        Attach();
    }
}

void TControl::Attach() {
    RememberControl(Handle(), this);
    SendMessageW(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
    form_.Register(this);
    if (!params_.hint.empty()) {
        form_.AddHint(Handle(), params_.hint);
    }
}

void TControl::Detach() noexcept {
    HWND window = Handle();
    if (const auto found = FindControl(window); found != Controls().end()) {
        Controls().erase(found);
    }
    // A subclassed window keeps SubclassProc, which passes whatever still
    // comes to the class's own procedure.
    subclassed_ = false;
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
}

LRESULT CALLBACK TControl::CustomProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* self =
            static_cast<TControl*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->window_.reset(window);
    }
    auto* self = reinterpret_cast<TControl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return self->Dispatch(message, wParam, lParam);
}

LRESULT CALLBACK TControl::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (TControl* self = FromHandle(window); self && self->subclassed_) {
        return self->Dispatch(message, wParam, lParam);
    }
    const auto classProc = reinterpret_cast<WNDPROC>(GetClassLongPtrW(window, GCLP_WNDPROC));
    return CallWindowProcW(classProc, window, message, wParam, lParam);
}

LRESULT TControl::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCDESTROY) {
        // Destroyed with its parent: forget the window, it is gone.
        HWND window = Handle();
        const WNDPROC original = subclassed_ ? originalProc_ : nullptr;
        Detach();
        window_.release();
        return original ? CallWindowProcW(original, window, message, wParam, lParam)
                        : DefWindowProcW(window, message, wParam, lParam);
    }
    if (!Params().hint.empty() && message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) {
        form_.RelayToHints(Handle(), message, wParam, lParam);
    }
    LRESULT result = 0;
    Guarded([&] {
        if (!subclassed_ && message == WM_ERASEBKGND) {
            result = 1;
        } else if (!subclassed_ && message == WM_NCPAINT && !HasNonClientArea(Handle())) {
            // Nothing to draw there; the system's handling would still take a
            // device context for it, a costly round trip under Wine.
            result = 0;
        } else if (!subclassed_ && message == WM_PAINT) {
            PaintBuffer buffer(Handle());
            Paint(buffer.dc(), buffer.client());
        } else if (!subclassed_ && message == WM_PRINTCLIENT) {
            RECT client{};
            GetClientRect(Handle(), &client);
            HDC dc = reinterpret_cast<HDC>(wParam);
            const int saved = SaveDC(dc);  // the caller's DC is left as it was
            Paint(dc, client);
            RestoreDC(dc, saved);
        } else {
            result = WindowProc(message, wParam, lParam);
        }
    });
    return result;
}

void TControl::Paint(HDC, const RECT&) {}

LRESULT TControl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return DefaultProc(message, wParam, lParam);
}

LRESULT TControl::DefaultProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return subclassed_ ? CallWindowProcW(originalProc_, Handle(), message, wParam, lParam)
                       : DefWindowProcW(Handle(), message, wParam, lParam);
}

std::optional<LRESULT> TControl::ParentNotification(UINT, WPARAM, LPARAM) {
    return std::nullopt;
}

std::wstring TWinControl::Caption() const {
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(Handle())) + 1, L'\0');
    text.resize(
        static_cast<size_t>(GetWindowTextW(Handle(), text.data(), static_cast<int>(text.size()))));
    return text;
}

void TControl::SetCaption(const std::wstring& caption) {
    SetWindowTextW(Handle(), caption.c_str());
    InvalidateRect(Handle(), nullptr, FALSE);
}

bool TControl::Enabled() const noexcept {
    return IsWindowEnabled(Handle()) != FALSE;
}

void TControl::SetEnabled(bool enabled) {
    EnableWindow(Handle(), enabled ? TRUE : FALSE);
}

bool TControl::Visible() const noexcept {
    return (GetWindowLongPtrW(Handle(), GWL_STYLE) & WS_VISIBLE) != 0;
}

void TControl::SetVisible(bool visible) {
    ShowWindow(Handle(), visible ? SW_SHOWNA : SW_HIDE);
}

void TControl::SetFocus() {
    ::SetFocus(Handle());
}

}  // namespace korvane::ui
