#include "ui/framework/control.h"

#include <commctrl.h>
#include <oleacc.h>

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
      graphicParent_(parent.AsControl() && parent.AsControl()->IsGraphic() ? parent.AsControl()
                                                                           : nullptr),
      parent_(parent.WindowForChildren()),
      params_(params),
      tabOrder_(params.tabOrder),
      fontStyle_(params.font.value_or(parent.Form().Font())) {
    font_ = CreateFontFor(fontStyle_, form_.Dpi());
}

TControl::~TControl() {
    accessible_.Disconnect();  // a client holding its object gets errors from now on
    form_.Unregister(this);
    if (graphic_) {
        form_.RemoveHint(this);
        form_.Graphics().Remove(this);
        Invalidate();  // its area shows what lies beneath
    } else if (window_) {
        form_.RemoveHint(this);
        Detach();
        window_.reset();
    }
}

HWND TControl::WindowForChildren() const noexcept {
    return graphic_ ? parent_ : Handle();
}

RECT TControl::DesignedRect() const {
    // A graphic panel's place, then the control's own: each scaled on its own,
    // so a control lands on the same pixel whatever holds it.
    const POINT origin =
        graphicParent_ ? POINT{graphicParent_->rect_.left, graphicParent_->rect_.top} : POINT{0, 0};
    const Bounds& b = params_.bounds;
    const int left = origin.x + Scale(b.left);
    const int top = origin.y + Scale(b.top);
    return {left, top, left + Scale(b.width), top + Scale(b.height)};
}

RECT TControl::BoundsRect() const {
    if (graphic_) {
        return rect_;
    }
    if (!window_) {
        return DesignedRect();  // where its window will be
    }
    RECT rect{};
    GetWindowRect(Handle(), &rect);
    MapWindowPoints(HWND_DESKTOP, parent_, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

RECT TControl::ParentArea() const {
    if (graphicParent_) {
        return graphicParent_->BoundsRect();
    }
    RECT client{};
    GetClientRect(parent_, &client);
    return client;
}

RECT TControl::ClientRect() const {
    if (graphic_ || !window_) {
        const RECT bounds = BoundsRect();
        return {0, 0, bounds.right - bounds.left, bounds.bottom - bounds.top};
    }
    RECT client{};
    GetClientRect(Handle(), &client);
    return client;
}

std::vector<int> TControl::TabPath() const {
    std::vector<int> path = graphicParent_ ? graphicParent_->TabPath() : std::vector<int>{};
    path.push_back(tabOrder_);
    return path;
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
    if (graphic_) {
        font_ = std::move(font);
        Invalidate();
        rect_ = DesignedRect();
        form_.MoveHint(this);
        Invalidate();
        return;
    }
    if (!window_) {
        font_ = std::move(font);  // the window is made for the DPI of its day
        return;
    }
    SendMessageW(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), FALSE);
    font_ = std::move(font);  // the old one only once the window has let it go
    const RECT place = DesignedRect();
    SetWindowPos(Handle(), nullptr, place.left, place.top, place.right - place.left,
                 place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TControl::CreateSystemControl(const wchar_t* className, DWORD style, DWORD exStyle) {
    WaitForWindow(style, [this, className, style, exStyle] {
        const RECT place = DesignedRect();
        window_.reset(
            CreateWindowExW(exStyle, className, caption_.c_str(), WindowStyle(style), place.left,
                            place.top, place.right - place.left, place.bottom - place.top, parent_,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(form_.NextControlId())),
                            GetModuleHandleW(nullptr), nullptr));
        if (window_) {
            originalProc_ = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
                window_.get(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TControl::SubclassProc)));
            subclassed_ = originalProc_ != nullptr;
        }
    });
}

void TControl::WaitForWindow(DWORD style, std::function<void()> make) {
    // Until the window is made, the control keeps what it would hold.
    caption_ = params_.caption;
    visible_ = (style & WS_VISIBLE) != 0;
    makeWindow_ = std::move(make);
    form_.Register(this);
}

DWORD TControl::WindowStyle(DWORD style) const noexcept {
    style = (style & ~WS_VISIBLE) | WS_CHILD;
    style |= visible_ ? WS_VISIBLE : 0;
    style |= enabled_ ? 0 : WS_DISABLED;
    return style;
}

HWND TControl::Handle() const {
    if (makeWindow_) {
        const_cast<TControl*>(this)->MakeWindow();
    }
    return window_.get();
}

void TControl::MakeWindow() {
    if (!makeWindow_) {
        return;
    }
    std::exchange(makeWindow_, nullptr)();
    if (window_) {
        Attach();
        form_.ApplyTabOrder();
        WindowMade();
    }
}

void TControl::CreateGraphicControl() {
    graphic_ = true;
    caption_ = params_.caption;
    rect_ = DesignedRect();
    form_.Register(this);
    form_.Graphics().Add(this);
    if (!params_.hint.empty()) {
        form_.AddHint(this);
    }
    Invalidate();
}

void TControl::Attach() {
    RememberControl(Handle(), this);
    SendMessageW(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
    if (!params_.hint.empty()) {
        form_.AddHint(this);
    }
}

void TControl::Detach() noexcept {
    HWND window = Handle();
    if (const auto found = FindControl(window); found != Controls().end()) {
        Controls().erase(found);
    }
    // The window keeps SubclassProc, which passes whatever still comes to the
    // class's own procedure.
    subclassed_ = false;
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
    if (message == WM_GETOBJECT) {
        if (auto answer = AnswerGetObject(*this, wParam, lParam)) {
            return *answer;
        }
    }
    if (!Params().hint.empty() && message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) {
        form_.RelayToHints(Handle(), message, wParam, lParam);
    }
    LRESULT result = 0;
    Guarded([&] { result = WindowProc(message, wParam, lParam); });
    return result;
}

void TControl::Paint(HDC, const RECT&) {}

LRESULT TControl::Perform(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!graphic_) {
        return SendMessageW(Handle(), message, wParam, lParam);
    }
    LRESULT result = 0;
    Guarded([&] { result = WindowProc(message, wParam, lParam); });
    return result;
}

LRESULT TControl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return DefaultProc(message, wParam, lParam);
}

LRESULT TControl::DefaultProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (graphic_) {
        return 0;  // no window, no class of its own: nothing more to do
    }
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

std::wstring TControl::Caption() const {
    return window_ ? TWinControl::Caption() : caption_;
}

void TControl::SetCaption(const std::wstring& caption) {
    if (window_) {
        SetWindowTextW(window_.get(), caption.c_str());
    } else {
        caption_ = caption;
    }
    Invalidate();
}

bool TControl::Enabled() const noexcept {
    return window_ ? IsWindowEnabled(window_.get()) != FALSE : enabled_;
}

void TControl::SetEnabled(bool enabled) {
    if (enabled == Enabled()) {
        return;
    }
    if (window_) {
        // The system tells of its window's new state itself.
        EnableWindow(window_.get(), enabled ? TRUE : FALSE);
        return;
    }
    enabled_ = enabled;
    Invalidate();
    NotifyAccessible(EVENT_OBJECT_STATECHANGE);
}

bool TControl::Visible() const noexcept {
    return window_ ? (GetWindowLongPtrW(window_.get(), GWL_STYLE) & WS_VISIBLE) != 0 : visible_;
}

void TControl::SetVisible(bool visible) {
    if (window_) {
        ShowWindow(window_.get(), visible ? SW_SHOWNA : SW_HIDE);
    } else if (visible != visible_) {
        visible_ = visible;
        Invalidate();
    }
}

long TControl::AccessibleRole() const {
    return ROLE_SYSTEM_CLIENT;
}

std::wstring TControl::AccessibleName() const {
    if (!params_.accessibleName.empty()) {
        return params_.accessibleName;
    }
    std::wstring name = Caption();
    name.erase(0, name.find_first_not_of(L' '));
    name.erase(name.find_last_not_of(L' ') + 1);
    return name;
}

long TControl::AccessibleState() const {
    long state = 0;
    if (!Enabled()) {
        state |= STATE_SYSTEM_UNAVAILABLE;
    }
    if (!InView()) {
        state |= STATE_SYSTEM_INVISIBLE;
    }
    if (Focusable()) {
        state |= STATE_SYSTEM_FOCUSABLE;
        if (Focused()) {
            state |= STATE_SYSTEM_FOCUSED;
        }
    }
    return state;
}

RECT TControl::ScreenRect() const {
    RECT rect = BoundsRect();
    MapWindowPoints(parent_, HWND_DESKTOP, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

bool TControl::InView() const {
    if (!Visible() || !IsWindowVisible(parent_) || (graphicParent_ && !graphicParent_->Visible())) {
        return false;
    }
    const RECT bounds = BoundsRect();
    RECT client{};
    GetClientRect(parent_, &client);
    RECT shown{};
    return IntersectRect(&shown, &bounds, &client) != FALSE;
}

void TControl::SetFocus() {
    if (!graphic_) {
        ::SetFocus(Handle());  // a control given the focus is used: it gets its window
    } else if (TakesFocus()) {
        form_.Graphics().Focus(this);
    }
}

bool TControl::Focusable() const noexcept {
    return graphic_ ? TakesFocus() : tabOrder_ >= 0;
}

bool TControl::Focused() const {
    if (graphic_) {
        return form_.Graphics().Focused() == this;
    }
    return window_ && GetFocus() == window_.get();
}

bool TControl::ShowsFocus() const {
    return Focused() && !(SendMessageW(form_.Handle(), WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS);
}

void TControl::Invalidate() {
    if (graphic_) {
        // A hidden window is painted whole when shown: nothing to ask of the
        // system (under Wine a round trip to its server) before then.
        if (IsWindowVisible(parent_)) {
            InvalidateRect(parent_, &rect_, FALSE);
        }
    } else if (window_) {
        InvalidateRect(window_.get(), nullptr, FALSE);
    }
}

void TControl::SetDeviceSize(int width, int height) {
    if (!graphic_) {
        SetWindowPos(Handle(), nullptr, 0, 0, width, height,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    if (width == rect_.right - rect_.left && height == rect_.bottom - rect_.top) {
        return;
    }
    Invalidate();
    rect_.right = rect_.left + width;
    rect_.bottom = rect_.top + height;
    form_.MoveHint(this);
    Invalidate();
}

POINT TControl::ToScreen(POINT client) const {
    const RECT bounds = graphic_ ? rect_ : RECT{};
    POINT at{client.x + bounds.left, client.y + bounds.top};
    ClientToScreen(graphic_ ? parent_ : Handle(), &at);
    return at;
}

void TControl::CaptureMouse() {
    if (graphic_) {
        form_.Graphics().Capture(this);
    } else {
        SetCapture(Handle());
    }
}

void TControl::ReleaseMouse() {
    if (graphic_) {
        form_.Graphics().Release(this);
    } else if (GetCapture() == Handle()) {
        ReleaseCapture();
    }
}

bool TControl::HasMouseCapture() const {
    return graphic_ ? form_.Graphics().HasCapture(this) : GetCapture() == Handle();
}

bool TControl::PointerIsOver() const {
    POINT at{};
    if (!GetCursorPos(&at)) {
        return false;
    }
    // The window the pointer is over: another one in front counts as left.
    HWND under = WindowFromPoint(at);
    if (graphic_) {
        if (under != parent_) {
            return false;
        }
        ScreenToClient(parent_, &at);
        const RECT bounds = BoundsRect();
        return PtInRect(&bounds, at) != FALSE;
    }
    return under && (under == window_.get() || IsChild(window_.get(), under));
}

void TControl::TrackMouseLeave() {
    if (!graphic_) {  // the form tracks the pointer for its graphic controls
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, Handle(), 0};
        TrackMouseEvent(&track);
    }
}

void TControl::StartTimer(UINT_PTR id, UINT milliseconds) {
    if (graphic_) {
        form_.Graphics().StartTimer(this, id, milliseconds);
    } else {
        SetTimer(Handle(), id, milliseconds, nullptr);
    }
}

void TControl::StopTimer(UINT_PTR id) {
    if (graphic_) {
        form_.Graphics().StopTimer(this, id);
    } else if (window_) {
        KillTimer(window_.get(), id);
    }
}

}  // namespace korvane::ui
