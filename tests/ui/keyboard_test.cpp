// The main window's actions from the keyboard: F1 shows the about window and
// Ctrl+D switches the view whichever control has the focus, never while
// something modal is over the window; the system menu offers both above Close,
// with their keys, the view's entry checked in the wide view. Keys and menu
// clicks go through the system's input, as the user's do.
#include <windows.h>

#include <array>
#include <cstdio>
#include <atomic>
#include <thread>
#include <vector>

#include "ui/Unit2.h"
#include "ui/Unit3.h"

#include <oleacc.h>
#include "ui/framework/message_box.h"
#include "disk_test_support.h"
#include "settle.h"

namespace korvane::ui::testing {
namespace {

// Presses keys together on the keyboard (the first held while the next go
// down) and releases them in the opposite order; returns once the
// application has handled them.
// The key releases the thread has taken from its queue, counted by a hook
// while a chord is pressed.
std::atomic<int> releasesTaken = 0;
WORD lastReleased = 0;
LRESULT CALLBACK CountRelease(int code, WPARAM wParam, LPARAM lParam) {
    const auto* message = reinterpret_cast<const MSG*>(lParam);
    if (code == HC_ACTION && wParam == PM_REMOVE &&
        (message->message == WM_KEYUP || message->message == WM_SYSKEYUP) &&
        message->wParam == lastReleased) {
        ++releasesTaken;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void PressChord(const std::vector<WORD>& keys) {
    std::vector<INPUT> input;
    for (const WORD key : keys) {
        INPUT down{};
        down.type = INPUT_KEYBOARD;
        down.ki.wVk = key;
        input.push_back(down);
    }
    for (auto key = std::rbegin(keys); key != std::rend(keys); ++key) {
        INPUT up{};
        up.type = INPUT_KEYBOARD;
        up.ki.wVk = *key;
        up.ki.dwFlags = KEYEVENTF_KEYUP;
        input.push_back(up);
    }
    // Done once the last release has been taken from the queue: injected
    // input may reach the queue only a moment after SendInput returns.
    lastReleased = keys.front();
    releasesTaken = 0;
    HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, CountRelease, nullptr, GetCurrentThreadId());
    SendInput(static_cast<UINT>(input.size()), input.data(), sizeof(INPUT));
    PumpUntil([] { return releasesTaken > 0; }, 2s);
    UnhookWindowsHookEx(hook);
    PumpUntil([] { return HIWORD(GetQueueStatus(QS_KEY | QS_POSTMESSAGE)) == 0; }, 2s);
}

// The key presses the thread takes from its queue while it lives, whatever
// loop takes them: a message box's or the application's.
class KeyPressesSeen {
  public:
    KeyPressesSeen()
        : hook_(SetWindowsHookExW(WH_GETMESSAGE, Seen, nullptr, GetCurrentThreadId())) {
        current = this;
    }
    ~KeyPressesSeen() {
        UnhookWindowsHookEx(hook_);
        current = nullptr;
    }
    KeyPressesSeen(const KeyPressesSeen&) = delete;
    KeyPressesSeen& operator=(const KeyPressesSeen&) = delete;

    bool Saw(WORD key) const { return std::find(keys_.begin(), keys_.end(), key) != keys_.end(); }

  private:
    static LRESULT CALLBACK Seen(int code, WPARAM wParam, LPARAM lParam) {
        const auto* message = reinterpret_cast<const MSG*>(lParam);
        if (code == HC_ACTION && wParam == PM_REMOVE && current &&
            (message->message == WM_KEYDOWN || message->message == WM_SYSKEYDOWN)) {
            current->keys_.push_back(static_cast<WORD>(message->wParam));
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static inline KeyPressesSeen* current = nullptr;
    HHOOK hook_;
    std::vector<WORD> keys_;
};

class KeyboardTest : public ApplicationTest {
  protected:
    static bool Wide() { return Form1->Width() == Form1->Scale(TForm1::kWideWidth); }
    static bool Narrow() { return Form1->Width() == Form1->Scale(TForm1::kNarrowWidth); }
    static bool AboutShown() { return Form3 != nullptr && Form3->Visible(); }
    // The main window in the foreground, where the keyboard's input goes.
    static void BringMainWindowForward() {
        SetForegroundWindow(Form1->Handle());
        ASSERT_TRUE(PumpUntil([] { return GetForegroundWindow() == Form1->Handle(); }));
    }

    void SetUp() override {
        ApplicationTest::SetUp();
        CreateForms();
        ShowMainForm();
        BringMainWindowForward();
    }
    void TearDown() override {
        if (Form3 != nullptr) {
            Form3->Hide();
        }
        ApplicationTest::TearDown();
    }

    static HMENU SystemMenu() { return GetSystemMenu(Form1->Handle(), FALSE); }
    static int PositionOf(UINT command) {
        for (int position = 0; position < GetMenuItemCount(SystemMenu()); ++position) {
            if (GetMenuItemID(SystemMenu(), position) == command) {
                return position;
            }
        }
        return -1;
    }
    static std::wstring MenuText(int position) {
        wchar_t text[128] = {};
        GetMenuStringW(SystemMenu(), position, text, 128, MF_BYPOSITION);
        return text;
    }
    static bool Checked(UINT command) {
        return (GetMenuState(SystemMenu(), command, MF_BYCOMMAND) & MF_CHECKED) != 0;
    }
    static constexpr UINT kAboutCommand = TForm::CommandMenuId(0);
    static constexpr UINT kDetailCommand = TForm::CommandMenuId(1);
};

TEST_F(KeyboardTest, F1AndCtrlDActWhicheverControlHasTheFocus) {
    const std::pair<const char*, TControl*> focused[] = {
        {"installed letters", &Form1->ListBox1},
        {"free names", &Form1->CheckListBox1},
        {"listing", &Form1->Memo1},
        {"letter box", &Form1->Edit1},
        {"remove button", &Form1->BitBtn1},
    };
    for (const auto& [name, control] : focused) {
        SCOPED_TRACE(name);
        Form1->ShowWideView();  // the listing, the box and the button are in view
        control->SetFocus();
        ASSERT_EQ(GetFocus(), control->Handle());

        PressChord({VK_CONTROL, 'D'});
        EXPECT_TRUE(Narrow());
        EXPECT_EQ(Form1->ReactiveLabel1.Caption(), L">>");
        PressChord({VK_CONTROL, 'D'});
        EXPECT_TRUE(Wide());
        EXPECT_EQ(Form1->ReactiveLabel1.Caption(), L"<<");

        control->SetFocus();
        PressChord({VK_F1});
        EXPECT_TRUE(PumpUntil(AboutShown)) << "F1 showed no about window";
        EXPECT_TRUE(PumpUntil([] { return GetActiveWindow() == Form3->Handle(); }));
        // Not the main window's keys there.
        PressChord({VK_CONTROL, 'D'});
        EXPECT_TRUE(Wide());
        Form3->Close();
        BringMainWindowForward();
    }
    EXPECT_EQ(Form1->Edit1.Text(), L"") << "no key reached the letter box";
    EXPECT_EQ(Form1->Memo1.LineCount(), 0);
}

TEST_F(KeyboardTest, SpaceOnAFreeNameOpensTheFolderWindowForItAtOnceAndArrowsOpenNothing) {
    TCheckListBox& names = Form1->CheckListBox1;
    const auto folderShown = [] { return Form2 != nullptr && Form2->Visible(); };
    struct Case {
        const char* name;
        std::vector<WORD> moves;  // pressed one after the other
        int selected;             // the name they leave selected
    };
    const int last = names.Count() - 1;
    const Case cases[] = {
        {"the second name", {VK_HOME, VK_DOWN}, 1},
        {"the last name", {VK_END}, last},
        {"back up from the last", {VK_END, VK_UP, VK_UP}, last - 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        names.SetFocus();
        ASSERT_TRUE(PumpUntil([&] { return GetFocus() == names.Handle(); }));
        for (const WORD key : c.moves) {
            PressChord({key});
        }
        ASSERT_EQ(names.ItemIndex(), c.selected);
        EXPECT_TRUE(TickedItems(names).empty()) << "an arrow ticked a name";
        EXPECT_FALSE(folderShown()) << "an arrow opened the folder window";

        PressChord({VK_SPACE});
        const std::wstring name = names.Item(c.selected);
        ASSERT_TRUE(PumpUntil(folderShown)) << "one Space opened nothing";
        EXPECT_EQ(Form2->ChosenName(), name);
        EXPECT_EQ(TickedItems(names), std::vector<std::wstring>{name});
        EXPECT_FALSE(names.Enabled()) << "the list stays locked while the window is open";
        EXPECT_TRUE(Wide());
        EXPECT_TRUE(PumpUntil([] { return GetActiveWindow() == Form2->Handle(); }));

        PressChord({VK_ESCAPE});
        ASSERT_TRUE(PumpUntil([&] { return !folderShown(); }));
        EXPECT_TRUE(TickedItems(names).empty());
        EXPECT_TRUE(names.Enabled());
        EXPECT_TRUE(RunKey::ReadString(name).empty()) << "Esc recorded the name";
        BringMainWindowForward();
    }
}

TEST_F(KeyboardTest, TheLineWithTheCaretInTheListOfDrivesIsThePickedLine) {
    TMemo& listing = Form1->Memo1;
    const std::wstring lines[] = {L"  G  <=>  C:\\Photo", L"  K  <=>  D:\\My Music",
                                  L"  M  <=>  \\\\server\\share\\Mail"};
    for (const std::wstring& line : lines) {
        listing.AppendLine(line);
    }
    Form1->ShowWideView();
    // Picked: the caret on that line, the whole line selected as a click
    // selects it, its name taken and shown in the letter box.
    const auto picked = [&](int line) {
        const std::wstring name(1, lines[line][2]);
        return listing.CaretLine() == line && listing.SelectionStart() == listing.LineStart(line) &&
               listing.SelectionEnd() ==
                   listing.LineStart(line) + static_cast<int>(lines[line].size()) &&
               SelectedLetter == name && Form1->Edit1.Text() == L"    " + name;
    };

    Form1->CheckListBox1.SetFocus();
    PressChord({VK_TAB});
    ASSERT_EQ(GetFocus(), listing.Handle());
    EXPECT_TRUE(picked(0)) << "Tab into the list takes its first line, not all its text";

    struct Move {
        const char* name;
        std::vector<WORD> keys;
        int line;
    };
    const Move moves[] = {
        {"Down", {VK_DOWN}, 1},
        {"Down again", {VK_DOWN}, 2},
        {"Down on the last line", {VK_DOWN}, 2},
        {"Ctrl+Home", {VK_CONTROL, VK_HOME}, 0},
        {"Ctrl+End", {VK_CONTROL, VK_END}, 2},
        {"Up", {VK_UP}, 1},
        {"PgUp", {VK_PRIOR}, 0},
        {"PgDn", {VK_NEXT}, 2},
        {"Left at the line's end, onto the line before", {VK_HOME, VK_LEFT}, 1},
    };
    for (const Move& move : moves) {
        SCOPED_TRACE(move.name);
        PressChord(move.keys);
        EXPECT_TRUE(picked(move.line)) << "caret line " << listing.CaretLine() << ", letter box '"
                                       << ::testing::PrintToString(Form1->Edit1.Text()) << "'";
    }
    // Within the line the keys move the caret; the line stays picked.
    PressChord({VK_HOME});
    EXPECT_EQ(listing.CaretLine(), 1);
    EXPECT_EQ(Form1->Edit1.Text(), L"    K");

    // Away and back: the line the user was on, also once lines were added
    // after it (which leaves the caret after them).
    PressChord({VK_TAB});
    ASSERT_EQ(GetFocus(), Form1->BitBtn1.Handle());
    PressChord({VK_SHIFT, VK_TAB});
    ASSERT_EQ(GetFocus(), listing.Handle());
    EXPECT_TRUE(picked(1));
    PressChord({VK_TAB});
    listing.AppendLine(L"  P  <=>  C:\\Data");
    Form1->Edit1.SetText(L"");
    PressChord({VK_SHIFT, VK_TAB});
    EXPECT_TRUE(picked(1));
}

TEST_F(KeyboardTest, TheAboutWindowsTabGoesOkWebLinkMailLinkOkAndALinkOpensWithEnterOrSpace) {
    std::vector<std::wstring> opened;
    // The shell stands aside for the test, whichever way it ends.
    struct OpenerBack {
        decltype(AddressOpener) real;
        ~OpenerBack() { AddressOpener = real; }
    } openerBack{std::exchange(
        AddressOpener, [&](HWND, const std::wstring& address) { opened.push_back(address); })};
    PressChord({VK_F1});
    ASSERT_TRUE(PumpUntil([] { return AboutShown() && Form3->BitBtn1.Focused(); }))
        << "OK has the focus when the window opens";
    TForm3& about = *Form3;
    EXPECT_EQ(about.DefaultButton(), &about.BitBtn1);
    // A dotted rectangle round the link: more of its edge pixels differ from
    // the background than without the focus.
    const auto edgeInk = [](const TControl& link) {
        const Picture picture = Picture::Printed(link);
        const int w = picture.Width();
        const int h = picture.Height();
        const COLORREF face = GetSysColor(COLOR_BTNFACE);
        return picture.CountOtherThan(face, {0, 0, w, 1}) +
               picture.CountOtherThan(face, {0, h - 1, w, h}) +
               picture.CountOtherThan(face, {0, 0, 1, h}) +
               picture.CountOtherThan(face, {w - 1, 0, w, h});
    };
    const int plainWeb = edgeInk(about.Label3);
    const int plainMail = edgeInk(about.Label4);
    const auto framed = [&](const TControl& link) {
        return edgeInk(link) > (&link == &about.Label3 ? plainWeb : plainMail);
    };

    struct Step {
        const char* name;
        std::vector<WORD> keys;
        const TControl* focused;
    };
    const Step steps[] = {
        {"Tab", {VK_TAB}, &about.Label3},
        {"Tab", {VK_TAB}, &about.Label4},
        {"Tab", {VK_TAB}, &about.BitBtn1},
        {"Shift+Tab", {VK_SHIFT, VK_TAB}, &about.Label4},
        {"Shift+Tab", {VK_SHIFT, VK_TAB}, &about.Label3},
        {"Shift+Tab", {VK_SHIFT, VK_TAB}, &about.BitBtn1},
        {"Tab", {VK_TAB}, &about.Label3},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        PressChord(step.keys);
        for (const TControl* control : {static_cast<const TControl*>(&about.BitBtn1),
                                        static_cast<const TControl*>(&about.Label3),
                                        static_cast<const TControl*>(&about.Label4)}) {
            EXPECT_EQ(control->Focused(), control == step.focused) << control->Caption();
            EXPECT_EQ((control->AccessibleState() & STATE_SYSTEM_FOCUSED) != 0,
                      control == step.focused)
                << control->Caption();
        }
        if (step.focused != &about.BitBtn1) {
            EXPECT_TRUE(framed(*step.focused)) << "no focus rectangle after Tab";
            EXPECT_TRUE(step.focused->AccessibleState() & STATE_SYSTEM_FOCUSABLE);
        }
    }
    EXPECT_FALSE(framed(about.Label4)) << "the rectangle went with the focus";

    // Enter and Space open the focused link, as a click does; the window stays.
    PressChord({VK_RETURN});
    PressChord({VK_TAB});
    PressChord({VK_SPACE});
    EXPECT_EQ(opened, (std::vector<std::wstring>{about.Label3.AccessibleValue().value_or(L""),
                                                 about.Label4.AccessibleValue().value_or(L"")}));
    EXPECT_TRUE(AboutShown());

    // Another window active and this one again: the focus is back on the link.
    BringMainWindowForward();
    SetForegroundWindow(about.Handle());
    EXPECT_TRUE(PumpUntil([&] { return about.Label4.Focused(); }));

    // Focus cues hidden (a window the mouse opened, on Windows): no
    // rectangle, until a key is used. Wine keeps every cue shown (its
    // keyboard cues are always on) and hides none: there only the rectangle
    // after the key is checked.
    SendMessageW(about.Handle(), WM_UPDATEUISTATE, MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS), 0);
    if (SendMessageW(about.Handle(), WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS) {
        EXPECT_TRUE(about.Label4.Focused());
        EXPECT_FALSE(framed(about.Label4));
    } else {
        std::printf("note: this system hides no focus cue; the hidden rectangle is not checked\n");
    }
    PressChord({VK_SHIFT, VK_TAB});
    EXPECT_TRUE(framed(about.Label3));
    EXPECT_FALSE(SendMessageW(about.Handle(), WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS);

    // A click on a link opens it and leaves the focus where it was.
    opened.clear();
    ClickAt(about.Label4);
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_TRUE(about.Label3.Focused());

    // Enter on OK closes the window; shown again, OK has the focus.
    PressChord({VK_TAB});
    PressChord({VK_TAB});
    ASSERT_TRUE(about.BitBtn1.Focused());
    PressChord({VK_RETURN});
    EXPECT_TRUE(PumpUntil([] { return !AboutShown(); }));
    PressChord({VK_F1});
    ASSERT_TRUE(PumpUntil(AboutShown));
    EXPECT_TRUE(PumpUntil([&] { return about.BitBtn1.Focused(); }));
    EXPECT_FALSE(about.Label3.Focused());
}

TEST_F(KeyboardTest, OnlyTheKeysThemselvesAct) {
    Form1->ListBox1.SetFocus();
    const std::pair<const char*, std::vector<WORD>> others[] = {
        {"D alone", {'D'}},
        {"Ctrl+Shift+D", {VK_CONTROL, VK_SHIFT, 'D'}},
        {"Ctrl+Alt+D (AltGr+D)", {VK_CONTROL, VK_MENU, 'D'}},
        {"Shift+F1", {VK_SHIFT, VK_F1}},
        {"Ctrl+F1", {VK_CONTROL, VK_F1}},
    };
    for (const auto& [name, keys] : others) {
        SCOPED_TRACE(name);
        PressChord(keys);
        EXPECT_TRUE(Narrow());
        EXPECT_FALSE(AboutShown());
    }
}

TEST_F(KeyboardTest, TheKeysDoNothingWhileSomethingIsModalOverTheWindow) {
    // Each case keeps something modal until the keys were taken from the
    // queue, then ends it; the keys are pressed from a timer, which the
    // modal loop runs.
    struct Modal {
        const char* name;
        std::function<void()> run;  // returns once it is over
        std::function<bool()> up;   // it is up and has the keyboard
        std::function<void()> end;  // ends it
    };
    unique_kernel_handle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    const auto box = [] {
        for (HWND window : ThreadWindows()) {
            if (ClassName(window) == L"#32770" && IsWindowVisible(window)) {
                return window;
            }
        }
        return HWND{};
    };
    const Modal modals[] = {
        {"message box", [] { ShowMessage(L"директории такой нет!"); },
         [&] { return box() && GetForegroundWindow() == box(); },
         [&] { PostMessageW(box(), WM_COMMAND, IDOK, 0); }},
        {"wait for a process",
         [&] {
             ResetEvent(done.get());
             Application->WaitFor(done.get(), 10s);
         },
         [] { return !IsWindowEnabled(Form1->Handle()); }, [&] { SetEvent(done.get()); }},
    };
    boxes_.reset();  // the boxes are answered here, once the keys were pressed
    for (const Modal& modal : modals) {
        SCOPED_TRACE(modal.name);
        Form1->CheckListBox1.SetFocus();
        KeyPressesSeen seen;
        static std::function<void()> tick;
        bool pressed = false;
        bool ended = false;
        const ULONGLONG deadline = GetTickCount64() + 5000;
        tick = [&] {
            if (ended) {
                return;
            }
            if (GetTickCount64() > deadline) {  // let the test go on, and fail
                ended = true;
                modal.end();
                return;
            }
            if (!pressed) {
                if (modal.up()) {
                    pressed = true;
                    const WORD keys[][2] = {{VK_CONTROL, 'D'}, {VK_F1, 0}};
                    for (const auto& chord : keys) {
                        std::vector<INPUT> input;
                        for (const DWORD flags : {DWORD{0}, DWORD{KEYEVENTF_KEYUP}}) {
                            for (const WORD key : chord) {
                                if (key) {
                                    INPUT one{};
                                    one.type = INPUT_KEYBOARD;
                                    one.ki.wVk = key;
                                    one.ki.dwFlags = flags;
                                    input.push_back(one);
                                }
                            }
                        }
                        SendInput(static_cast<UINT>(input.size()), input.data(), sizeof(INPUT));
                    }
                }
                return;
            }
            // Once the modal loop has taken and handled them all.
            if ((seen.Saw('D') && seen.Saw(VK_F1) && HIWORD(GetQueueStatus(QS_KEY)) == 0) ||
                GetTickCount64() > deadline) {
                ended = true;
                modal.end();
            }
        };
        const UINT_PTR timer =
            SetTimer(nullptr, 0, 30, [](HWND, UINT, UINT_PTR, DWORD) { tick(); });
        modal.run();
        KillTimer(nullptr, timer);
        tick = nullptr;

        EXPECT_TRUE(pressed) << "it never came up with the keyboard";
        EXPECT_TRUE(seen.Saw('D') && seen.Saw(VK_F1)) << "the keys never came while it was up";
        EXPECT_TRUE(Narrow());
        EXPECT_EQ(Form1->ReactiveLabel1.Caption(), L">>");
        EXPECT_FALSE(AboutShown());
        BringMainWindowForward();
    }
    boxes_ = std::make_unique<ModalBoxWatcher>(Form1->Handle());
}

TEST_F(KeyboardTest, TheSystemMenuOffersBothAboveCloseWithTheirKeys) {
    const int close = PositionOf(SC_CLOSE);
    ASSERT_GE(close, 3);
    EXPECT_EQ(GetMenuItemID(SystemMenu(), close - 3), kAboutCommand);
    EXPECT_EQ(MenuText(close - 3), L"О программе\tF1");
    EXPECT_EQ(GetMenuItemID(SystemMenu(), close - 2), kDetailCommand);
    EXPECT_EQ(MenuText(close - 2), L"Дополнительная информация\tCtrl+D");
    EXPECT_TRUE(GetMenuState(SystemMenu(), close - 1, MF_BYPOSITION) & MF_SEPARATOR);
    EXPECT_FALSE(GetMenuState(SystemMenu(), kAboutCommand, MF_BYCOMMAND) &
                 (MF_GRAYED | MF_CHECKED));
    EXPECT_FALSE(GetMenuState(SystemMenu(), kDetailCommand, MF_BYCOMMAND) & MF_GRAYED);

    // The mark follows the view, whoever switches it.
    EXPECT_FALSE(Checked(kDetailCommand)) << "narrow at start";
    const std::pair<const char*, std::function<void()>> switches[] = {
        {"the menu entry", [] { SendMessageW(Form1->Handle(), WM_SYSCOMMAND, kDetailCommand, 0); }},
        {"Ctrl+D",
         [] {
             PressChord({VK_CONTROL, 'D'});
         }},
        {"the label", [] { ClickAt(Form1->ReactiveLabel1); }},
        {"a click in the free names", [] { ClickAt(Form1->CheckListBox1); }},
    };
    for (const auto& [name, change] : switches) {
        SCOPED_TRACE(name);
        const bool wasWide = Wide();
        change();
        ASSERT_NE(Wide(), wasWide);
        EXPECT_EQ(Checked(kDetailCommand), Wide());
        if (Wide()) {
            Form1->ShowNarrowView();
            EXPECT_FALSE(Checked(kDetailCommand));
        }
    }

    SendMessageW(Form1->Handle(), WM_SYSCOMMAND, kAboutCommand, 0);
    EXPECT_TRUE(AboutShown());
}

TEST_F(KeyboardTest, EntriesChosenInTheOpenSystemMenuAct) {
    struct Entry {
        const char* name;
        UINT command;
        std::function<bool()> done;
    };
    const Entry entries[] = {
        {"detail toggle", kDetailCommand, Wide},
        {"about window", kAboutCommand, AboutShown},
    };
    for (const Entry& entry : entries) {
        SCOPED_TRACE(entry.name);
        BringMainWindowForward();
        // Alt+Space opens the menu; its loop runs here until the user picks
        // the entry with the mouse, from a thread of its own. A menu still
        // open after a few seconds is closed from there, as it holds this
        // thread in its loop.
        const DWORD uiThread = GetCurrentThreadId();
        HWND main = Form1->Handle();
        const auto menuOpen = [uiThread]() -> HWND {
            HWND popup = FindWindowW(L"#32768", nullptr);
            return popup && IsWindowVisible(popup) &&
                           GetWindowThreadProcessId(popup, nullptr) == uiThread
                       ? popup
                       : nullptr;
        };
        std::atomic<bool> clicked{false};
        std::atomic<bool> finished{false};
        JoinedThread user(
            [&] {
                const auto deadline = std::chrono::steady_clock::now() + 5s;
                while (!finished && std::chrono::steady_clock::now() < deadline) {
                    RECT item{};
                    const int position = PositionOf(entry.command);
                    if (!clicked && menuOpen() &&
                        GetMenuItemRect(nullptr, SystemMenu(), position, &item) &&
                        item.right > item.left) {
                        SendClicksAt({(item.left + item.right) / 2, (item.top + item.bottom) / 2});
                        clicked = true;
                    }
                    std::this_thread::sleep_for(20ms);
                }
                if (menuOpen()) {
                    PostMessageW(main, WM_CANCELMODE, 0, 0);
                }
            },
            [&] { finished = true; });
        PressChord({VK_MENU, VK_SPACE});
        EXPECT_TRUE(PumpUntil([&] { return clicked && entry.done(); }));
        user.Join();
        EXPECT_TRUE(clicked) << "the system menu never opened";
        EXPECT_TRUE(entry.done());
        if (AboutShown()) {
            Form3->Close();
        }
    }
    EXPECT_TRUE(Checked(kDetailCommand));
}

}  // namespace
}  // namespace korvane::ui::testing
