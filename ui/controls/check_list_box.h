#pragma once

#include <vector>

#include "platform/handles.h"
#include "ui/controls/list_box.h"
#include "ui/framework/theme.h"

namespace korvane::ui {

// A list whose items each carry a tick box at their left edge. A left press
// inside the box toggles it before the release, so the click event of that
// release sees the new tick; a press beside it only selects. The space bar
// is a click on the selected item's tick box: it toggles the tick and raises
// the click event, which sees the new tick; the arrows only move the
// selection. When disabled the list is greyed and takes no input. Ticks set
// by the program raise no event.
class TCheckListBox : public TListBox {
  public:
    TCheckListBox(TWinControl& parent, const ListBoxParams& params);

    bool Checked(int index) const;
    void SetChecked(int index, bool checked);

    // Where the tick box of an item is drawn, in client pixels.
    RECT TickBoxRect(int index) const;

    void ChangeDpi() override;

    // Its items are check buttons, ticked or not; their default action ticks
    // or unticks as the space bar does, and then clicks the list, so the
    // click handler sees the new tick.
    AccessibleItem AccessibleItemAt(int index) const override;
    void DoItemDefaultAction(int index) override;

  protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    std::optional<LRESULT> ParentNotification(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    // A tick box of one look drawn with the theme once, over the list's
    // background, and copied for every item after: the theme draws each
    // picture of its own anew, at a cost many times that of the copy.
    struct TickPicture {
        int state = 0;
        int size = 0;
        COLORREF background = 0;
        unique_hbitmap bitmap;
        unique_memory_dc dc;  // holds bitmap; deleted first
    };

    int TickColumnWidth() const;
    void Toggle(int index);
    void DrawItem(const DRAWITEMSTRUCT& item);
    void OpenTickTheme();
    const TickPicture* TickPictureFor(HDC target, int state, int size, COLORREF background);

    unique_htheme theme_;
    std::vector<TickPicture> tickPictures_;
};

}  // namespace korvane::ui
