#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/framework/control.h"

namespace korvane::ui {

struct ListBoxParams {
    ControlParams control;
    bool sorted = false;  // items take their alphabetical place whatever the order added
    int itemHeight = 0;   // design pixels; 0 = from the font
};

// A list of text items, one selectable at a time.
class TListBox : public TControl {
  public:
    TListBox(TWinControl& parent, const ListBoxParams& params);

    // Adds an item (at its sorted place in a sorted list); returns its index.
    int AddItem(const std::wstring& text);
    // Adds several items, the list redrawn once after the last.
    void AddItems(const std::vector<std::wstring>& texts);
    void DeleteItem(int index);
    void Clear();
    int Count() const;
    std::wstring Item(int index) const;
    // Index of the item with exactly this text (case counts), or -1.
    int IndexOf(const std::wstring& text) const;
    int ItemIndex() const;
    void SetItemIndex(int index);

    void ChangeDpi() override;

    // A list whose items are its children: selectable, the selected one and
    // the one with the focus told as such. A point finds an item only inside
    // that item's rectangle; blank space below the last one is the list.
    // The system's list box tells of its items' focus and selection itself.
    long AccessibleRole() const override;
    int AccessibleItemCount() const override;
    AccessibleItem AccessibleItemAt(int index) const override;
    bool SelectAccessibleItem(int index, bool takeFocus, bool takeSelection) override;
    int AccessibleItemFromPoint(POINT screen) const override;
    bool SystemRaises(DWORD event) const noexcept override;

    // Raised when a mouse button is released over the list, when a press
    // moves the selection, and when a key moves the selection.
    std::function<void()> OnClick;

  protected:
    void WindowMade() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void RaiseClick();
    // The item whose rectangle holds a point of the client area; -1 when the
    // point is on none (the list's own LB_ITEMFROMPOINT gives the nearest).
    int ItemAtPoint(POINT client) const;

    // For lists that draw their items themselves.
    TListBox(TWinControl& parent, const ListBoxParams& params, DWORD extraStyle);
    std::optional<LRESULT> ParentNotification(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    void Create(const ListBoxParams& params, DWORD extraStyle);

    int itemHeight_ = 0;  // design pixels; 0 = from the font
    bool pressed_ = false;
};

}  // namespace korvane::ui
