#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

// What screen readers and other accessibility clients get of the windows
// (Microsoft Active Accessibility). Each form answers WM_GETOBJECT for its
// client area with an object whose children are its elements in reading
// order: every control but the panels, top to bottom, then left to right, a
// panel's controls together in its place. Each control answers for itself
// (TControl's Accessible... members). A graphic control is a simple child of
// its form's object, known by its child id; a windowed control is an object
// of its own, the very one its window answers WM_GETOBJECT with, and its
// form's object hands it out as that child (so a client walking the children
// and one walking the windows meet the same object). A list's items are
// simple children of the list's object.
//
// Objects are made when a client first asks, and answered only on the
// program's window thread. One held after its form or control has gone
// answers every call with CO_E_OBJNOTCONNECTED.

struct IAccessible;

namespace korvane::ui {

class TControl;
class TForm;
class TWinControl;
class AccessibleObject;

// The roles, states and events are MSAA's own (oleacc.h, winuser.h).
// One part of a control that a client sees as its child: a list's item.
struct AccessibleItem {
    long role = 0;
    std::wstring name;
    long state = 0;
    RECT screenRect{};
    std::wstring defaultAction;  // empty: none
};

// The object a form or a windowed control hands to clients, made on first
// ask. Its owner's going cuts it off from the owner.
class AccessibleLink {
  public:
    AccessibleLink() = default;
    AccessibleLink(const AccessibleLink&) = delete;
    AccessibleLink& operator=(const AccessibleLink&) = delete;
    ~AccessibleLink() { Disconnect(); }

    // The owner's object (a reference the caller releases), made now if needed.
    IAccessible* Object(TWinControl& owner);
    // From now on the object answers nothing of its owner.
    void Disconnect() noexcept;

  private:
    AccessibleObject* object_ = nullptr;
};

// WM_GETOBJECT for the client area of a form or a windowed control: its
// object; nullopt for every other object, left to the system.
std::optional<LRESULT> AnswerGetObject(TWinControl& owner, WPARAM wParam, LPARAM lParam);

// A form's elements in reading order; a graphic control's child id is its
// place here, counted from 1.
std::vector<TControl*> AccessibleElements(const TForm& form);

// Tells listening clients that a control (item: -1) or one of its items
// changed: EVENT_OBJECT_STATECHANGE, _VALUECHANGE, _SHOW, _HIDE...
void NotifyAccessibleEvent(TControl& control, DWORD event, int item = -1);

// The posted message that does a default action asked for by a client, once
// the client's call has returned: wParam the element's child id, lParam the
// item's, counted from 1 (0: the element itself).
inline constexpr UINT kAccessibleDefaultAction = WM_APP + 0x20;
void DoDefaultActionNow(TForm& form, WPARAM element, LPARAM item);

// Default actions' names, in the windows' language.
inline constexpr wchar_t kActionPress[] = L"Нажать";
inline constexpr wchar_t kActionJump[] = L"Перейти";
inline constexpr wchar_t kActionCheck[] = L"Отметить";
inline constexpr wchar_t kActionUncheck[] = L"Снять отметку";

}  // namespace korvane::ui
