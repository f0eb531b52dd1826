// The main window: its layout, the lists filled at creation, the recorded
// mappings listed when it is shown, and the detail toggle.
#include <windows.h>
#include <commctrl.h>

#include "core/drive_names.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"
#include "disk_test_support.h"
#include "ui_test_support.h"

namespace korvane::ui::testing {
namespace {

std::uint32_t MaskOf(std::initializer_list<wchar_t> letters) {
    std::uint32_t mask = 0;
    for (wchar_t letter : letters) {
        mask |= 1u << (letter - L'A');
    }
    return mask;
}

std::vector<std::wstring> Items(const TListBox& list) {
    std::vector<std::wstring> items;
    for (int index = 0; index < list.Count(); ++index) {
        items.push_back(list.Item(index));
    }
    return items;
}

class MainWindowTest : public ApplicationTest {
  protected:
    static int Scaled(int designPixels) { return Form1->Scale(designPixels); }

    static void ExpectCentred() {
        EXPECT_EQ(Form1->Left(), (GetSystemMetrics(SM_CXSCREEN) - Form1->Width()) / 2);
        EXPECT_EQ(Form1->Top(), (GetSystemMetrics(SM_CYSCREEN) - Form1->Height()) / 2);
    }

    static void ClickToggle() { ClickAt(Form1->ReactiveLabel1); }

    // A value the test puts, and the line the listing shows for it (none
    // when it is passed over).
    struct Entry {
        const wchar_t* name;
        const wchar_t* data;
        const wchar_t* line;
    };
    void Put(const std::vector<Entry>& entries) {
        for (const Entry& entry : entries) {
            runKey_->PutString(entry.name, entry.data);
        }
    }
    // The entries' lines in the order the registry enumerates their values
    // (it promises none).
    static std::vector<std::wstring> LinesInEnumerationOrder(const std::vector<Entry>& entries) {
        std::vector<std::wstring> lines;
        for (const std::wstring& name : RunKey::EnumerationOrder()) {
            for (const Entry& entry : entries) {
                if (entry.name == name && entry.line) {
                    // None of these drives is there: each line says so.
                    lines.emplace_back(Absent(entry.line));
                }
            }
        }
        return lines;
    }
};

TEST_F(MainWindowTest, WithoutRecordedMappingsItOpensNarrowAndCentred) {
    CreateForms();
    ShowMainForm();

    EXPECT_TRUE(Form1->Visible());
    EXPECT_EQ(Form1->Caption(), L"Korvane v 2.0 Vista");
    EXPECT_EQ(Form1->Width(), Scaled(270));
    EXPECT_EQ(Form1->ReactiveLabel1.Caption(), L">>");
    EXPECT_EQ(Form1->ClientHeight(), Scaled(173));
    ExpectCentred();
    EXPECT_EQ(Form1->Memo1.Text(), L"") << "the design text is never seen";
    EXPECT_EQ(Form1->Memo1.LineCount(), 0);
    EXPECT_FALSE(Form2->Visible());
    EXPECT_FALSE(Form3->Visible());
}

// Made narrow and centred, the window appears where it was made: its first
// showing moves nothing.
TEST_F(MainWindowTest, ItIsMadeWhereItShowsSoTheFirstShowingMovesNothing) {
    CreateForms();
    RECT made{};
    GetWindowRect(Form1->Handle(), &made);
    EXPECT_EQ(made.right - made.left, Scaled(TForm1::kNarrowWidth));
    ShowMainForm();
    RECT shown{};
    GetWindowRect(Form1->Handle(), &shown);
    EXPECT_TRUE(EqualRect(&made, &shown))
        << made.left << "," << made.top << " then " << shown.left << "," << shown.top;
    ExpectCentred();
}

// What the key holds is listed one line per drive: the program's own entries
// as written, entries written by hand in another case or spacing as the drive
// they map, an entry that maps another drive than its name as that drive;
// where two entries map one drive, only the one named by it. Values that map
// nothing or are not named by a drive are passed over. (Every form of an
// entry is the core's to read, tests/core/startup_store_test.cpp; here, what
// the window shows of them.)
TEST_F(MainWindowTest, RecordedMappingsAreListedAndOpenTheWideView) {
    const std::vector<Entry> entries = {
        {L"M", L"subst M: \"D:\\My Music\"", L"  M  <=> D:\\My Music"},
        {L"g", L"subst g: D:\\Photo", L"  G  <=> D:\\Photo"},
        {L"K", L"SUBST K: \"C:\\My Files\"", L"  K  <=> C:\\My Files"},
        {L"H", L"subst  H:   C:\\Spaced", L"  H  <=> C:\\Spaced"},
        {L"X", L"subst Y: C:\\Other", L"  Y  <=> C:\\Other"},  // shows Y, as the command says
        {L"N", L"subst P: C:\\FromN", nullptr},                // P's own entry is the one listed
        {L"P", L"subst P: C:\\FromP", L"  P  <=> C:\\FromP"},
        {L"D", L"notepad.exe", nullptr},      // not a mapping
        {L"XY", L"subst Q: C:\\Q", nullptr},  // not a drive name
    };
    Put(entries);
    CreateForms();
    ShowMainForm();

    const std::vector<std::wstring> expected = LinesInEnumerationOrder(entries);
    ASSERT_EQ(expected.size(), 6u);
    EXPECT_EQ(Form1->Memo1.Lines(), expected);
    EXPECT_EQ(Form1->Width(), Scaled(619));
    EXPECT_EQ(Form1->ReactiveLabel1.Caption(), L"<<");
    EXPECT_EQ(Form1->ClientHeight(), Scaled(173));
    ExpectCentred();
    // After the listing the caret stands after the last line.
    EXPECT_EQ(Form1->Memo1.CaretLine(), 6);
}

// A value named by a drive that is no text is passed over, wherever it
// stands: the rest is listed, its letter is not offered, and one message says so.
TEST_F(MainWindowTest, AValueThatIsNoTextIsPassedOverAndTheRestListed) {
    const std::vector<Entry> entries = {
        {L"D", L"subst D: C:\\Data", L"  D  <=> C:\\Data"},
        {L"F", L"subst F: C:\\Files", L"  F  <=> C:\\Files"},
        {L"X", L"subst Q: C:\\Quarry", L"  Q  <=> C:\\Quarry"},  // written by hand
    };
    Put(entries);
    runKey_->PutDword(L"E", 7);
    CreateForms();
    ShowMainForm();

    const auto boxes = boxes_->Take();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(L"нельзя прочитать как текст: 1."), std::wstring::npos)
        << ::testing::PrintToString(boxes[0].text);
    EXPECT_EQ(boxes[0].caption, L"Korvane v 2.0 Vista");
    EXPECT_FALSE(boxes[0].stopIcon);

    EXPECT_TRUE(Form1->Visible());
    EXPECT_EQ(Form1->Memo1.Lines(), LinesInEnumerationOrder(entries));
    EXPECT_EQ(Form1->Width(), Scaled(619));
    for (const wchar_t* taken : {L"D", L"E", L"F", L"Q", L"X"}) {
        EXPECT_EQ(Form1->CheckListBox1.IndexOf(taken), -1) << "offered: " << taken;
    }
    EXPECT_EQ(RunKey::TypeOf(L"E"), static_cast<DWORD>(REG_DWORD)) << "the listing changes nothing";
    // The keys go where they go after a plain start, not to the window itself.
    EXPECT_TRUE(PumpUntil([] { return GetFocus() == Form1->ListBox1.Handle(); }))
        << "the focus is on " << GetFocus();
}

TEST_F(MainWindowTest, TheToggleSwitchesTheViewOnTheWidthAlone) {
    CreateForms();
    ShowMainForm();

    ClickToggle();
    EXPECT_EQ(Form1->Width(), Scaled(619));
    EXPECT_EQ(Form1->ReactiveLabel1.Caption(), L"<<");
    EXPECT_EQ(Form1->ClientHeight(), Scaled(173));

    ClickToggle();
    EXPECT_EQ(Form1->Width(), Scaled(270));
    EXPECT_EQ(Form1->ReactiveLabel1.Caption(), L">>");
    EXPECT_EQ(Form1->ClientHeight(), Scaled(173));

    // The width decides, not the caption: 500 still counts as narrow, 501 as wide.
    Form1->ReactiveLabel1.SetCaption(L"<<");
    Form1->SetWidth(Scaled(500));
    ClickToggle();
    EXPECT_EQ(Form1->Width(), Scaled(619));
    EXPECT_EQ(Form1->ReactiveLabel1.Caption(), L"<<");
    Form1->ReactiveLabel1.SetCaption(L">>");
    Form1->SetWidth(Scaled(501));
    ClickToggle();
    EXPECT_EQ(Form1->Width(), Scaled(270));
    EXPECT_EQ(Form1->ReactiveLabel1.Caption(), L">>");
}

TEST_F(MainWindowTest, TheListsAreFilledFromTheLogicalDriveMask) {
    struct Case {
        std::uint32_t mask;
        std::vector<std::wstring> installed;
    };
    const Case cases[] = {
        {MaskOf({L'A', L'C', L'D', L'Z'}), {L"A", L"C", L"D", L"Z"}},
        {MaskOf({L'Q', L'E', L'C'}), {L"C", L"E", L"Q"}},
        {0, {}},
        {0x03FFFFFF,
         {L"A", L"B", L"C", L"D", L"E", L"F", L"G", L"H", L"I", L"J", L"K", L"L", L"M",
          L"N", L"O", L"P", L"Q", L"R", L"S", L"T", L"U", L"V", L"W", L"X", L"Y", L"Z"}},
    };
    application_.reset();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.mask);
        application_ = std::make_unique<TApplication>();  // each mask gets a start of its own
        Application->Initialize();
        Application->SetTitle(kApplicationTitle);
        CreateForms(test.mask);
        EXPECT_EQ(Items(Form1->ListBox1), test.installed);
        std::vector<std::wstring> free;
        for (std::wstring_view name : DriveNameTable) {
            if (std::find(test.installed.begin(), test.installed.end(), name) ==
                test.installed.end()) {
                free.emplace_back(name);
            }
        }
        EXPECT_EQ(Items(Form1->CheckListBox1), free);
        for (int index = 0; index < Form1->CheckListBox1.Count(); ++index) {
            EXPECT_FALSE(Form1->CheckListBox1.Checked(index));
        }
        application_.reset();
        EXPECT_EQ(Form1, nullptr);
    }
}

// Windows reconnects a remembered network drive at log-on; until then its
// letter is not in the logical-drive mask, yet it is not free, whatever the
// network answers (Wine's has no provider: its enumeration always fails).
TEST_F(MainWindowTest, ARememberedNetworkDrivesLetterIsNotOffered) {
    const std::wstring letter = NameWithoutAnyDrive();
    ASSERT_FALSE(letter.empty()) << "no letter is free of every drive here";
    RememberedNetworkDrive remembered(letter);
    // The real services, as the program makes its main window.
    Application->CreateForm(Form1, MainWindowServices{.elevate = elevator_.AsElevator()});
    std::vector<std::wstring> offered = RealFreeNames();
    offered.erase(std::find(offered.begin(), offered.end(), letter));
    EXPECT_EQ(Items(Form1->CheckListBox1), offered);
    EXPECT_NE(Form1->ListBox1.IndexOf(letter), -1) << "listed among the drives there are";
}

TEST_F(MainWindowTest, TheAboutLabelShowsTheAboutWindowWithoutBlocking) {
    CreateForms();
    ShowMainForm();
    ClickAt(Form1->ReactiveLabel3);
    EXPECT_TRUE(Form3->Visible());
    EXPECT_EQ(Form3->Caption(), L"О программе");
    EXPECT_TRUE(IsWindowEnabled(Form1->Handle()));
    // The main window still answers: the toggle works with the about window open.
    ClickToggle();
    EXPECT_EQ(Form1->Width(), Scaled(619));
}

TEST_F(MainWindowTest, SelectingAnInstalledLetterDoesNothingElse) {
    CreateForms(MaskOf({L'C', L'D', L'E'}));
    ShowMainForm();
    const int width = Form1->Width();
    const int itemHeight =
        static_cast<int>(SendMessageW(Form1->ListBox1.Handle(), LB_GETITEMHEIGHT, 0, 0));
    ClickAt(Form1->ListBox1.Handle(), {Scaled(10), itemHeight + itemHeight / 2});

    EXPECT_EQ(Form1->ListBox1.ItemIndex(), 1);
    EXPECT_EQ(Form1->Width(), width);
    EXPECT_TRUE(SelectedLetter.empty());
    EXPECT_FALSE(Form2->Visible());
    EXPECT_FALSE(Form3->Visible());
    EXPECT_EQ(Items(Form1->ListBox1), (std::vector<std::wstring>{L"C", L"D", L"E"}));
}

// Where each control lies and how large, and its font's height, at every
// DPI, are the layout test's (tests/dpi/layout_test.cpp); here, what the
// design gives them besides.
TEST_F(MainWindowTest, EveryControlHasItsDesignedPanelTextAndFont) {
    CreateForms();
    struct Expected {
        const TControl& control;
        const TControl* panel;  // what it was placed on: a panel, or the form itself
        std::wstring caption;
        COLORREF color;
    };
    TForm1& f = *Form1;
    const COLORREF windowText = GetSysColor(COLOR_WINDOWTEXT);
    const Expected controls[] = {
        {f.Panel1, nullptr, L"", windowText},
        {f.QorRotoLabel1, &f.Panel1, L"Установленные: ", RGB(0, 0, 255)},
        {f.ListBox1, &f.Panel1, L"", RGB(0, 0, 0)},
        {f.Panel2, nullptr, L"", windowText},
        {f.QorRotoLabel2, &f.Panel2, L"Выбор имени: ", RGB(0, 0, 255)},
        {f.CheckListBox1, &f.Panel2, L"", windowText},
        {f.Panel3, nullptr, L"", windowText},
        {f.ReactiveLabel1, &f.Panel3, L">>", RGB(0, 0, 255)},
        {f.ReactiveLabel2, &f.Panel3, L"X", RGB(0, 0, 255)},
        {f.ReactiveLabel3, &f.Panel3, L" !", RGB(0, 0, 255)},
        {f.Memo1, nullptr, L"", windowText},
        {f.BitBtn1, nullptr, L"Удалить выделенный диск", windowText},
        {f.Edit1, nullptr, L"", windowText},
    };
    for (const Expected& e : controls) {
        SCOPED_TRACE(::testing::PrintToString(e.caption) + " at " +
                     std::to_string(RectInParent(e.control).left));
        EXPECT_EQ(e.control.GraphicParent(), e.panel);
        EXPECT_EQ(e.control.ParentWindow(), f.Handle()) << "every control lies on the form";
        EXPECT_EQ(e.control.Caption(), e.caption);
        LOGFONTW font{};
        const auto handle =
            reinterpret_cast<HFONT>(SendMessageW(e.control.Handle(), WM_GETFONT, 0, 0));
        ASSERT_TRUE(GetObjectW(handle ? handle : e.control.Font(), sizeof font, &font));
        EXPECT_STREQ(font.lfFaceName, L"Arial");
        EXPECT_EQ(font.lfWeight, FW_BOLD);
        EXPECT_EQ(e.control.FontColor(), e.color);
    }
    EXPECT_EQ(f.ListBox1.FontStyleOf().charset, RUSSIAN_CHARSET);
    EXPECT_EQ(f.QorRotoLabel1.FontStyleOf().charset, DEFAULT_CHARSET);
    EXPECT_EQ(f.ReactiveLabel1.FontStyleOf().charset, RUSSIAN_CHARSET);

    // The narrow view hides the listing side; the wide one shows the whole design area.
    EXPECT_LT(f.ClientWidth(), RectInParent(f.Memo1.Handle()).left);
    f.ShowWideView();
    EXPECT_GE(f.ClientWidth(), RectInParent(f.Memo1.Handle()).right + Scaled(5));
    const LONG_PTR style = GetWindowLongPtrW(f.Handle(), GWL_STYLE);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME) << "fixed border";
    EXPECT_NE(GetClassLongPtrW(f.Handle(), GCLP_HICON), 0) << "the application icon";
    EXPECT_NE(GetWindowLongPtrW(f.Memo1.Handle(), GWL_STYLE) & ES_READONLY, 0);
    EXPECT_NE(GetWindowLongPtrW(f.Edit1.Handle(), GWL_STYLE) & ES_READONLY, 0);
    EXPECT_NE(GetWindowLongPtrW(f.Memo1.Handle(), GWL_STYLE) & WS_HSCROLL, 0);
    EXPECT_NE(GetWindowLongPtrW(f.Memo1.Handle(), GWL_STYLE) & WS_VSCROLL, 0);
}

TEST_F(MainWindowTest, HintsAppearOnTheirControls) {
    CreateForms();
    HWND hints = Form1->HintWindow();
    ASSERT_NE(hints, nullptr);
    auto hintOf = [&](HWND control) {
        wchar_t text[256] = {};
        TOOLINFOW tool{sizeof tool};
        tool.hwnd = Form1->Handle();
        tool.uId = reinterpret_cast<UINT_PTR>(control);
        tool.lpszText = text;
        SendMessageW(hints, TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&tool));
        return std::wstring(text);
    };
    // The toggle has no window: its tool is a rectangle of the form.
    EXPECT_EQ(hintOf(reinterpret_cast<HWND>(static_cast<TControl*>(&Form1->ReactiveLabel1))),
              L"Дополнительная информация");
    EXPECT_EQ(hintOf(Form1->BitBtn1.Handle()), L"Выделите курсором мыши строку для удаления");
    EXPECT_EQ(SendMessageW(hints, TTM_GETTOOLCOUNT, 0, 0), 2);
}

TEST_F(MainWindowTest, TheRealPointerPulsesTheToggleAndShowsItsHint) {
    CreateForms();
    ShowMainForm();
    POINT over = CentreOf(Form1->ReactiveLabel1);
    ClientToScreen(PointerWindow(Form1->ReactiveLabel1), &over);
    SetCursorPos(over.x, over.y);
    ASSERT_TRUE(PumpUntil([] { return Form1->ReactiveLabel1.Hovering(); }));
    EXPECT_TRUE(PumpUntil([] { return Form1->ReactiveLabel1.CurrentColor() != RGB(0, 0, 255); }));
    EXPECT_TRUE(PumpUntil([] { return IsWindowVisible(Form1->HintWindow()) != FALSE; }))
        << "the hint shows while the pointer rests";
    EXPECT_EQ(WindowText(Form1->HintWindow()), L"Дополнительная информация");

    RECT window{};
    GetWindowRect(Form1->Handle(), &window);
    SetCursorPos(window.right + 50, window.bottom + 50);
    EXPECT_TRUE(PumpUntil([] { return !Form1->ReactiveLabel1.Hovering(); }));
    EXPECT_EQ(Form1->ReactiveLabel1.CurrentColor(), RGB(0, 0, 255));
    EXPECT_TRUE(PumpUntil([] { return !IsWindowVisible(Form1->HintWindow()); }))
        << "the hint goes with the pointer";
}

// The remove button is a system button: its pointer messages reach the tips too.
TEST_F(MainWindowTest, TheRemoveButtonsHintShowsWhereThePointerRests) {
    CreateForms();
    ShowMainForm();
    Form1->ShowWideView();
    HWND button = Form1->BitBtn1.Handle();
    POINT over = ClientCentre(button);
    ClientToScreen(button, &over);
    SetCursorPos(over.x, over.y);
    EXPECT_TRUE(PumpUntil([] {
        HWND tips = Form1->HintWindow();
        return IsWindowVisible(tips) &&
               WindowText(tips) == L"Выделите курсором мыши строку для удаления";
    }));
    RECT window{};
    GetWindowRect(Form1->Handle(), &window);
    SetCursorPos(window.right + 50, window.bottom + 50);
    EXPECT_TRUE(PumpUntil([] { return !IsWindowVisible(Form1->HintWindow()); }));
}

// The labels and panels are painted by the window; of the rest, the narrow
// start makes windows only for the two lists in view. The listing side gets
// its windows when the user widens the window, in the tab order.
TEST_F(MainWindowTest, TheNarrowStartMakesWindowsOnlyForTheListsInView) {
    CreateForms();
    ShowMainForm();
    auto children = [] {
        std::vector<HWND> found;
        for (HWND child = GetWindow(Form1->Handle(), GW_CHILD); child;
             child = GetWindow(child, GW_HWNDNEXT)) {
            found.push_back(child);
        }
        return found;
    };
    TForm1& f = *Form1;
    EXPECT_EQ(children(),
              (std::vector<HWND>{f.ListBox1.WindowIfMade(), f.CheckListBox1.WindowIfMade()}));
    EXPECT_NE(f.ListBox1.WindowIfMade(), nullptr);
    EXPECT_EQ(f.Memo1.LineCount(), 0);
    for (const TControl* waiting :
         std::initializer_list<const TControl*>{&f.Memo1, &f.BitBtn1, &f.Edit1}) {
        EXPECT_TRUE(waiting->WaitsForWindow()) << waiting->Caption();
    }

    ClickAt(f.ReactiveLabel1);
    ASSERT_EQ(f.Width(), Scaled(TForm1::kWideWidth));
    EXPECT_EQ(children(), (std::vector<HWND>{f.ListBox1.WindowIfMade(),
                                             f.CheckListBox1.WindowIfMade(), f.Memo1.WindowIfMade(),
                                             f.BitBtn1.WindowIfMade(), f.Edit1.WindowIfMade()}));
    for (HWND made : children()) {
        EXPECT_NE(made, nullptr);
        EXPECT_TRUE(IsWindowVisible(made)) << ClassName(made);
    }
    EXPECT_EQ(WindowText(f.BitBtn1.WindowIfMade()), L"Удалить выделенный диск");
    EXPECT_EQ(WindowText(f.Memo1.WindowIfMade()), L"") << "cleared at start, before its window";
}

TEST_F(MainWindowTest, TabWalksTheControlsInTheirTabOrder) {
    CreateForms();
    ShowMainForm();
    ASSERT_TRUE(PumpUntil([] { return GetFocus() == Form1->ListBox1.Handle(); }));
    Form1->ShowWideView();  // the narrow view leaves the last three out of reach
    const HWND order[] = {Form1->CheckListBox1.Handle(), Form1->Memo1.Handle(),
                          Form1->BitBtn1.Handle(), Form1->Edit1.Handle(), Form1->ListBox1.Handle()};
    for (HWND next : order) {
        PressKey(VK_TAB);
        EXPECT_EQ(GetFocus(), next) << ClassName(GetFocus());
    }
}

}  // namespace
}  // namespace korvane::ui::testing
