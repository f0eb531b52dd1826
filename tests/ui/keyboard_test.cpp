// The main window's actions from the keyboard: F1 shows the about window and
// Ctrl+D switches the view whichever control has the focus, never while
// something modal is over the window; the system menu offers both above Close,
// with their keys, the view's entry checked in the wide view. Keys and menu
// clicks go through the system's input, as the user's do.
#include <windows.h>

#include <array>
#include <atomic>
#include <thread>

#include "ui/Unit3.h"
#include "ui/framework/message_box.h"
#include "disk_test_support.h"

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

void PressChord(std::initializer_list<WORD> keys) {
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
    lastReleased = *keys.begin();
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

TEST_F(KeyboardTest, OnlyTheKeysThemselvesAct) {
    Form1->ListBox1.SetFocus();
    const std::pair<const char*, std::initializer_list<WORD>> others[] = {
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
        // the entry with the mouse, from a thread of its own.
        const DWORD uiThread = GetCurrentThreadId();
        std::atomic<bool> clicked{false};
        std::thread user([&] {
            const auto deadline = std::chrono::steady_clock::now() + 5s;
            while (std::chrono::steady_clock::now() < deadline) {
                HWND popup = FindWindowW(L"#32768", nullptr);
                RECT item{};
                const int position = PositionOf(entry.command);
                if (popup && IsWindowVisible(popup) &&
                    GetWindowThreadProcessId(popup, nullptr) == uiThread &&
                    GetMenuItemRect(nullptr, SystemMenu(), position, &item) &&
                    item.right > item.left) {
                    SendClicksAt({(item.left + item.right) / 2, (item.top + item.bottom) / 2});
                    clicked = true;
                    return;
                }
                std::this_thread::sleep_for(20ms);
            }
        });
        PressChord({VK_MENU, VK_SPACE});
        EXPECT_TRUE(PumpUntil([&] { return clicked && entry.done(); }));
        user.join();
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
