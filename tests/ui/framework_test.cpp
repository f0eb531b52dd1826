// The window layer: the application's run, the message boxes, the guard
// around event handlers, showing and closing forms, and the dialog keys.
#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <thread>

#include "core/error.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"
#include "ui/controls/bit_btn.h"
#include "ui/controls/edit.h"
#include "ui/framework/guard.h"
#include "ui/framework/message_box.h"
#include "disk_test_support.h"
#include "settle.h"
#include "ui_test_support.h"

namespace korvane::ui::testing {
namespace {

// A small form whose handlers a test fills in.
class ProbeForm : public TForm {
  public:
    static inline std::function<void(ProbeForm&)> onCreate;

    ProbeForm()
        : TForm({.caption = L"Probe", .clientWidth = 240, .clientHeight = 100}),
          Edit1(*this, {.control = {.bounds = {8, 8, 120, 22}, .tabOrder = 0}}),
          OkButton(*this, {.control = {.bounds = {8, 60, 75, 25}, .caption = L"OK", .tabOrder = 1},
                           .kind = BitBtnKind::OK,
                           .isDefault = true}),
          CancelButton(
              *this,
              {.control = {.bounds = {100, 60, 75, 25}, .caption = L"Отмена ", .tabOrder = 2},
               .kind = BitBtnKind::Cancel,
               .isCancel = true}) {
        OnCreate = [this] {
            if (onCreate) {
                onCreate(*this);
            }
        };
    }

    TEdit Edit1;
    TBitBtn OkButton;
    TBitBtn CancelButton;
};

ProbeForm* Probe = nullptr;

class FrameworkTest : public ApplicationTest {
  protected:
    void TearDown() override {
        ProbeForm::onCreate = nullptr;
        ApplicationTest::TearDown();
        EXPECT_EQ(Probe, nullptr);
    }

    static POINT Centre(const RECT& rect) {
        return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    }
};

TEST_F(FrameworkTest, ShowMessageIsTheTitledModalBoxWithOneOkButtonAndNoIcon) {
    CreateForms();
    ShowMainForm();
    const std::wstring text =
        L"Для удаления диска из системы выделите курсором мыши соответствующую диску строку!";
    ShowMessage(text);

    const auto boxes = boxes_->Take();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, L"Korvane v 2.0 Vista");
    EXPECT_EQ(boxes[0].text, text);
    EXPECT_EQ(boxes[0].buttons, std::vector<std::wstring>{L"OK"});
    EXPECT_FALSE(boxes[0].anyIcon);
    EXPECT_FALSE(boxes[0].ownerWindowsEnabled) << "the main window stayed usable under the box";
    const POINT centre = Centre(boxes[0].rect);
    EXPECT_NEAR(centre.x, GetSystemMetrics(SM_CXSCREEN) / 2, 2);
    EXPECT_NEAR(centre.y, GetSystemMetrics(SM_CYSCREEN) / 2,
                40);  // the work area leaves out a taskbar
    EXPECT_TRUE(IsWindowEnabled(Form1->Handle()));
}

TEST(ErrorBoxTextTest, AddsAFullStopOnlyAfterACharacterThatSortsAfterIt) {
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"Invalid data type for 'E'", L"Invalid data type for 'E'"},
        {L"Failed to set data for 'X'", L"Failed to set data for 'X'"},
        {L"Cannot open (access denied)", L"Cannot open (access denied)"},
        {L"Already ends.", L"Already ends."},
        {L"Ends in a comma,", L"Ends in a comma,"},
        {L"Disk full", L"Disk full."},
        {L"Code 5", L"Code 5."},
        {L"Ошибка записи", L"Ошибка записи."},
        {L"Stop!", L"Stop!"},
        {L"", L""},
    };
    for (const auto& [message, shown] : cases) {
        EXPECT_EQ(ErrorBoxText(message), shown) << ::testing::PrintToString(message);
    }
}

TEST_F(FrameworkTest, AnErrorInAHandlerEndsItAndIsShownWithTheStopIcon) {
    Application->CreateForm(Probe);
    int stepsRun = 0;
    Probe->OkButton.OnClick = [&] {
        ++stepsRun;
        throw Error(L"Failed to set data for 'X'");
    };
    Probe->CancelButton.OnClick = [&] {
        ++stepsRun;
        throw std::runtime_error("disk full");
    };
    // Pressed through the button's own window, as a user's click arrives.
    SendMessageW(Probe->Handle(), WM_COMMAND,
                 MAKEWPARAM(GetDlgCtrlID(Probe->OkButton.Handle()), BN_CLICKED),
                 reinterpret_cast<LPARAM>(Probe->OkButton.Handle()));
    SendMessageW(Probe->Handle(), WM_COMMAND,
                 MAKEWPARAM(GetDlgCtrlID(Probe->CancelButton.Handle()), BN_CLICKED),
                 reinterpret_cast<LPARAM>(Probe->CancelButton.Handle()));

    const auto boxes = boxes_->Take();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(stepsRun, 2);
    EXPECT_EQ(boxes[0].caption, L"Korvane v 2.0 Vista");
    EXPECT_EQ(boxes[0].text, L"Failed to set data for 'X'");
    EXPECT_TRUE(boxes[0].stopIcon);
    EXPECT_EQ(boxes[0].buttons, std::vector<std::wstring>{L"OK"});
    EXPECT_EQ(boxes[1].text, L"disk full.");
    EXPECT_TRUE(boxes[1].stopIcon);
    EXPECT_TRUE(IsWindow(Probe->Handle())) << "the program goes on";
}

TEST_F(FrameworkTest, AFormWhoseCreationHandlerFailedIsStillCreated) {
    bool referenceSet = false;
    int handlerRuns = 0;
    ProbeForm::onCreate = [&](ProbeForm& form) {
        ++handlerRuns;
        referenceSet = Probe == &form;
        form.Edit1.SetText(L"before");
        throw Error(L"Invalid data type for 'E'");
    };
    Application->CreateForm(Probe);

    const auto boxes = boxes_->Take();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"Invalid data type for 'E'");
    EXPECT_TRUE(referenceSet) << "the reference is set before the creation handler runs";
    EXPECT_EQ(handlerRuns, 1) << "the error ends the handler: it is not run again";
    ASSERT_NE(Probe, nullptr);
    EXPECT_TRUE(IsWindow(Probe->Handle()));
    EXPECT_EQ(Probe->Edit1.Text(), L"before") << "what the handler did before the error stays";
    EXPECT_EQ(Application->MainForm(), Probe);
}

TEST_F(FrameworkTest, AFormWhoseShowHandlerFailedIsStillShownAndCentred) {
    Application->CreateForm(Probe);
    Probe->OnShow = [] { throw Error(L"Failed to get data for 'G'"); };
    Probe->Show();

    const auto boxes = boxes_->Take();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"Failed to get data for 'G'");
    EXPECT_TRUE(Probe->Visible());
    EXPECT_EQ(Probe->Left(), (GetSystemMetrics(SM_CXSCREEN) - Probe->Width()) / 2);
}

TEST_F(FrameworkTest, ClosingTheMainWindowEndsTheRunWhileTheOtherWindowsAreOpen) {
    CreateForms();
    Form3->Show();
    Form2->Show();
    bool otherWindowsOpen = false;
    Form1->OnShow = [&] {
        // Once the loop runs: closed the way the close box closes it.
        PostMessageW(Form1->Handle(), WM_CLOSE, 0, 0);
    };
    Form1->OnCloseQuery = [&](bool&) { otherWindowsOpen = Form2->Visible() && Form3->Visible(); };

    // A stuck loop fails the test instead of hanging it.
    std::atomic<bool> done{false};
    std::atomic<bool> stuck{false};
    const DWORD uiThread = GetCurrentThreadId();
    JoinedThread watchdog(
        [&] {
            for (int i = 0; i < 1000 && !done; ++i) {
                std::this_thread::sleep_for(10ms);
            }
            if (!done) {
                stuck = true;
                PostThreadMessageW(uiThread, WM_QUIT, 0, 0);
            }
        },
        [&] { done = true; });
    Application->Run();
    watchdog.Join();

    EXPECT_FALSE(stuck) << "the loop went on after the main window closed";
    EXPECT_TRUE(otherWindowsOpen);
    EXPECT_TRUE(Application->Terminated());
}

TEST_F(FrameworkTest, TheCloseLabelEndsTheRun) {
    CreateForms();
    ShowMainForm();
    ClickAt(Form1->ReactiveLabel2);
    EXPECT_TRUE(Application->Terminated());
    // The loop then stops at once, with nothing left to handle.
    EXPECT_EQ(Application->Run(), 0);
}

// The start makes the main window alone: the folder and about windows, the
// window that owns them and the tips' window come when first needed.
TEST_F(FrameworkTest, TheStartMakesOnlyTheMainWindowAndTheOthersComeWhenFirstNeeded) {
    // The pointer away from the windows: resting on a control with a hint, it
    // would rightly bring the tips' window.
    SetCursorPos(0, 0);
    CreateForms();
    ShowMainForm();
    EXPECT_EQ(ThreadWindows(), std::vector<HWND>{Form1->Handle()});

    TickName(L"G");
    ASSERT_TRUE(PumpUntil([] { return Form2->Visible(); }));
    EXPECT_EQ(Form2->Edit1.Text(), L"") << "made as at start: its creation handler ran";
    EXPECT_EQ(GetWindow(Form2->Handle(), GW_OWNER), Application->OwnerWindow());
    Form2->BitBtn3Click();

    ClickAt(Form1->ReactiveLabel3);
    ASSERT_TRUE(PumpUntil([] { return Form3->Visible(); }));
    EXPECT_EQ(Form3->Left(), (GetSystemMetrics(SM_CXSCREEN) - Form3->Width()) / 2);
    EXPECT_FALSE(Form3->Image1.Empty()) << "the picture decoded on the way";
    std::vector<std::wstring> classes;
    for (HWND window : ThreadWindows()) {
        classes.push_back(ClassName(window));
    }
    std::sort(classes.begin(), classes.end());
    EXPECT_EQ(classes, (std::vector<std::wstring>{L"KorvaneApplication", L"KorvaneForm",
                                                  L"KorvaneForm", L"KorvaneForm"}));
}

TEST_F(FrameworkTest, ShowingAVisibleFormDoesNothingAndOnlyTheFirstShowingCentres) {
    CreateForms();
    ShowMainForm();
    int shows = 0;
    Form3->OnShow = [&] { ++shows; };

    ClickAt(Form1->ReactiveLabel3);
    ASSERT_TRUE(Form3->Visible());
    EXPECT_EQ(Form3->Left(), (GetSystemMetrics(SM_CXSCREEN) - Form3->Width()) / 2);
    EXPECT_EQ(Form3->Top(), (GetSystemMetrics(SM_CYSCREEN) - Form3->Height()) / 2);
    EXPECT_TRUE(IsWindowEnabled(Form1->Handle()))
        << "the about window does not block the main window";

    SetWindowPos(Form3->Handle(), nullptr, 20, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ClickAt(Form1->ReactiveLabel3);
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(Form3->Left(), 20);
    EXPECT_EQ(Form3->Top(), 30);

    // Closing only hides it; the next showing keeps its place.
    SendMessageW(Form3->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(Form3->Visible());
    EXPECT_NE(Form3, nullptr);
    EXPECT_FALSE(Application->Terminated());
    Form3->Show();
    EXPECT_EQ(shows, 2);
    EXPECT_EQ(Form3->Left(), 20);
    EXPECT_EQ(Form3->Top(), 30);
}

TEST_F(FrameworkTest, EnterPressesTheDefaultButtonEscTheCancelButtonAndTabFollowsTheTabOrder) {
    Application->CreateForm(Probe);
    std::vector<std::wstring> pressed;
    Probe->OkButton.OnClick = [&] { pressed.push_back(L"OK"); };
    Probe->CancelButton.OnClick = [&] { pressed.push_back(L"Cancel"); };
    Probe->Show();
    ASSERT_TRUE(PumpUntil([] { return GetFocus() == Probe->Edit1.Handle(); }))
        << "the first control in the tab order takes the focus";

    PressKey(VK_RETURN);
    PressKey(VK_ESCAPE);
    EXPECT_EQ(pressed, (std::vector<std::wstring>{L"OK", L"Cancel"}));

    PressKey(VK_TAB);
    EXPECT_EQ(GetFocus(), Probe->OkButton.Handle());
    PressKey(VK_TAB);
    EXPECT_EQ(GetFocus(), Probe->CancelButton.Handle());
    // Enter presses the button that has the focus, not the default one.
    PressKey(VK_RETURN);
    EXPECT_EQ(pressed.back(), L"Cancel");
    PressKey(VK_TAB);
    EXPECT_EQ(GetFocus(), Probe->Edit1.Handle());
}

}  // namespace
}  // namespace korvane::ui::testing

namespace korvane::ui::testing {
namespace {

// While the program waits for another process (subst, the elevated run), its
// windows paint but take no input, and the one the user worked in is active
// again afterwards.
TEST_F(FrameworkTest, WaitingForAProcessKeepsTheWindowsPaintingButDeafToInput) {
    Application->CreateForm(Probe);
    Probe->Show();
    ASSERT_TRUE(PumpUntil([] { return GetActiveWindow() == Probe->Handle(); }));
    int clicks = 0;
    Probe->OkButton.OnClick = [&] { ++clicks; };
    const unique_kernel_handle ended(CreateEventW(nullptr, TRUE, FALSE, nullptr));

    std::atomic<bool> disabledMeanwhile = false;
    std::atomic<bool> paintedMeanwhile = false;
    HWND form = Probe->Handle();
    HWND edit = Probe->Edit1.Handle();
    RECT button{};
    GetWindowRect(Probe->OkButton.Handle(), &button);
    JoinedThread other([&] {
        for (int tries = 0; tries < 500 && IsWindowEnabled(form); ++tries) {
            Sleep(10);
        }
        disabledMeanwhile = !IsWindowEnabled(form);
        // A real click on OK, and a part of the window to paint again.
        SendClicksAt({(button.left + button.right) / 2, (button.top + button.bottom) / 2});
        InvalidateRect(edit, nullptr, TRUE);
        for (int tries = 0; tries < 500 && GetUpdateRect(edit, nullptr, FALSE); ++tries) {
            Sleep(10);
        }
        // Injected input is queued at once, before the paint it came with.
        paintedMeanwhile = !GetUpdateRect(edit, nullptr, FALSE);
        SetEvent(ended.get());
    });
    const bool signalled = Application->WaitFor(ended.get(), 10s);
    other.Join();

    EXPECT_TRUE(signalled);
    EXPECT_TRUE(disabledMeanwhile);
    EXPECT_TRUE(paintedMeanwhile);
    // Whatever the click left in the queue is handled now, the window usable again.
    EXPECT_TRUE(Settled());
    EXPECT_EQ(clicks, 0) << "the click while waiting went nowhere";
    EXPECT_TRUE(IsWindowEnabled(form));
    EXPECT_EQ(GetActiveWindow(), form);

    // A wait that runs out says so and gives the window back all the same.
    const unique_kernel_handle never(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    EXPECT_FALSE(Application->WaitFor(never.get(), 50ms));
    EXPECT_TRUE(IsWindowEnabled(form));
}

// Notes when the test's thread takes the end of the run (WM_QUIT) from its queue.
class QuitTaken {
  public:
    QuitTaken() : hook_(SetWindowsHookExW(WH_GETMESSAGE, Seen, nullptr, GetCurrentThreadId())) {
        taken = false;
    }
    ~QuitTaken() { UnhookWindowsHookEx(hook_); }
    QuitTaken(const QuitTaken&) = delete;
    QuitTaken& operator=(const QuitTaken&) = delete;

    static inline std::atomic<bool> taken = false;

  private:
    static LRESULT CALLBACK Seen(int code, WPARAM removal, LPARAM message) {
        if (code == HC_ACTION && removal == PM_REMOVE &&
            reinterpret_cast<const MSG*>(message)->message == WM_QUIT) {
            taken = true;
        }
        return CallNextHookEx(nullptr, code, removal, message);
    }
    HHOOK hook_;
};

// Told to end while it waits (End task closes the window, the run is
// terminated), the program still waits for what it started, within the limit,
// so that it judges the change by what was done; then the run ends.
TEST_F(FrameworkTest, AnEndAskedForDuringAWaitComesAfterTheWait) {
    Application->CreateForm(Probe);
    Probe->Show();
    const unique_kernel_handle ended(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    HWND form = Probe->Handle();
    // The wait takes the end from its queue: what it waits for ends after that.
    const QuitTaken quitTaken;
    JoinedThread other([&] {
        for (int tries = 0; tries < 500 && IsWindowEnabled(form); ++tries) {
            Sleep(10);
        }
        PostMessageW(form, WM_CLOSE, 0, 0);  // the main form: the run ends
        for (int tries = 0; tries < 500 && !QuitTaken::taken; ++tries) {
            Sleep(10);
        }
        SetEvent(ended.get());
    });
    const bool signalled = Application->WaitFor(ended.get(), 10s);
    other.Join();

    EXPECT_TRUE(QuitTaken::taken) << "the end never reached the wait";
    EXPECT_TRUE(signalled) << "the wait was cut short by the end";
    EXPECT_TRUE(Application->Terminated());
    MSG quit{};
    EXPECT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
        << "the end was lost: the run would not stop";
}

}  // namespace
}  // namespace korvane::ui::testing
