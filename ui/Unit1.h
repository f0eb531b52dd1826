#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/startup_store.h"
#include "platform/registry.h"
#include "ui/controls/bit_btn.h"
#include "ui/controls/check_list_box.h"
#include "ui/controls/edit.h"
#include "ui/controls/list_box.h"
#include "ui/controls/memo.h"
#include "ui/controls/panel.h"
#include "ui/controls/reactive_label.h"
#include "ui/controls/roto_label.h"
#include "ui/framework/form.h"

namespace korvane::ui {

inline constexpr wchar_t kApplicationTitle[] = L"Korvane v 2.0 Vista";

// The main window: the installed letters, the free names to map, and in its
// wide view the listing of mappings with the remove button.
class TForm1 : public TForm {
  public:
    // The outer widths of the two views and the width that tells them apart.
    static constexpr int kNarrowWidth = 270;
    static constexpr int kWideWidth = 619;
    static constexpr int kWideThreshold = 500;

    TForm1();
    ~TForm1() override;

    TPanel Panel1;
    TQorRotoLabel QorRotoLabel1;
    TListBox ListBox1;
    TPanel Panel2;
    TQorRotoLabel QorRotoLabel2;
    TCheckListBox CheckListBox1;
    TPanel Panel3;
    TReactiveLabel ReactiveLabel1;
    TReactiveLabel ReactiveLabel2;
    TReactiveLabel ReactiveLabel3;
    TMemo Memo1;
    TBitBtn BitBtn1;
    TEdit Edit1;

    void FormCreate();
    void FormShow();
    void ReactiveLabel1Click();
    void ReactiveLabel2Click();
    void ReactiveLabel3Click();
    void CheckListBox1Click();
    void Memo1Click();
    void BitBtn1Click();

    // The two views: width and toggle caption always change together.
    void ShowNarrowView();
    void ShowWideView();

    // After the folder window: every free name unticked; releasing also
    // enables the list again. Neither raises the list's click.
    void UntickFreeNames();
    void ReleaseFreeNames();
};

extern TForm1* Form1;

// The choice in hand, shared by the main and the folder window.
extern std::wstring SelectedLetter;
extern std::int32_t SelectedIndex;

// The one registry accessor of the program and the start-up store over it;
// made by the main window's FormCreate.
extern std::unique_ptr<Win32Registry> AppRegistry;
extern std::unique_ptr<StartupStore> AppStartupStore;

// Where FormCreate reads the logical-drive mask; tests put a mask of their own.
extern std::function<std::uint32_t()> DriveMaskSource;

}  // namespace korvane::ui
