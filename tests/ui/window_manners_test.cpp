// How the three windows hand the activation and the focus to one another:
// message boxes give them back to the window that had them, closing the folder
// window activates the main window, each showing starts at the first control,
// controls out of view take no keys, the secondary windows stay off the
// taskbar without staying above the main window, minimised windows come back
// restored when asked for and never keep the keyboard, a double-click on a
// label acts once, and the end of the session waits for a change only as
// long as it must, told why.
#include <windows.h>

#include <atomic>
#include <cstdio>

#include "core/error.h"
#include "platform/handles.h"
#include "ui/Unit3.h"
#include "ui/framework/message_box.h"
#include "disk_test_support.h"
#include "settle.h"

namespace korvane::ui::testing {
namespace {

class WindowMannersTest : public ApplicationTest {
  protected:
    static void ClickLabel(const TReactiveLabel& label) { ClickAt(label); }
    static bool Active(const TForm& form) { return GetActiveWindow() == form.Handle(); }
    static bool Focused(const TControl& control) { return GetFocus() == control.Handle(); }
    // A system command as a click on a caption button brings it: through the
    // message queue, after what the display reported before it.
    static void SystemCommand(const TForm& form, WPARAM command) {
        PostMessageW(form.Handle(), WM_SYSCOMMAND, command, 0);
        EXPECT_TRUE(Settled()) << "the system command was not handled";
    }
    // Whether upper comes before lower in the Z order of the top-level windows.
    static bool Above(HWND upper, HWND lower) {
        for (HWND window = GetTopWindow(nullptr); window; window = GetWindow(window, GW_HWNDNEXT)) {
            if (window == upper) {
                return true;
            }
            if (window == lower) {
                return false;
            }
        }
        return false;
    }
    static RECT WindowRect(const TForm& form) {
        RECT rect{};
        GetWindowRect(form.Handle(), &rect);
        return rect;
    }
    static DWORD UiState(const TControl& control) {
        return static_cast<DWORD>(SendMessageW(control.Handle(), WM_QUERYUISTATE, 0, 0));
    }
    // A name the main window offers whatever drives it is told of (all but C
    // and D) that is free on this machine too: no drive, no start-up entry.
    // A check that no drive of it was made means something only then.
    static std::wstring FreeName() {
        const std::vector<std::wstring> free = RealFreeNames();
        for (auto name = free.rbegin(); name != free.rend(); ++name) {
            if (*name != L"C" && *name != L"D" && RunKey::ReadString(*name).empty()) {
                return *name;
            }
        }
        ADD_FAILURE() << "no drive name is free on this machine";
        return L"Z";
    }
    // A start with one recorded mapping (G): the main window opens wide.
    void StartWithOneMapping() {
        runKey_->PutString(L"G", L"subst G: C:\\windows");
        CreateForms();
        ShowMainForm();
        ASSERT_EQ(Form1->Memo1.LineCount(), 1);
    }
};

// Whichever window asks, the box belongs to the main window: it is the main
// window's last active popup, which Windows brings back from the taskbar
// button and Alt+Tab. Dismissed, it gives the window the user worked in its
// activation and focus back.
TEST_F(WindowMannersTest, AMessageBoxBelongsToTheMainWindowAndGivesTheFocusBackWhereItWas) {
    CreateForms();
    ShowMainForm();
    struct Case {
        const char* name;
        std::function<TForm&()> open;  // activates a window, the focus on a control
        std::function<TControl&()> focused;
        bool errorBox;
    };
    const Case cases[] = {
        {"main window",
         []() -> TForm& {
             Form1->CheckListBox1.SetFocus();
             return *Form1;
         },
         []() -> TControl& { return Form1->CheckListBox1; }, false},
        {"folder window, cancel focused",
         []() -> TForm& {
             Form2->ShowForName(L"G");
             Form2->BitBtn3.SetFocus();
             return *Form2;
         },
         []() -> TControl& { return Form2->BitBtn3; }, true},
        {"about window",
         []() -> TForm& {
             ClickLabel(Form1->ReactiveLabel3);
             return *Form3;
         },
         []() -> TControl& { return Form3->BitBtn1; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TForm& form = c.open();
        ASSERT_TRUE(PumpUntil([&] { return Active(form) && Focused(c.focused()); }));
        // The window the user worked in must be out of reach while the box is up.
        boxes_->Watch(&form == Form1 ? Form3->Handle() : form.Handle());
        if (c.errorBox) {
            ShowErrorBox(L"Failed to set data for 'G'");
        } else {
            ShowMessage(L"директории такой нет!");
        }
        const auto boxes = boxes_->Take();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].owner, Form1->Handle());
        EXPECT_TRUE(boxes[0].lastActivePopupOfRoot) << "not the main window's last active popup";
        EXPECT_EQ(boxes[0].caption, L"Korvane v 2.0 Vista");
        if (&form != Form1 || Form3->Visible()) {
            EXPECT_FALSE(boxes[0].ownerWindowsEnabled) << "another window stayed usable";
        }
        const POINT centre{(boxes[0].rect.left + boxes[0].rect.right) / 2,
                           (boxes[0].rect.top + boxes[0].rect.bottom) / 2};
        EXPECT_NEAR(centre.x, GetSystemMetrics(SM_CXSCREEN) / 2, 2) << "centred on the screen";

        EXPECT_TRUE(PumpUntil([&] { return Active(form) && Focused(c.focused()); }))
            << "active: " << WindowText(GetActiveWindow()) << ", focus: " << ClassName(GetFocus());
        for (HWND window : {Form1->Handle(), Form2->Handle(), Form3->Handle()}) {
            EXPECT_TRUE(IsWindowEnabled(window)) << WindowText(window);
        }
    }
    Form2->BitBtn3.Click();
}

TEST_F(WindowMannersTest, TheRemoveButtonsWarningGivesTheFocusBackToTheButton) {
    CreateForms();
    ShowMainForm();
    Form1->ShowWideView();
    Form1->BitBtn1.SetFocus();
    ASSERT_TRUE(Focused(Form1->BitBtn1));
    PressKey(VK_SPACE);  // pressed from the keyboard: the listing is empty

    const auto boxes = boxes_->Take();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].owner, Form1->Handle());
    EXPECT_TRUE(boxes[0].lastActivePopupOfRoot);
    EXPECT_TRUE(PumpUntil([] { return Active(*Form1) && Focused(Form1->BitBtn1); }));
}

TEST_F(WindowMannersTest, EveryWayOfLeavingTheFolderWindowActivatesTheMainWindow) {
    CreateForms();
    ShowMainForm();
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"Esc", [] { PressKey(VK_ESCAPE); }},
        {"Enter on a path that is no folder",
         [] {
             TypeInto(Form2->Edit1.Handle(), L"C:\\no such folder here");
             PressKey(VK_RETURN);
         }},
        {"close box", [] { SystemCommand(*Form2, SC_CLOSE); }},
        {"cancel pressed from the keyboard",
         [] {
             Form2->BitBtn3.SetFocus();
             PressKey(VK_SPACE);
         }},
    };
    for (const auto& [name, leave] : ways) {
        SCOPED_TRACE(name);
        TickName(L"G");
        ASSERT_TRUE(PumpUntil([] { return Active(*Form2); }));
        leave();
        boxes_->Take();
        EXPECT_FALSE(Form2->Visible());
        EXPECT_TRUE(PumpUntil([] { return Active(*Form1); }))
            << "active: " << WindowText(GetActiveWindow());
        EXPECT_TRUE(IsChild(Form1->Handle(), GetFocus())) << "the keys go to the main window";
        EXPECT_TRUE(Form1->CheckListBox1.Enabled());
    }
}

TEST_F(WindowMannersTest, EachShowingOfTheFolderWindowStartsInThePathWithItsTextSelected) {
    CreateForms();
    ShowMainForm();
    TickName(L"G");
    ASSERT_TRUE(PumpUntil([] { return Focused(Form2->Edit1); }));
    TypeInto(Form2->Edit1.Handle(), L"C:\\old");
    for (int press = 0; press < 3; ++press) {
        PressKey(VK_TAB);
    }
    ASSERT_TRUE(Focused(Form2->BitBtn3));
    PressKey(VK_RETURN);  // the focused cancel button
    ASSERT_FALSE(Form2->Visible());

    TickName(L"G");
    ASSERT_TRUE(PumpUntil([] { return Active(*Form2) && Focused(Form2->Edit1); }))
        << "focus: " << ClassName(GetFocus());
    DWORD start = 1, end = 0;
    SendMessageW(Form2->Edit1.Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 6u);
    SendMessageW(GetFocus(), WM_CHAR, L'D', 1);  // typing replaces the last path
    EXPECT_EQ(Form2->Edit1.Text(), L"D");
    Form2->BitBtn3.Click();
}

TEST_F(WindowMannersTest, InTheNarrowViewTabReachesOnlyWhatIsInView) {
    StartWithOneMapping();
    const HWND outOfView[] = {Form1->Memo1.Handle(), Form1->BitBtn1.Handle(),
                              Form1->Edit1.Handle()};
    Form1->BitBtn1.SetFocus();
    ClickLabel(Form1->ReactiveLabel1);  // "<<": the focused button goes out of view
    ASSERT_EQ(Form1->ReactiveLabel1.Caption(), L">>");
    EXPECT_TRUE(IsChild(Form1->Handle(), GetFocus()));

    std::vector<HWND> reached;
    for (int press = 0; press < 6; ++press) {
        PressKey(VK_TAB);
        reached.push_back(GetFocus());
    }
    PressKey(VK_SPACE);
    PressKey(VK_RETURN);
    for (HWND control : outOfView) {
        EXPECT_EQ(std::count(reached.begin(), reached.end(), control), 0) << ClassName(control);
        EXPECT_FALSE(IsWindowVisible(control)) << ClassName(control);
    }
    EXPECT_EQ(Form1->Memo1.LineCount(), 1) << "a key removed a drive out of sight";
    EXPECT_FALSE(RunKey::ReadString(L"G").empty());
    boxes_->Take();

    // The wide view gives them back to Tab.
    ClickLabel(Form1->ReactiveLabel1);
    std::vector<HWND> wide;
    for (int press = 0; press < 8; ++press) {
        PressKey(VK_TAB);
        wide.push_back(GetFocus());
    }
    for (HWND control : {Form1->Memo1.Handle(), Form1->BitBtn1.Handle()}) {
        EXPECT_GE(std::count(wide.begin(), wide.end(), control), 1) << ClassName(control);
        EXPECT_TRUE(IsWindowVisible(control)) << ClassName(control);
    }
}

TEST_F(WindowMannersTest, TheSecondaryWindowsStayOffTheTaskbarWithoutStayingAboveTheMainWindow) {
    CreateForms();
    ShowMainForm();
    EXPECT_EQ(GetWindow(Form1->Handle(), GW_OWNER), nullptr) << "the main window has the button";
    for (const TForm* form : {static_cast<TForm*>(Form2), static_cast<TForm*>(Form3)}) {
        HWND owner = GetWindow(form->Handle(), GW_OWNER);
        EXPECT_NE(owner, nullptr) << "an unowned window gets a taskbar button";
        EXPECT_NE(owner, Form1->Handle()) << "it would stay above the main window";
        EXPECT_FALSE(IsWindowVisible(owner));
        EXPECT_FALSE(GetWindowLongPtrW(form->Handle(), GWL_EXSTYLE) & WS_EX_APPWINDOW);
    }

    ClickLabel(Form1->ReactiveLabel3);
    ASSERT_TRUE(PumpUntil([] { return Active(*Form3); }));
    const RECT placed = {Form3->Left(), Form3->Top()};
    // What a click on the main window does: to the top of its owner group, active.
    SetWindowPos(Form1->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ASSERT_TRUE(PumpUntil([] { return Active(*Form1); }));
    EXPECT_TRUE(Above(Form1->Handle(), Form3->Handle())) << "the main window came to the front";

    // " !" brings the about window behind it to the front, where it was.
    ClickLabel(Form1->ReactiveLabel3);
    EXPECT_TRUE(PumpUntil([] { return Active(*Form3); }));
    EXPECT_TRUE(Above(Form3->Handle(), Form1->Handle()));
    EXPECT_EQ(Form3->Left(), placed.left);
    EXPECT_EQ(Form3->Top(), placed.top);
}

TEST_F(WindowMannersTest, MinimisingTheMainWindowTakesTheOthersAlongAndRestoringBringsThemBack) {
    CreateForms();
    ShowMainForm();
    TickName(L"G");
    ClickLabel(Form1->ReactiveLabel3);
    ASSERT_TRUE(Form2->Visible() && Form3->Visible());

    SystemCommand(*Form1, SC_MINIMIZE);
    ASSERT_TRUE(IsIconic(Form1->Handle()));
    EXPECT_FALSE(IsWindowVisible(Form2->Handle()));
    EXPECT_FALSE(IsWindowVisible(Form3->Handle()));

    SystemCommand(*Form1, SC_RESTORE);
    EXPECT_FALSE(IsIconic(Form1->Handle()));
    EXPECT_TRUE(IsWindowVisible(Form2->Handle()));
    EXPECT_TRUE(IsWindowVisible(Form3->Handle()));
    EXPECT_FALSE(Form1->CheckListBox1.Enabled()) << "the folder window still holds its name";
    Form2->BitBtn3.Click();
}

TEST_F(WindowMannersTest, TheAboutLabelRestoresAMinimisedAboutWindow) {
    CreateForms();
    ShowMainForm();
    ClickLabel(Form1->ReactiveLabel3);
    SystemCommand(*Form3, SC_MINIMIZE);
    ASSERT_TRUE(IsIconic(Form3->Handle()));
    SetActiveWindow(Form1->Handle());

    ClickLabel(Form1->ReactiveLabel3);
    EXPECT_FALSE(IsIconic(Form3->Handle()));
    EXPECT_TRUE(PumpUntil([] { return Active(*Form3) && Focused(Form3->BitBtn1); }));
}

TEST_F(WindowMannersTest, AMinimisedFolderWindowFreesTheListAndATickBringsItBackForThatName) {
    CreateForms();
    ShowMainForm();
    TickName(L"G");
    SystemCommand(*Form2, SC_MINIMIZE);
    ASSERT_TRUE(IsIconic(Form2->Handle()));
    EXPECT_TRUE(Form1->CheckListBox1.Enabled());
    EXPECT_TRUE(TickedItems(Form1->CheckListBox1).empty());

    TickName(L"H");
    EXPECT_FALSE(IsIconic(Form2->Handle()));
    EXPECT_TRUE(PumpUntil([] { return Active(*Form2) && Focused(Form2->Edit1); }));
    EXPECT_EQ(Form2->ChosenName(), L"H");
    EXPECT_FALSE(Form1->CheckListBox1.Enabled());
    EXPECT_EQ(TickedItems(Form1->CheckListBox1), std::vector<std::wstring>{L"H"});

    // Restored from its own title bar, it takes its name back as well, and
    // only its name: one ticked meanwhile goes again.
    SystemCommand(*Form2, SC_MINIMIZE);
    Form1->CheckListBox1.SetChecked(Form1->CheckListBox1.IndexOf(L"J"), true);
    SystemCommand(*Form2, SC_RESTORE);
    EXPECT_FALSE(Form1->CheckListBox1.Enabled());
    EXPECT_EQ(TickedItems(Form1->CheckListBox1), std::vector<std::wstring>{L"H"});
    Form2->BitBtn3.Click();
    EXPECT_TRUE(Form1->CheckListBox1.Enabled());
    EXPECT_TRUE(TickedItems(Form1->CheckListBox1).empty());
}

TEST_F(WindowMannersTest, TheFocusShowsAsSoonAsAWindowIsShown) {
    CreateForms();
    ShowMainForm();
    ASSERT_TRUE(PumpUntil([] { return Focused(Form1->ListBox1); }));
    EXPECT_FALSE(UiState(Form1->ListBox1) & UISF_HIDEFOCUS);

    ClickLabel(Form1->ReactiveLabel3);
    ASSERT_TRUE(PumpUntil([] { return Focused(Form3->BitBtn1); }));
    EXPECT_FALSE(UiState(Form3->BitBtn1) & UISF_HIDEFOCUS);

    // Hidden by the system (as after a mouse activation), shown again on activation.
    SendMessageW(Form3->Handle(), WM_CHANGEUISTATE, MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS), 0);
    SetActiveWindow(Form1->Handle());
    ClickLabel(Form1->ReactiveLabel3);
    ASSERT_TRUE(PumpUntil([] { return Active(*Form3); }));
    EXPECT_FALSE(UiState(Form3->BitBtn1) & UISF_HIDEFOCUS);
}

TEST_F(WindowMannersTest, AWindowClosedWhileMinimisedComesBackRestoredActiveWhereTheUserLeftIt) {
    CreateForms();
    ShowMainForm();
    struct Case {
        const char* name;
        std::function<TForm&()> show;  // as the user asks for the window
        std::function<TControl&()> focused;
        SIZE grow;  // what the user adds to its size (only the folder window is sizeable)
    };
    const Case cases[] = {
        {"folder window, by a tick",
         []() -> TForm& {
             TickName(L"G");
             return *Form2;
         },
         []() -> TControl& { return Form2->Edit1; },
         {40, 20}},
        {"about window, by \" !\"",
         []() -> TForm& {
             ClickLabel(Form1->ReactiveLabel3);
             return *Form3;
         },
         []() -> TControl& { return Form3->BitBtn1; },
         {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TForm& form = c.show();
        ASSERT_TRUE(PumpUntil([&] { return Active(form) && Focused(c.focused()); }));
        // Moved (and sized) by the user, a path typed, then minimised and
        // closed from the minimised caption's close box.
        SetWindowPos(form.Handle(), nullptr, 40, 50, form.Width() + c.grow.cx,
                     form.Height() + c.grow.cy, SWP_NOZORDER);
        SendMessageW(form.Handle(), WM_EXITSIZEMOVE, 0, 0);
        const RECT left = WindowRect(form);
        if (&form == Form2) {
            TypeInto(Form2->Edit1.Handle(), L"C:\\old");
        }
        SystemCommand(form, SC_MINIMIZE);
        ASSERT_TRUE(IsIconic(form.Handle()));
        SystemCommand(form, SC_CLOSE);
        ASSERT_FALSE(form.Visible());
        ASSERT_TRUE(PumpUntil([] { return Active(*Form1); }));

        c.show();
        EXPECT_TRUE(form.Visible());
        EXPECT_FALSE(IsIconic(form.Handle()));
        EXPECT_TRUE(PumpUntil([&] { return Active(form) && Focused(c.focused()); }))
            << "active: " << WindowText(GetActiveWindow()) << ", focus: " << ClassName(GetFocus());
        EXPECT_EQ(GetForegroundWindow(), form.Handle());
        const RECT now = WindowRect(form);
        EXPECT_EQ(now.left, left.left);
        EXPECT_EQ(now.top, left.top);
        EXPECT_EQ(now.right, left.right);
        EXPECT_EQ(now.bottom, left.bottom);
        if (&form == Form2) {
            DWORD start = 1, end = 0;
            SendMessageW(Form2->Edit1.Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                         reinterpret_cast<LPARAM>(&end));
            EXPECT_EQ(start, 0u);
            EXPECT_EQ(end, 6u) << "the path's text selected, to be typed over";
            EXPECT_EQ(TickedItems(Form1->CheckListBox1), std::vector<std::wstring>{L"G"});
            EXPECT_FALSE(Form1->CheckListBox1.Enabled());
            Form2->BitBtn3.Click();
        } else {
            Form3->BitBtn1.Click();
        }
    }
}

TEST_F(WindowMannersTest, AMinimisedFolderWindowLeavesTheKeysToTheMainWindow) {
    SubstRuns subst;
    const std::wstring name = FreeName();
    CreateForms();
    ShowMainForm();
    TickName(name);
    ASSERT_TRUE(PumpUntil([] { return Active(*Form2) && Focused(Form2->Edit1); }));
    TypeInto(Form2->Edit1.Handle(), L"");

    SystemCommand(*Form2, SC_MINIMIZE);
    ASSERT_TRUE(IsIconic(Form2->Handle()));
    EXPECT_TRUE(PumpUntil([] { return GetForegroundWindow() == Form1->Handle(); }))
        << "foreground: " << WindowText(GetForegroundWindow());
    EXPECT_TRUE(Active(*Form1));
    EXPECT_TRUE(IsChild(Form1->Handle(), GetFocus())) << "focus: " << ClassName(GetFocus());

    // Typed as the keyboard sends it, to whichever window the system gives it.
    std::vector<INPUT> keys;
    const auto key = [&keys](WORD virtualKey, wchar_t character) {
        for (const DWORD up : {DWORD{0}, DWORD{KEYEVENTF_KEYUP}}) {
            INPUT input{};
            input.type = INPUT_KEYBOARD;
            input.ki.wVk = virtualKey;
            input.ki.wScan = character;
            input.ki.dwFlags = up | (character ? KEYEVENTF_UNICODE : 0);
            keys.push_back(input);
        }
    };
    for (const wchar_t character : std::wstring(L"C:\\windows")) {  // a folder OK would map
        key(0, character);
    }
    key(VK_RETURN, 0);
    InputTaken taken;
    SendInput(static_cast<UINT>(keys.size()), keys.data(), sizeof(INPUT));
    ASSERT_TRUE(taken.SettledAfter(static_cast<int>(keys.size())))
        << "the program took " << taken.Keys() << " of the " << keys.size() << " key messages";
    ASSERT_TRUE(SubstRuns::WaitUntilIdle());
    boxes_->Take();

    EXPECT_TRUE(subst.Commands().empty());
    EXPECT_TRUE(RunKey::ReadString(name).empty());
    EXPECT_FALSE(DriveDefined(name));
    EXPECT_EQ(Form1->Memo1.LineCount(), 0);
    EXPECT_EQ(Form2->Edit1.Text(), L"") << "nothing typed into the minimised window";
    EXPECT_TRUE(IsIconic(Form2->Handle()));
    Form2->BitBtn3.Click();
}

// Its minimised caption clicked, the folder window is active but minimised:
// Esc, Esc (the system menu) and Enter, as the user presses them, neither
// close it nor map the folder in its path box, which the user cannot see.
TEST_F(WindowMannersTest, EnterAndEscDoNothingForAMinimisedActiveFolderWindow) {
    SubstRuns subst;
    const std::wstring name = FreeName();
    CreateForms();
    ShowMainForm();
    TickName(name);
    ASSERT_TRUE(PumpUntil([] { return Active(*Form2) && Focused(Form2->Edit1); }));
    TypeInto(Form2->Edit1.Handle(), L"C:\\windows");
    SystemCommand(*Form2, SC_MINIMIZE);
    ASSERT_TRUE(IsIconic(Form2->Handle()));

    SetForegroundWindow(Form2->Handle());
    ASSERT_TRUE(SettlesOn([] { return Active(*Form2) && IsIconic(Form2->Handle()); }, 500ms));
    EXPECT_FALSE(IsChild(Form2->Handle(), GetFocus())) << "focus: " << ClassName(GetFocus());
    InputTaken taken;
    for (const WORD key : {WORD{VK_ESCAPE}, WORD{VK_ESCAPE}, WORD{VK_RETURN}}) {
        TypeKey(key);
    }
    ASSERT_TRUE(taken.SettledAfter(6))
        << "the program took " << taken.Keys() << " of 6 key messages";
    ASSERT_TRUE(SubstRuns::WaitUntilIdle());

    EXPECT_TRUE(subst.Commands().empty());
    EXPECT_TRUE(RunKey::ReadString(name).empty());
    EXPECT_FALSE(DriveDefined(name));
    EXPECT_EQ(Form1->Memo1.LineCount(), 0);
    EXPECT_TRUE(Form2->Visible()) << "Esc closed the minimised window";
    EXPECT_TRUE(IsIconic(Form2->Handle()));
    EXPECT_TRUE(boxes_->Take().empty());
    Form2->BitBtn3.Click();
}

// Keys typed into the minimised main window reach none of its controls: the
// free names stay unticked and the folder window does not open.
TEST_F(WindowMannersTest, AMinimisedMainWindowTakesNoKeys) {
    CreateForms();
    ShowMainForm();
    Form1->CheckListBox1.SetFocus();
    SystemCommand(*Form1, SC_MINIMIZE);
    ASSERT_TRUE(IsIconic(Form1->Handle()));
    SetForegroundWindow(Form1->Handle());
    ASSERT_TRUE(SettlesOn([] { return Active(*Form1); }, 500ms));
    EXPECT_FALSE(IsChild(Form1->Handle(), GetFocus())) << "focus: " << ClassName(GetFocus());

    InputTaken taken;
    for (const WORD key : {WORD{VK_DOWN}, WORD{VK_SPACE}}) {
        TypeKey(key);
    }
    ASSERT_TRUE(taken.SettledAfter(4))
        << "the program took " << taken.Keys() << " of 4 key messages";

    EXPECT_TRUE(TickedItems(Form1->CheckListBox1).empty());
    EXPECT_TRUE(Form2 == nullptr || !Form2->Visible());
    EXPECT_TRUE(IsIconic(Form1->Handle()));
    SystemCommand(*Form1, SC_RESTORE);
    EXPECT_TRUE(PumpUntil([] { return IsChild(Form1->Handle(), GetFocus()); }))
        << "restored, the main window has the keys again";
}

TEST_F(WindowMannersTest, ADoubleClickOnTheToggleSwitchesTheViewOnce) {
    CreateForms();
    ShowMainForm();
    const int narrow = Form1->Width();
    ASSERT_EQ(narrow, Form1->Scale(TForm1::kNarrowWidth));
    const TReactiveLabel& toggle = Form1->ReactiveLabel1;

    ClickWithInput(toggle, 2);
    EXPECT_EQ(Form1->Width(), Form1->Scale(TForm1::kWideWidth));
    EXPECT_EQ(Form1->ReactiveLabel1.Caption(), L"<<");

    // A single click once the double-click time is over is a click again.
    WaitOutDoubleClickTime();
    ClickWithInput(toggle);
    EXPECT_EQ(Form1->Width(), narrow);
    EXPECT_EQ(Form1->ReactiveLabel1.Caption(), L">>");
}

// Told to end the session during a change, Windows shows why the program
// holds it up: the reason stands from the start of the change to its end.
// The change here is a removal the Run key refuses: the consent is asked for
// half-way through it.
TEST_F(WindowMannersTest, AChangeUnderWayTellsWindowsWhyTheSessionWaits) {
    using QueryFunction = BOOL(WINAPI*)(HWND, LPWSTR, DWORD*);
    const auto query = reinterpret_cast<QueryFunction>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "ShutdownBlockReasonQuery")));
    const auto reason = [&]() -> std::wstring {
        wchar_t text[MAX_STR_BLOCKREASON] = {};
        DWORD size = MAX_STR_BLOCKREASON;
        return query(Form1->Handle(), text, &size) ? std::wstring(text) : std::wstring();
    };
    const std::wstring name = FreeName();
    const std::wstring entry = L"subst " + name + L": C:\\Data";
    runKey_->PutString(name, entry);
    bool underWayMeanwhile = false;
    std::wstring reasonMeanwhile;
    Application->CreateForm(Form1,
                            MainWindowServices{.driveMask = [] { return (1u << 2) | (1u << 3); },
                                               .elevate =
                                                   [&, consent = elevator_.AsElevator()](
                                                       const std::vector<std::wstring>& arguments) {
                                                       underWayMeanwhile = Form1->ChangeUnderWay();
                                                       if (query) {
                                                           reasonMeanwhile = reason();
                                                       }
                                                       return consent(arguments);
                                                   },
                                               .elevatesToOwnFullToken = elevatesToOwnFullToken_});
    Application->CreateForm(Form2);
    Application->CreateForm(Form3);
    boxes_->Watch(Form1->Handle());
    ShowMainForm();
    ASSERT_EQ(Form1->Memo1.LineCount(), 1);
    EXPECT_FALSE(Form1->ChangeUnderWay()) << "a change under way before any began";

    {
        RunKeyLock lock;
        const LRESULT line =
            SendMessageW(Form1->Memo1.Handle(), EM_POSFROMCHAR, Form1->Memo1.LineStart(0), 0);
        ClickAt(Form1->Memo1.Handle(), {LOWORD(line) + 3, HIWORD(line) + 3});
        Press(Form1->BitBtn1);
    }
    EXPECT_EQ(elevator_.Take(),
              (std::vector<std::vector<std::wstring>>{{L"/delete-startup-entry", name, entry}}));
    EXPECT_EQ(boxes_->Take().size(), 1u) << "the box saying the drive stays";
    EXPECT_EQ(RunKey::ReadString(name), entry);
    EXPECT_TRUE(underWayMeanwhile) << "the consent was asked with no change under way";
    EXPECT_FALSE(Form1->ChangeUnderWay()) << "the change outlived its end";
    if (!query) {
        GTEST_SKIP() << "this system has no ShutdownBlockReasonQuery to read the reason back "
                        "(Wine 8: its ShutdownBlockReasonCreate is a stub)";
    }
    EXPECT_EQ(reasonMeanwhile, L"Идёт создание или удаление диска");
    EXPECT_EQ(reason(), L"") << "the reason outlived the change";
}

// The end of the session waits for what the program waits for (a subst, the
// elevated run), but only within that wait's own limit. What is waited for
// stands in for a process that ends some time after the end was asked for.
TEST_F(WindowMannersTest, TheEndOfTheSessionWaitsForAWaitOnlyWithinItsLimit) {
    CreateForms();
    ShowMainForm();
    struct Case {
        const char* name;
        std::chrono::milliseconds limit;      // the wait's own
        std::chrono::milliseconds endsAfter;  // after the end was asked for
        bool endedWhenAnswered;
    };
    const Case cases[] = {
        {"it ends within the wait's limit: the end waits for it", 10s, 300ms, true},
        // Long before the limit of the end itself.
        {"it outlasts the wait's limit: the end waits no longer", 300ms, 2s, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        struct End {
            HWND mainWindow;
            HANDLE waited;
            std::atomic<bool> asked = false;
            bool answered = false;
            bool endedWhenAnswered = false;
        };
        static End* end;
        const unique_kernel_handle waited(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        const unique_kernel_handle cancelled(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        End current{Form1->Handle(), waited.get()};
        end = &current;
        // Windows sends the end of the session while the wait is under way.
        SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR timer, DWORD) {
            KillTimer(nullptr, timer);
            end->asked = true;
            SendMessageW(end->mainWindow, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
            end->endedWhenAnswered = WaitForSingleObject(end->waited, 0) == WAIT_OBJECT_0;
            end->answered = true;
        });
        JoinedThread process(
            [&] {
                for (int tries = 0; tries < 500 && !current.asked; ++tries) {
                    Sleep(10);
                }
                // Runs on for its time, unless the test is over first.
                if (WaitForSingleObject(cancelled.get(), static_cast<DWORD>(c.endsAfter.count())) ==
                    WAIT_TIMEOUT) {
                    SetEvent(waited.get());
                }
            },
            [&] { SetEvent(cancelled.get()); });
        const bool signalled = Application->WaitFor(waited.get(), c.limit);
        process.Join();
        end = nullptr;

        EXPECT_TRUE(current.answered) << "the end of the session was not answered within the wait";
        EXPECT_EQ(current.endedWhenAnswered, c.endedWhenAnswered)
            << (c.endedWhenAnswered ? "the end did not wait for what was waited for"
                                    : "the end waited past the wait's limit");
        EXPECT_EQ(signalled, c.endedWhenAnswered);
    }
}

}  // namespace
}  // namespace korvane::ui::testing
