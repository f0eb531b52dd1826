// The window the user worked in is active again after each wait for a
// process (with the focus on the same control), a box shown afterwards takes
// Return, and a consent prompt comes from the program in the foreground while
// none of its windows takes input. One change at a time: a second OK during a
// change does nothing. A user who goes to another program meanwhile is left
// there.
#include <windows.h>

#include <atomic>
#include <functional>
#include <thread>

#include "core/listing_lines.h"
#include "platform/drives.h"
#include "disk_test_support.h"
#include "settle.h"

namespace korvane::ui::testing {
namespace {

class ActivationTest : public ApplicationTest {
  protected:
    void StartWithRealDrives() {
        CreateForms(LogicalDriveMask());
        ShowMainForm();
    }
    static std::wstring FreeName() { return RealFreeNames().back(); }

    // What the user sees once the wait is over and the display's late events
    // are in: this window in front, the focus on that control.
    static void ExpectActive(HWND window, HWND focus) {
        const auto active = [&] { return GetForegroundWindow() == window && GetFocus() == focus; };
        EXPECT_TRUE(SettlesOn(active))
            << "foreground " << GetForegroundWindow() << " (want " << window << "), focus "
            << GetFocus() << " (want " << focus << ")";
    }

    static bool OfThisThread(HWND window) {
        return window && GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId();
    }
};

TEST_F(ActivationTest, AfterAMappingTheMainWindowIsActiveWithTheFocusOnTheFreeNames) {
    ScratchFolder scratch;
    const std::wstring folder = scratch.Folder(L"data");
    SubstRuns subst;
    StartWithRealDrives();
    const std::wstring name = FreeName();

    TickName(name);
    ASSERT_TRUE(Form2->Visible());
    TypeInto(Form2->Edit1.Handle(), folder);
    Press(Form2->BitBtn2);

    EXPECT_EQ(subst.Commands(), std::vector<std::wstring>{ExpectedMapCommand(name, folder)});
    EXPECT_EQ(RunKey::ReadString(name), ExpectedMapCommand(name, folder));
    EXPECT_FALSE(Form2->Visible());
    ExpectActive(Form1->Handle(), Form1->CheckListBox1.Handle());
}

// All by keyboard: Return in the path box maps, the key refuses, the consent
// is declined, the drive goes again, and the box that says so takes Return.
TEST_F(ActivationTest, ARefusalAfterTheRollbackTakesReturnAndGivesThePathBoxBack) {
    ScratchFolder scratch;
    const std::wstring folder = scratch.Folder(L"data");
    SubstRuns subst;
    StartWithRealDrives();
    RunKeyLock lock;
    elevator_.lock = &lock;
    boxes_->AnswerWithReturn(true);
    const std::wstring name = FreeName();
    const std::wstring command = ExpectedMapCommand(name, folder);

    TickName(name);
    TypeInto(Form2->Edit1.Handle(), folder);
    ASSERT_TRUE(PumpUntil([] { return GetForegroundWindow() == Form2->Handle(); }));
    TypeKey(VK_RETURN);
    EXPECT_TRUE(PumpUntil([this] { return boxes_->Answered() == 1; }, 20s));

    const auto boxes = boxes_->Take();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"Диск " + name +
                                 L": не записан в список автозагрузки, потому что не получены "
                                 L"права администратора. Диск не создан.");
    EXPECT_TRUE(boxes[0].foreground) << "the box came up behind or inactive";
    EXPECT_TRUE(boxes[0].dismissedByReturn);
    EXPECT_EQ(elevator_.Take(),
              (std::vector<std::vector<std::wstring>>{{L"/set-startup-entry", name, command}}));
    EXPECT_EQ(elevator_.TakeForegrounds(), std::vector<HWND>{Form2->Handle()})
        << "the consent was asked from the background";
    EXPECT_EQ(elevator_.TakeUsableWindows(), std::vector<std::vector<HWND>>{{}})
        << "a window took input while the consent was asked";
    EXPECT_EQ(subst.Commands(), (std::vector<std::wstring>{command, L"subst " + name + L": /D"}));
    EXPECT_FALSE(DriveDefined(name));
    EXPECT_EQ(RunKey::ReadString(name), L"");
    EXPECT_TRUE(Form2->Visible());
    ExpectActive(Form2->Handle(), Form2->Edit1.Handle());
}

// Removed through an elevated run, then subst drops the drive: the main window
// asked for the consent in front, and has the activation back after both.
TEST_F(ActivationTest, AfterARemovalTheMainWindowIsActiveWithTheFocusOnTheButton) {
    SubstRuns subst;
    const std::vector<std::wstring> free = RealFreeNames();
    ASSERT_GE(free.size(), 2u);
    const std::wstring name = free[free.size() - 2];
    const std::wstring other = free.back();
    runKey_->PutString(name, L"subst " + name + L": C:\\Data");
    runKey_->PutString(other, L"subst " + other + L": C:\\Other");
    // The drive of the entry is there, so that its subst runs.
    ASSERT_TRUE(DefineDosDeviceW(0, (name + L":").c_str(), L"C:\\Data"));
    StartWithRealDrives();
    ASSERT_EQ(Form1->Memo1.LineCount(), 2);
    RunKeyLock lock;
    elevator_.lock = &lock;
    elevator_.answer = ElevatorDouble::Answer::Accept;

    const LRESULT first =
        SendMessageW(Form1->Memo1.Handle(), EM_POSFROMCHAR, Form1->Memo1.LineStart(0), 0);
    ClickAt(Form1->Memo1.Handle(), {LOWORD(first) + 3, HIWORD(first) + 3});
    Press(Form1->BitBtn1);

    EXPECT_EQ(elevator_.Take(),
              (std::vector<std::vector<std::wstring>>{
                  {L"/delete-startup-entry", name, L"subst " + name + L": C:\\Data"}}));
    const std::vector<HWND> asked = elevator_.TakeForegrounds();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(OfThisThread(asked[0])) << "the consent was asked from the background";
    EXPECT_EQ(elevator_.TakeUsableWindows(), std::vector<std::vector<HWND>>{{}})
        << "a window took input while the consent was asked";
    EXPECT_EQ(subst.Commands(), std::vector<std::wstring>{L"subst " + name + L": /D"});
    EXPECT_EQ(RunKey::ReadString(name), L"");
    EXPECT_EQ(Form1->Memo1.LineCount(), 1);
    ExpectActive(Form1->Handle(), Form1->BitBtn1.Handle());
}

// A folder typed for a ticked name, and a subst that takes two seconds.
class SlowMappingTest : public ActivationTest {
  protected:
    void SetUp() override {
        ActivationTest::SetUp();
        SetEnvironmentVariableW(L"KORVANE_SUBST_AFTER_MAPPING", L"slow");
        StartWithRealDrives();
        TickName(name_);
        TypeInto(Form2->Edit1.Handle(), folder_);
    }
    void TearDown() override {
        SetEnvironmentVariableW(L"KORVANE_SUBST_AFTER_MAPPING", nullptr);
        ActivationTest::TearDown();
    }
    // Presses OK, and acts from another thread once the change is under way.
    void PressOkAndMeanwhile(const std::function<void()>& act) {
        HWND folderWindow = Form2->Handle();
        JoinedThread meanwhile([&] {
            underWay_ = PollFor([&] { return !IsWindowEnabled(folderWindow); });
            act();
        });
        Press(Form2->BitBtn2);
        meanwhile.Join();
        ASSERT_TRUE(underWay_) << "the folder window took input during the change";
    }
    static bool PollFor(const std::function<bool()>& condition) {
        for (int tries = 0; tries < 500; ++tries) {
            if (condition()) {
                return true;
            }
            Sleep(10);
        }
        return false;
    }

    ScratchFolder scratch_;
    const std::wstring folder_ = scratch_.Folder(L"data");
    SubstRuns subst_;
    const std::wstring name_ = FreeName();
    std::atomic<bool> underWay_ = false;
};

// While the slow subst runs, OK is pressed again by message, the Return key
// is typed, and the remove button is pressed: one subst, one entry, no
// second change.
TEST_F(SlowMappingTest, ASecondPressDuringAChangeDoesNothing) {
    HWND ok = Form2->BitBtn2.Handle();
    HWND remove = Form1->BitBtn1.Handle();
    InputTaken taken;
    PressOkAndMeanwhile([&] {
        PostMessageW(ok, BM_CLICK, 0, 0);
        SendMessageW(ok, BM_CLICK, 0, 0);
        PostMessageW(remove, BM_CLICK, 0, 0);
        TypeKey(VK_RETURN);
    });
    ASSERT_TRUE(taken.SettledAfter(2))
        << "the program took " << taken.Keys() << " of 2 key messages";
    ASSERT_TRUE(SubstRuns::WaitUntilIdle());

    EXPECT_EQ(subst_.Commands(), std::vector<std::wstring>{ExpectedMapCommand(name_, folder_)});
    EXPECT_EQ(RunKey::ReadString(name_), ExpectedMapCommand(name_, folder_));
    EXPECT_EQ(Form1->Memo1.LineCount(), 1);
    EXPECT_TRUE(boxes_->Take().empty());
}

// A window of another program, brought to the front by the user while subst
// ran: the program does not pull itself back over it afterwards.
TEST_F(SlowMappingTest, AUserWhoWentToAnotherProgramMeanwhileIsLeftThere) {
    // Another program's window, on a thread of its own with its own loop,
    // closed on every way out of the test.
    std::atomic<HWND> other = nullptr;
    std::atomic<bool> made = false;
    std::atomic<bool> done = false;
    JoinedThread otherProgram(
        [&] {
            HWND window = CreateWindowExW(0, L"STATIC", L"Another program", WS_OVERLAPPEDWINDOW, 40,
                                          40, 300, 200, nullptr, nullptr, nullptr, nullptr);
            other = window;
            made = true;
            while (!done) {
                MSG message;
                while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                    DispatchMessageW(&message);
                }
                Sleep(5);
            }
            if (window) {
                DestroyWindow(window);
            }
        },
        [&] { done = true; });
    ASSERT_TRUE(PollFor([&] { return made.load(); }));
    ASSERT_NE(other.load(), nullptr) << "the other program's window could not be made";
    PressOkAndMeanwhile([&] {
        ShowWindow(other, SW_SHOW);
        SetForegroundWindow(other);
    });

    EXPECT_EQ(RunKey::ReadString(name_), ExpectedMapCommand(name_, folder_));
    EXPECT_TRUE(SettlesOn([&] { return GetForegroundWindow() == other.load(); }, 4s))
        << "foreground " << GetForegroundWindow();
}

}  // namespace
}  // namespace korvane::ui::testing
