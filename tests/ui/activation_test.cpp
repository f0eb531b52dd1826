// The window the user worked in is active again after each wait for a
// process: subst's console window takes the activation while it runs, and
// when it closes the program's window must have it back (with the focus on
// the same control), a box shown afterwards must take Return, and a consent
// prompt must come from the program in the foreground.
#include <windows.h>

#include "core/listing_lines.h"
#include "platform/drives.h"
#include "disk_test_support.h"

namespace korvane::ui::testing {
namespace {

class ActivationTest : public ApplicationTest {
  protected:
    // subst's console window comes and goes as it does for the window program.
    void SetUp() override {
        ApplicationTest::SetUp();
        SetEnvironmentVariableW(L"KORVANE_SUBST_OWN_CONSOLE", L"1");
    }
    void TearDown() override {
        SetEnvironmentVariableW(L"KORVANE_SUBST_OWN_CONSOLE", nullptr);
        ApplicationTest::TearDown();
    }

    void StartWithRealDrives() {
        CreateForms(LogicalDriveMask());
        ShowMainForm();
    }
    static std::wstring FreeName() { return RealFreeNames().back(); }

    // What the user sees once subst's console is gone and the display's late
    // events are in: this window in front, the focus on that control.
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
              (std::vector<std::vector<std::wstring>>{{L"/delete-startup-entry", name}}));
    const std::vector<HWND> asked = elevator_.TakeForegrounds();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(OfThisThread(asked[0])) << "the consent was asked from the background";
    EXPECT_EQ(subst.Commands(), std::vector<std::wstring>{L"subst " + name + L": /D"});
    EXPECT_EQ(RunKey::ReadString(name), L"");
    EXPECT_EQ(Form1->Memo1.LineCount(), 1);
    ExpectActive(Form1->Handle(), Form1->BitBtn1.Handle());
}

}  // namespace
}  // namespace korvane::ui::testing
