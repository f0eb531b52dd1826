#include "ui/framework/accessibility.h"

#include <oleacc.h>

#include <algorithm>
#include <utility>

#include "platform/accessibility_library.h"
#include "ui/framework/control.h"
#include "ui/framework/form.h"

namespace korvane::ui {
namespace {

using accessibility::AllocString;

// A control's place in reading order: the places of the graphic panels it
// lies on, outermost first, then its own; each its top, then its left.
std::vector<std::pair<int, int>> ReadingPlace(const TControl& control) {
    std::vector<std::pair<int, int>> place;
    if (const TControl* panel = control.GraphicParent()) {
        place = ReadingPlace(*panel);
    }
    const RECT bounds = control.BoundsRect();
    place.emplace_back(bounds.top, bounds.left);
    return place;
}

void SetEmpty(VARIANT* variant) {
    variant->vt = VT_EMPTY;
}

void SetChildId(VARIANT* variant, long id) {
    variant->vt = VT_I4;
    variant->lVal = id;
}

HRESULT ReturnString(const std::wstring& text, BSTR* out) {
    if (text.empty()) {
        return S_FALSE;
    }
    *out = AllocString(text);
    return *out ? S_OK : E_OUTOFMEMORY;
}

RECT ClientOnScreen(HWND window) {
    RECT rect{};
    GetClientRect(window, &rect);
    MapWindowPoints(window, HWND_DESKTOP, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// A windowed control's object, as a child its form hands out.
IDispatch* DispatchOf(TControl& control) {
    return control.Accessible().Object(control);
}

}  // namespace

// The object of a form's client area or of a windowed control. It holds its
// owner by a plain pointer that the owner's destructor clears (Disconnect):
// after that every call answers CO_E_OBJNOTCONNECTED. Its window, which
// WindowFromAccessibleObject asks for, comes through IOleWindow.
class AccessibleObject final : public IAccessible, public IOleWindow {
  public:
    explicit AccessibleObject(TWinControl& owner) : owner_(&owner), thread_(GetCurrentThreadId()) {}
    AccessibleObject(const AccessibleObject&) = delete;
    AccessibleObject& operator=(const AccessibleObject&) = delete;

    void Disconnect() noexcept { owner_ = nullptr; }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (!object) {
            return E_POINTER;
        }
        if (riid == __uuidof(IUnknown) || riid == __uuidof(IDispatch) ||
            riid == __uuidof(IAccessible)) {
            *object = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        if (riid == __uuidof(IOleWindow)) {
            *object = static_cast<IOleWindow*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override {
        return static_cast<ULONG>(InterlockedIncrement(&references_));
    }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG left = InterlockedDecrement(&references_);
        if (left == 0) {
            delete this;
        }
        return static_cast<ULONG>(left);
    }

    // IOleWindow
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
        if (!window) {
            return E_POINTER;
        }
        *window = nullptr;
        return Answer([&] {
            TControl* control = owner_->AsControl();
            *window = control ? control->WindowIfMade() : owner_->Handle();
            return *window ? S_OK : E_FAIL;
        });
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // IDispatch: no type information; clients call IAccessible's own methods.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (!count) {
            return E_POINTER;
        }
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        if (info) {
            *info = nullptr;
        }
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return E_NOTIMPL;
    }

    // IAccessible
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        if (!parent) {
            return E_POINTER;
        }
        *parent = nullptr;
        return Answer([&]() -> HRESULT {
            if (TControl* control = owner_->AsControl()) {
                TForm& form = control->Form();
                *parent = form.Accessible().Object(form);
                return S_OK;
            }
            return accessibility::CreateStdAccessibleObject(owner_->Handle(), OBJID_WINDOW,
                                                            __uuidof(IDispatch),
                                                            reinterpret_cast<void**>(parent));
        });
    }

    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
        if (!count) {
            return E_POINTER;
        }
        *count = 0;
        return Answer([&] {
            *count = ChildCount();
            return S_OK;
        });
    }

    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** dispatch) override {
        if (!dispatch) {
            return E_POINTER;
        }
        *dispatch = nullptr;
        return Answer([&]() -> HRESULT {
            const Target target = Resolve(child);
            if (!target.valid || target.self) {
                return E_INVALIDARG;
            }
            if (target.item < 0 && target.control->HasOwnAccessibleObject()) {
                *dispatch = DispatchOf(*target.control);
                return S_OK;
            }
            return S_FALSE;  // a simple child: its parent answers for it
        });
    }

    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        return StringOf(child, name, [](const Target& target) {
            return target.item >= 0 ? target.Item().name
                   : target.control ? target.control->AccessibleName()
                                    : target.form->Caption();
        });
    }

    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        return StringOf(child, value, [](const Target& target) {
            if (target.item >= 0 || !target.control) {
                return std::wstring();
            }
            return target.control->AccessibleValue().value_or(std::wstring());
        });
    }

    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
        return StringOf(child, description, [](const Target& target) {
            return target.item < 0 && target.control ? target.control->AccessibleDescription()
                                                     : std::wstring();
        });
    }

    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        return NumberOf(child, role, [](const Target& target) {
            return target.item >= 0 ? target.Item().role
                   : target.control ? target.control->AccessibleRole()
                                    : target.form->AccessibleRole();
        });
    }

    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        return NumberOf(child, state, [](const Target& target) {
            if (target.item >= 0) {
                return target.Item().state;
            }
            if (target.control) {
                return target.control->AccessibleState();
            }
            HWND window = target.form->Handle();
            long formState = STATE_SYSTEM_FOCUSABLE;
            formState |= IsWindowVisible(window) ? 0 : STATE_SYSTEM_INVISIBLE;
            formState |= IsWindowEnabled(window) ? 0 : STATE_SYSTEM_UNAVAILABLE;
            formState |= GetFocus() == window ? STATE_SYSTEM_FOCUSED : 0;
            return formState;
        });
    }

    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
        return StringOf(child, help, [](const Target&) { return std::wstring(); });
    }

    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT, long* topic) override {
        if (file) {
            *file = nullptr;
        }
        if (topic) {
            *topic = -1;
        }
        return Answer([] { return S_FALSE; });
    }

    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
        return StringOf(child, shortcut, [](const Target& target) {
            return target.item < 0 && target.control ? target.control->AccessibleShortcut()
                                                     : std::wstring();
        });
    }

    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
        if (!focus) {
            return E_POINTER;
        }
        SetEmpty(focus);
        return Answer([&]() -> HRESULT {
            HWND focused = GetFocus();
            if (!focused) {
                return S_FALSE;
            }
            if (TControl* control = owner_->AsControl()) {
                if (focused != control->WindowIfMade()) {
                    return S_FALSE;
                }
                const int item = FirstItemWith(*control, STATE_SYSTEM_FOCUSED);
                SetChildId(focus, item >= 0 ? item + 1 : CHILDID_SELF);
                return S_OK;
            }
            if (focused == owner_->Handle()) {
                // A graphic control holds the form's focus: that child.
                const std::vector<TControl*> elements = AccessibleElements(owner_->Form());
                TControl* graphic = owner_->Form().Graphics().Focused();
                const auto found = std::find(elements.begin(), elements.end(), graphic);
                SetChildId(focus, found == elements.end()
                                      ? CHILDID_SELF
                                      : static_cast<long>(found - elements.begin() + 1));
                return S_OK;
            }
            TControl* control = TControl::FromHandle(focused);
            if (!control || &control->Form() != &owner_->Form() ||
                !control->IsAccessibleElement()) {
                return S_FALSE;
            }
            focus->vt = VT_DISPATCH;
            focus->pdispVal = DispatchOf(*control);
            return S_OK;
        });
    }

    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
        if (!selection) {
            return E_POINTER;
        }
        SetEmpty(selection);
        return Answer([&]() -> HRESULT {
            TControl* control = owner_->AsControl();
            const int item = control ? FirstItemWith(*control, STATE_SYSTEM_SELECTED) : -1;
            if (item < 0) {
                return S_FALSE;
            }
            SetChildId(selection, item + 1);
            return S_OK;
        });
    }

    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        return StringOf(child, action, [](const Target& target) { return target.Action(); });
    }

    // Every object that takes the keyboard focus takes it here, as Tab gives
    // it; a list's items also take the selection, one item selected at a
    // time. Done at once: it opens nothing, so the client may read the new
    // state as soon as the call returns.
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override {
        return Answer([&]() -> HRESULT {
            const Target target = Resolve(child);
            if (!target.valid) {
                return E_INVALIDARG;
            }
            TControl* control = target.control;
            if (target.item < 0 && (!control || !control->Focusable())) {
                return DISP_E_MEMBERNOTFOUND;  // neither focus nor selection to take
            }
            // A single selection: the other flags, and the selection of an
            // object that has no items, are not for these objects.
            const long supported =
                target.item < 0 ? SELFLAG_TAKEFOCUS : SELFLAG_TAKEFOCUS | SELFLAG_TAKESELECTION;
            if ((flags & ~supported) != 0) {
                return E_INVALIDARG;
            }
            if (!IsWindowEnabled(control->Form().Handle()) || !control->Enabled() ||
                !control->InView()) {
                return E_FAIL;
            }
            if (flags == SELFLAG_NONE) {
                return S_OK;  // asked to change nothing
            }
            if (target.item < 0) {
                control->SetFocus();
                return S_OK;
            }
            // The focus alone leaves the selection as it is; in a list of one
            // selection it can stand only on the selected item.
            if (flags == SELFLAG_TAKEFOCUS &&
                !(target.Item().state & STATE_SYSTEM_SELECTED)) {
                return E_INVALIDARG;
            }
            return control->SelectAccessibleItem(target.item, flags & SELFLAG_TAKEFOCUS,
                                                 flags & SELFLAG_TAKESELECTION)
                       ? S_OK
                       : DISP_E_MEMBERNOTFOUND;
        });
    }

    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height,
                                          VARIANT child) override {
        if (!left || !top || !width || !height) {
            return E_POINTER;
        }
        *left = *top = *width = *height = 0;
        return Answer([&]() -> HRESULT {
            const Target target = Resolve(child);
            if (!target.valid) {
                return E_INVALIDARG;
            }
            const RECT place = target.item >= 0 ? target.Item().screenRect
                               : target.control ? target.control->ScreenRect()
                                                : ClientOnScreen(target.form->Handle());
            *left = place.left;
            *top = place.top;
            *width = place.right - place.left;
            *height = place.bottom - place.top;
            return S_OK;
        });
    }

    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
        if (!end) {
            return E_POINTER;
        }
        SetEmpty(end);
        return Answer([&]() -> HRESULT {
            const Target from = Resolve(start);
            if (!from.valid) {
                return E_INVALIDARG;
            }
            const long count = ChildCount();
            const long at = start.lVal;
            long to = 0;
            switch (direction) {
                case NAVDIR_FIRSTCHILD:
                case NAVDIR_LASTCHILD:
                    if (!from.self) {
                        return E_INVALIDARG;
                    }
                    to = direction == NAVDIR_FIRSTCHILD ? 1 : count;
                    break;
                case NAVDIR_NEXT:
                case NAVDIR_PREVIOUS:
                    if (from.self) {
                        return S_FALSE;  // siblings of the object itself: its parent's
                    }
                    to = direction == NAVDIR_NEXT ? at + 1 : at - 1;
                    break;
                default:
                    return S_FALSE;
            }
            if (to < 1 || to > count) {
                return S_FALSE;
            }
            SetChild(end, to);
            return S_OK;
        });
    }

    HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* child) override {
        if (!child) {
            return E_POINTER;
        }
        SetEmpty(child);
        return Answer([&]() -> HRESULT {
            const POINT point{x, y};
            if (TControl* control = owner_->AsControl()) {
                const RECT place = control->ScreenRect();
                if (!PtInRect(&place, point)) {
                    return S_FALSE;
                }
                const int item = control->AccessibleItemFromPoint(point);
                SetChildId(child, item >= 0 ? item + 1 : CHILDID_SELF);
                return S_OK;
            }
            const RECT client = ClientOnScreen(owner_->Handle());
            if (!PtInRect(&client, point)) {
                return S_FALSE;
            }
            SetChildId(child, CHILDID_SELF);
            const std::vector<TControl*> elements = AccessibleElements(owner_->Form());
            // Windows lie over what the form paints; of the painted ones the
            // last made is on top.
            long found = 0;
            for (long id = static_cast<long>(elements.size()); id >= 1; --id) {
                TControl& element = *elements[static_cast<size_t>(id - 1)];
                const RECT place = element.ScreenRect();
                if (!element.InView() || !PtInRect(&place, point)) {
                    continue;
                }
                if (element.HasOwnAccessibleObject()) {
                    found = id;
                    break;
                }
                found = found ? found : id;
            }
            if (found) {
                SetChild(child, found);
            }
            return S_OK;
        });
    }

    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        return Answer([&]() -> HRESULT {
            const Target target = Resolve(child);
            if (!target.valid) {
                return E_INVALIDARG;
            }
            if (!target.control || target.Action().empty()) {
                return DISP_E_MEMBERNOTFOUND;
            }
            TForm& form = target.control->Form();
            if (!IsWindowEnabled(form.Handle()) || !target.control->Enabled() ||
                !target.control->InView()) {
                return E_FAIL;
            }
            const std::vector<TControl*> elements = AccessibleElements(form);
            const auto found = std::find(elements.begin(), elements.end(), target.control);
            if (found == elements.end()) {
                return E_FAIL;
            }
            // Done once this call has returned: the action may open a box or
            // close the window, which the client must not wait for.
            const WPARAM element = static_cast<WPARAM>(found - elements.begin() + 1);
            return PostMessageW(form.Handle(), kAccessibleDefaultAction, element, target.item + 1)
                       ? S_OK
                       : E_FAIL;
        });
    }

    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

  private:
    // What a child id stands for: the owner itself (a form, or a control),
    // one of a form's elements, or one of a control's items.
    struct Target {
        bool valid = false;
        bool self = false;
        TForm* form = nullptr;
        TControl* control = nullptr;  // null: the form itself
        int item = -1;

        AccessibleItem Item() const { return control->AccessibleItemAt(item); }
        std::wstring Action() const {
            return item >= 0 ? Item().defaultAction
                   : control ? control->AccessibleDefaultAction()
                             : std::wstring();
        }
    };

    Target Resolve(const VARIANT& child) const {
        Target target;
        if (child.vt != VT_I4) {
            return target;
        }
        const long id = child.lVal;
        target.form = &owner_->Form();
        target.control = owner_->AsControl();
        if (id == CHILDID_SELF) {
            target.valid = target.self = true;
        } else if (id >= 1 && id <= ChildCount()) {
            target.valid = true;
            if (target.control) {
                target.item = static_cast<int>(id - 1);
            } else {
                target.control = AccessibleElements(*target.form)[static_cast<size_t>(id - 1)];
            }
        }
        return target;
    }

    long ChildCount() const {
        if (TControl* control = owner_->AsControl()) {
            return control->AccessibleItemCount();
        }
        return static_cast<long>(AccessibleElements(owner_->Form()).size());
    }

    // A child as a client receives it: a windowed element as its object,
    // anything else as its id.
    void SetChild(VARIANT* variant, long id) const {
        if (!owner_->AsControl()) {
            TControl* element = AccessibleElements(owner_->Form())[static_cast<size_t>(id - 1)];
            if (element->HasOwnAccessibleObject()) {
                variant->vt = VT_DISPATCH;
                variant->pdispVal = DispatchOf(*element);
                return;
            }
        }
        SetChildId(variant, id);
    }

    static int FirstItemWith(const TControl& control, long state) {
        for (int item = 0, count = control.AccessibleItemCount(); item < count; ++item) {
            if (control.AccessibleItemAt(item).state & state) {
                return item;
            }
        }
        return -1;
    }

    // Every call: only for a live owner, only on its window thread, and no
    // exception crosses into the caller.
    template <typename Body>
    HRESULT Answer(Body&& body) {
        if (!owner_) {
            return CO_E_OBJNOTCONNECTED;
        }
        if (GetCurrentThreadId() != thread_) {
            return RPC_E_WRONG_THREAD;
        }
        try {
            return body();
        } catch (...) {
            return E_FAIL;
        }
    }

    template <typename Read>
    HRESULT StringOf(const VARIANT& child, BSTR* out, Read&& read) {
        if (!out) {
            return E_POINTER;
        }
        *out = nullptr;
        return Answer([&]() -> HRESULT {
            const Target target = Resolve(child);
            return target.valid ? ReturnString(read(target), out) : E_INVALIDARG;
        });
    }

    template <typename Read>
    HRESULT NumberOf(const VARIANT& child, VARIANT* out, Read&& read) {
        if (!out) {
            return E_POINTER;
        }
        SetEmpty(out);
        return Answer([&]() -> HRESULT {
            const Target target = Resolve(child);
            if (!target.valid) {
                return E_INVALIDARG;
            }
            SetChildId(out, read(target));
            return S_OK;
        });
    }

    TWinControl* owner_;
    DWORD thread_;
    LONG references_ = 1;
};

IAccessible* AccessibleLink::Object(TWinControl& owner) {
    if (!object_) {
        object_ = new AccessibleObject(owner);
    }
    object_->AddRef();
    return object_;
}

void AccessibleLink::Disconnect() noexcept {
    if (AccessibleObject* object = std::exchange(object_, nullptr)) {
        object->Disconnect();
        object->Release();  // clients may hold it still: it lives on, cut off
    }
}

std::optional<LRESULT> AnswerGetObject(TWinControl& owner, WPARAM wParam, LPARAM lParam) {
    if (static_cast<LONG>(static_cast<DWORD>(lParam)) != OBJID_CLIENT ||
        !accessibility::StartComForThisThread()) {
        return std::nullopt;
    }
    IAccessible* object = owner.Accessible().Object(owner);
    const LRESULT answer = accessibility::LresultFromObject(__uuidof(IAccessible), wParam, object);
    object->Release();
    if (answer < 0) {
        return std::nullopt;  // the system's own object, then
    }
    return answer;
}

std::vector<TControl*> AccessibleElements(const TForm& form) {
    // Each put after those it does not come before: equal places keep the
    // order the controls were made in.
    using Place = std::vector<std::pair<int, int>>;
    std::vector<std::pair<Place, TControl*>> placed;
    for (TControl* control : form.Controls()) {
        if (!control->IsAccessibleElement()) {
            continue;
        }
        Place place = ReadingPlace(*control);
        const auto at = std::upper_bound(
            placed.begin(), placed.end(), place,
            [](const Place& place, const auto& entry) { return place < entry.first; });
        placed.emplace(at, std::move(place), control);
    }
    std::vector<TControl*> elements;
    elements.reserve(placed.size());
    for (const auto& entry : placed) {
        elements.push_back(entry.second);
    }
    return elements;
}

void NotifyAccessibleEvent(TControl& control, DWORD event, int item) {
    if (!IsWinEventHookInstalled(event)) {
        return;  // nobody listens
    }
    HWND window = control.WindowIfMade();
    if (window && control.SystemRaises(event)) {
        return;  // told by the system's control already
    }
    if (window && control.HasOwnAccessibleObject()) {
        NotifyWinEvent(event, window, OBJID_CLIENT, item >= 0 ? item + 1 : CHILDID_SELF);
        return;
    }
    TForm& form = control.Form();
    const std::vector<TControl*> elements = AccessibleElements(form);
    const auto found = std::find(elements.begin(), elements.end(), &control);
    if (form.Handle() && found != elements.end()) {
        NotifyWinEvent(event, form.Handle(), OBJID_CLIENT,
                       static_cast<LONG>(found - elements.begin() + 1));
    }
}

void DoDefaultActionNow(TForm& form, WPARAM element, LPARAM item) {
    const std::vector<TControl*> elements = AccessibleElements(form);
    if (element < 1 || element > elements.size() || !IsWindowEnabled(form.Handle())) {
        return;
    }
    TControl& control = *elements[element - 1];
    if (!control.Enabled() || !control.InView()) {
        return;  // changed since it was asked for
    }
    if (item == 0) {
        if (!control.AccessibleDefaultAction().empty()) {
            control.DoAccessibleDefaultAction();
        }
    } else if (item <= control.AccessibleItemCount() &&
               !control.AccessibleItemAt(static_cast<int>(item - 1)).defaultAction.empty()) {
        control.DoItemDefaultAction(static_cast<int>(item - 1));
    }
}

}  // namespace korvane::ui
