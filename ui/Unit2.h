#pragma once

#include <string>

#include "core/startup_changes.h"
#include "ui/controls/bit_btn.h"
#include "ui/controls/edit.h"
#include "ui/controls/label.h"
#include "ui/framework/application.h"
#include "ui/framework/form.h"

namespace korvane::ui {

// The folder window: the folder for the drive name ticked in the main window.
// OK maps the folder to that name; every way of leaving it releases the
// main window's free-name list.
class TForm2 : public TForm {
  public:
    // folder: the folder the program was handed at its start, ready in the
    // path box; none when empty.
    explicit TForm2(std::wstring folder = {});

    TLabel Label1;
    TEdit Edit1;
    TBitBtn BitBtn1;
    TBitBtn BitBtn2;
    TBitBtn BitBtn3;

    // Shows the window for a drive name. The window keeps its own copy: the
    // main window's shared choice may change while it is open.
    void ShowForName(const std::wstring& letter);
    // The drive name OK will map.
    const std::wstring& ChosenName() const noexcept { return chosenName_; }

    void FormCreate();
    void FormCloseQuery(bool& canClose);
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();

  private:
    // Maps, records and lists the chosen name; false when it could not be
    // recorded (nothing is left of it then, and the window stays open).
    bool MapChosenFolder(const std::wstring& folder);
    // The created drive listed, its name installed and no longer offered.
    void ListCreated(const std::wstring& folder, ChangeOutcome recorded);
    // The free-name list as while the window is open: its name ticked, locked.
    void HoldFreeNames();
    // The path box has the keys again, after the browser.
    void FocusPath();

    std::wstring chosenName_;
    std::wstring handedFolder_;
};

// Made when first used.
extern DeferredForm<TForm2> Form2;

}  // namespace korvane::ui
