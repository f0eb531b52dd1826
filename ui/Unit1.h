#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/drive_changes.h"
#include "core/startup_changes.h"
#include "platform/drive_system.h"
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

// What the main window takes from the system. Left empty, each is the real
// one: the mask of the letters taken at the start (logical drives and
// remembered network drives; after a change the drives are asked again), an
// elevated run of this program owned by the window the user works in, and
// whether that run is the user's own full token in a session a log-on task
// reaches, so that it makes the drive for the user's programs run as
// administrator too (ElevatesToOwnFullToken; the tests' stand-in for a split
// token, which Wine never has), and the deletion of a drive's log-on task.
struct MainWindowServices {
    std::function<std::uint32_t()> driveMask;
    Elevator elevate;
    std::function<bool()> elevatesToOwnFullToken;
    TaskRemover removeLogonTask;
};

// The main window: the installed letters, the free names to map, and in its
// wide view the listing of mappings with the remove button.
class TForm1 : public TForm {
  public:
    // The outer widths of the two views and the width that tells them apart.
    static constexpr int kNarrowWidth = 270;
    static constexpr int kWideWidth = 619;
    static constexpr int kWideThreshold = 500;

    explicit TForm1(MainWindowServices services = {});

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
    bool WideView() const;

    // After the folder window: every free name unticked; releasing also
    // enables the list again. Neither raises the list's click.
    void UntickFreeNames();
    void ReleaseFreeNames();

    // A drive's creation and removal, its entry changed with the user's
    // rights or one elevated run.
    DriveChanges& Changes() { return *changes_; }

    // Lists a recorded mapping: its line at the end, and its letter no longer
    // offered, whether or not its drive exists.
    void ListMapping(const RecordedMapping& mapping);
    // The letter's line as the start-up entries have it now: replaced, added
    // or gone, the letter offered again once nothing holds it.
    void BringLineUpToDate(const std::wstring& letter);
    // A letter some drive holds that the lists did not know of: installed,
    // not offered.
    void TakeLetter(const std::wstring& letter);
    // Every list as the drives and the start-up key have it now, for when a
    // look found them changed since they were read: installed letters, free
    // names (a name the folder window holds stays held) and the listing.
    void RefreshLists();

    // One change at a time: a creation or a removal is under way from its
    // start until it is done, its messages included.
    bool ChangeUnderWay() const noexcept { return changeUnderWay_; }
    class ChangeInHand {
      public:
        explicit ChangeInHand(TForm1& form);
        ~ChangeInHand();
        ChangeInHand(const ChangeInHand&) = delete;
        ChangeInHand& operator=(const ChangeInHand&) = delete;

      private:
        TForm1& form_;
    };
    // While a change runs (a subst, the consent prompt, the elevated run), and
    // only then, the session's end is held up, Windows showing why.
    bool ChangeRunning() const noexcept { return running_ > 0; }
    class RunningChange {
      public:
        explicit RunningChange(TForm1& form);
        ~RunningChange();
        RunningChange(const RunningChange&) = delete;
        RunningChange& operator=(const RunningChange&) = delete;

      private:
        TForm1& form_;
    };

  private:
    // The line of the listing that maps the drive; -1 for none.
    int LineOfLetter(const std::wstring& letter) const;
    // The letters the listing's lines map.
    std::uint32_t ListedMask() const;
    // The drives there are now.
    std::uint32_t DrivesNow();
    // The one rule (see core/drive_changes.h), looked at now.
    bool LetterFree(const std::wstring& letter);
    void OfferLetter(const std::wstring& letter);
    void WithdrawLetter(const std::wstring& letter);
    void AppendLine(const RecordedMapping& mapping);
    void DeleteLine(int line);

    MainWindowServices services_;
    // What each line of the listing was listed from, line by line; a line
    // that maps nothing has no letter.
    std::vector<RecordedMapping> lines_;
    // The start's one reading of the key, listed when the window shows.
    StartupEntries atStart_;
    // Whether the line picked last (its letter in the letter box) maps nothing.
    bool pickedLineMapsNothing_ = false;
    std::unique_ptr<StartupChanges> startup_;
    std::unique_ptr<Win32DriveSystem> drives_;
    std::unique_ptr<DriveChanges> changes_;
    bool changeUnderWay_ = false;
    int running_ = 0;
};

extern TForm1* Form1;

// The choice in hand, shared by the main and the folder window.
extern std::wstring SelectedLetter;
extern std::int32_t SelectedIndex;

// The one registry accessor of the program; made by the main window's FormCreate.
extern std::unique_ptr<Win32Registry> AppRegistry;

}  // namespace korvane::ui
