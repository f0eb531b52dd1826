// The end of the session: held up while a change runs (a subst, the consent
// prompt, the elevated run) and only then; and once it ends all the same, the
// program is out of WM_ENDSESSION within the few seconds Windows gives it.
// Asked to close for an update while the session goes on, it ends its run in
// those same few seconds.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/drives.h"
#include "platform/handles.h"
#include "ui/Unit3.h"
#include "ui/framework/message_box.h"
#include "disk_test_support.h"
#include "settle.h"

namespace korvane::ui::testing {
namespace {

using namespace std::chrono_literals;

// What Windows' shutdown asks each top-level window, as it asks it: from
// another thread, with a time limit, ENDSESSION_LOGOFF. Nothing when the
// window did not answer in time.
std::optional<LRESULT> AnswerToQueryEndSession(HWND window) {
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 5000,
                             &answer)) {
        return std::nullopt;
    }
    return static_cast<LRESULT>(answer);
}

// The box the test's thread shows, once it is up; null when none came.
HWND BoxOfThread(DWORD thread) {
    for (int tries = 0; tries < 500; ++tries) {
        HWND found = nullptr;
        EnumThreadWindows(
            thread,
            [](HWND window, LPARAM found) {
                wchar_t kind[16] = {};
                GetClassNameW(window, kind, 16);
                if (IsWindowVisible(window) && std::wstring(kind) == L"#32770") {
                    *reinterpret_cast<HWND*>(found) = window;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&found));
        if (found) {
            return found;
        }
        Sleep(10);
    }
    return nullptr;
}

class SessionEndTest : public ApplicationTest {
  protected:
    void SetUp() override {
        ApplicationTest::SetUp();
        CreateForms(LogicalDriveMask());
        ShowMainForm();
    }
    void TearDown() override {
        SetEnvironmentVariableW(L"KORVANE_SUBST_AFTER_MAPPING", nullptr);
        ApplicationTest::TearDown();
    }
    // Asked from another thread while this one handles its messages.
    static std::optional<LRESULT> Answer() {
        std::optional<LRESULT> answer;
        std::atomic<bool> done = false;
        std::thread asking([&] {
            answer = AnswerToQueryEndSession(Form1->Handle());
            done = true;
        });
        PumpUntil([&] { return done.load(); });
        asking.join();
        return answer;
    }
};

// While the slow subst of a new drive runs the session is held up; before it
// and after it, and while a plain message box waits, it is not.
TEST_F(SessionEndTest, TheSessionIsHeldUpWhileASubstRunsAndOnlyThen) {
    ScratchFolder scratch;
    const std::wstring folder = scratch.Folder(L"data");
    SubstRuns subst;
    const std::wstring name = RealFreeNames().back();
    EXPECT_EQ(Answer(), TRUE) << "nothing under way";

    // A path that names no folder: while its message box is up no change
    // runs. The box is answered here, once asked about, not by the watcher.
    boxes_.reset();
    TickName(name);
    TypeInto(Form2->Edit1.Handle(), folder + L"\\missing");
    std::optional<LRESULT> duringBox;
    bool boxSeen = false;
    std::thread answering([&, thread = GetCurrentThreadId()] {
        if (HWND box = BoxOfThread(thread)) {
            boxSeen = true;
            duringBox = AnswerToQueryEndSession(Form1->Handle());
            PostMessageW(box, WM_COMMAND, IDOK, 0);
        }
    });
    Press(Form2->BitBtn2);
    answering.join();
    boxes_ = std::make_unique<ModalBoxWatcher>();
    ASSERT_TRUE(boxSeen);
    EXPECT_EQ(duringBox, TRUE) << "held up while only a message box waited";

    SetEnvironmentVariableW(L"KORVANE_SUBST_AFTER_MAPPING", L"slow");
    TickName(name);
    TypeInto(Form2->Edit1.Handle(), folder);
    std::optional<LRESULT> duringSubst;
    std::thread asking([&] {
        // Once the subst is running, as the session's end would find it.
        for (int tries = 0; tries < 500 && !ProcessRunning(L"subst.exe"); ++tries) {
            Sleep(10);
        }
        duringSubst = AnswerToQueryEndSession(Form1->Handle());
    });
    Press(Form2->BitBtn2);
    asking.join();
    EXPECT_EQ(duringSubst, FALSE) << "the session was let end half-way through the change";
    EXPECT_EQ(RunKey::ReadString(name), ExpectedMapCommand(name, folder));
    EXPECT_EQ(Answer(), TRUE) << "still held up after the change";
}

// Ended all the same while a change waits: the program answers within the
// few seconds Windows gives it, whatever that wait's own limit, and however
// many of its windows are told (the about window too, here).
TEST_F(SessionEndTest, AnEndingSessionIsAnsweredWithinWindowsFewSeconds) {
    const unique_kernel_handle released(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    HWND main = Form1->Handle();
    HWND about = Form3->Handle();
    std::atomic<bool> answeredInTime = false;
    std::atomic<bool> asked = false;
    std::thread ending([&] {
        // Once the wait is under way.
        for (int tries = 0; tries < 500 && IsWindowEnabled(main); ++tries) {
            Sleep(10);
        }
        constexpr ULONGLONG kWindowsFewSeconds = 5000;
        const ULONGLONG start = GetTickCount64();
        bool answered = true;
        for (HWND window : {main, about}) {
            const ULONGLONG used = GetTickCount64() - start;
            DWORD_PTR result = 0;
            answered =
                answered && used < kWindowsFewSeconds &&
                SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL,
                                    static_cast<UINT>(kWindowsFewSeconds - used), &result) != 0;
        }
        answeredInTime = answered;
        asked = true;
        SetEvent(released.get());  // the test's own end of the wait
    });
    // A wait as long as the elevated run's, a minute.
    Application->WaitFor(released.get(), 60s);
    ending.join();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(answeredInTime) << "WM_ENDSESSION was not answered within five seconds";
}

// What Windows sends a program the Restart Manager closes for an update (a
// sign-out for an update): the session goes on. From another thread with
// Windows' time limit; whether it was answered in time.
bool AskedToCloseForAnUpdate(HWND window) {
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, ENDSESSION_CLOSEAPP, SMTO_NORMAL, 5000,
                               &result) != 0;
}

// The dialog windows (message boxes among them) this thread makes while it
// lives.
class DialogsMade {
  public:
    DialogsMade() : hook_(SetWindowsHookExW(WH_CBT, Hook, nullptr, GetCurrentThreadId())) {
        count_ = 0;
    }
    ~DialogsMade() {
        if (hook_) {
            UnhookWindowsHookEx(hook_);
        }
    }
    DialogsMade(const DialogsMade&) = delete;
    DialogsMade& operator=(const DialogsMade&) = delete;
    bool Hooked() const { return hook_ != nullptr; }
    int Count() const { return count_; }

  private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
        if (code == HCBT_CREATEWND) {
            wchar_t kind[16] = {};
            GetClassNameW(reinterpret_cast<HWND>(wParam), kind, 16);
            if (std::wstring(kind) == L"#32770") {
                ++count_;
            }
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static inline int count_ = 0;
    HHOOK hook_;
};

// With nothing under way, the run ends at once: the program's own loop
// returns, as its start does when the main window closes.
TEST_F(SessionEndTest, ASignOutForAnUpdateEndsTheRun) {
    HWND main = Form1->Handle();
    std::atomic<bool> runEnded = false;
    bool answeredInTime = false;
    bool closedByTheTest = false;
    JoinedThread asking([&] {
        answeredInTime = AskedToCloseForAnUpdate(main);
        // Bounded: a run that goes on is closed by the test, and fails it.
        for (int tries = 0; tries < 1000 && !runEnded; ++tries) {
            Sleep(10);
        }
        if (!runEnded) {
            closedByTheTest = true;
            PostMessageW(main, WM_CLOSE, 0, 0);
        }
    });
    Application->Run();
    runEnded = true;
    asking.Join();
    EXPECT_TRUE(answeredInTime) << "WM_ENDSESSION was not answered within five seconds";
    EXPECT_FALSE(closedByTheTest) << "the program went on after it was asked to close";
    EXPECT_TRUE(Application->Terminated());
}

// While a change waits (here a wait as long as the elevated run's, a minute),
// the program is out of WM_ENDSESSION in the few seconds Windows gives it,
// the wait ends unfinished, and the box its failure would bring is not shown:
// no one is there to answer it.
TEST_F(SessionEndTest, ASignOutForAnUpdateCutsAWaitShort) {
    const unique_kernel_handle released(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    HWND main = Form1->Handle();
    std::atomic<bool> waitEnded = false;
    bool answeredInTime = false;
    JoinedThread ending(
        [&] {
            // Once the wait is under way.
            for (int tries = 0; tries < 500 && IsWindowEnabled(main); ++tries) {
                Sleep(10);
            }
            answeredInTime = AskedToCloseForAnUpdate(main);
            // The test's own end of the wait, only when the program did not
            // end it.
            for (int tries = 0; tries < 1000 && !waitEnded; ++tries) {
                Sleep(10);
            }
            if (!waitEnded) {
                SetEvent(released.get());
            }
        },
        [&] { SetEvent(released.get()); });
    const bool signalled = Application->WaitFor(released.get(), 60s);
    const bool releasedByTheTest = WaitForSingleObject(released.get(), 0) == WAIT_OBJECT_0;
    waitEnded = true;
    ending.Join();
    EXPECT_TRUE(answeredInTime) << "WM_ENDSESSION was not answered within five seconds";
    EXPECT_FALSE(releasedByTheTest) << "the wait went on after the program was asked to close";
    EXPECT_FALSE(signalled);
    EXPECT_TRUE(Application->EndingWithSession());

    const DialogsMade dialogs;
    ASSERT_TRUE(dialogs.Hooked());
    ShowErrorBox(L"Не удалось");
    EXPECT_EQ(dialogs.Count(), 0) << "a box came up while the program was closing";
}

}  // namespace
}  // namespace korvane::ui::testing
