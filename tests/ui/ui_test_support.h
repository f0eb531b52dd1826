#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/startup_changes.h"
#include "tests/platform/run_key_lock.h"
#include "tests/platform/saved_run_key.h"
#include "ui/framework/application.h"

namespace korvane::ui::testing {

using namespace std::chrono_literals;
using ::korvane::testing::RunKeyLock;

// Handles the application's messages until done() holds; false when the time
// ran out first.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s);
// Handles the application's messages until holds() has held for a whole
// period without a break; false when it has not by the limit. For a state
// that the display's late events could still undo for a moment.
bool SettlesOn(const std::function<bool()>& holds, std::chrono::milliseconds period = 1s,
               std::chrono::milliseconds limit = 10s);

// A message box as the user saw it.
struct SeenBox {
    std::wstring caption;
    std::wstring text;
    std::vector<std::wstring> buttons;
    bool stopIcon = false;
    bool anyIcon = false;
    RECT rect{};
    HWND owner = nullptr;
    // The first window of its chain of owners, and whether the box became
    // that window's last active popup: the window Windows activates from the
    // taskbar button and Alt+Tab.
    HWND rootOwner = nullptr;
    bool lastActivePopupOfRoot = false;
    bool ownerWindowsEnabled = true;  // whether a watched window could still be used meanwhile
    bool foreground = false;          // whether it became the foreground window
    bool dismissedByReturn = false;   // whether a real Return key press dismissed it
};

// Watches, from a thread of its own, for message boxes that the test's thread
// shows: reads each one and presses its first button, so the modal call in the
// test returns. Collects what it saw.
class ModalBoxWatcher {
  public:
    // watched: a window that the box must have disabled while it was up.
    explicit ModalBoxWatcher(HWND watched = nullptr);
    ~ModalBoxWatcher();
    ModalBoxWatcher(const ModalBoxWatcher&) = delete;
    ModalBoxWatcher& operator=(const ModalBoxWatcher&) = delete;

    void Watch(HWND watched) { watched_ = watched; }
    // Answers the boxes as a user at the keyboard does: waits (a few seconds at
    // most) for each to be the foreground window, then presses Return through
    // the system's input. A box that never comes to the foreground, or stays
    // up, is answered with its button so that the test goes on.
    void AnswerWithReturn(bool withReturn) { withReturn_ = withReturn; }
    // The boxes seen since the last call.
    std::vector<SeenBox> Take();
    // How many boxes were answered since the watcher began.
    int Answered() const { return answered_; }

  private:
    void Loop();
    void Answer(HWND box, SeenBox& seen);

    DWORD uiThread_;
    std::atomic<HWND> watched_;
    std::atomic<bool> withReturn_{false};
    std::atomic<int> answered_{0};
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<SeenBox> seen_;
    std::thread thread_;
};

// The Run key during a test: every value named by one letter (and the few
// foreign names the tests write) is saved and cleared when it is made, so the
// test starts from an empty key, and put back byte for byte when it goes,
// with the marks of Windows' Startup apps, on every path. Outside a throwaway
// environment it saves, clears and writes nothing.
class RunKey {
  public:
    // The names other than one letter that a test may write.
    static constexpr std::array<std::wstring_view, 1> kForeignNames = {L"XY"};

    RunKey();
    RunKey(const RunKey&) = delete;
    RunKey& operator=(const RunKey&) = delete;

    // A name the guard would not put back, or any write outside a throwaway
    // environment, is refused as a failure.
    void PutString(const std::wstring& name, const std::wstring& data);
    void PutDword(const std::wstring& name, std::uint32_t value);
    // Value names in the order the registry enumerates them.
    static std::vector<std::wstring> EnumerationOrder();
    static std::wstring ReadString(const std::wstring& name);
    static DWORD TypeOf(const std::wstring& name);
    // Deletes a value the test wrote, as another program might meanwhile.
    static void Delete(const std::wstring& name);

  private:
    static bool Restored(const std::wstring& name);

    std::optional<::korvane::testing::SavedRunKey> saved_;
};

// Stands in for the consent prompt and the elevated run of the program: notes
// each request and declines it, or accepts it and carries it out as the
// elevated run does (the Run key's lock lifted meanwhile, as for an administrator).
// AcceptWithoutAdministrators changes the entry alone and answers as a run
// whose administrators' part (log-on task, elevated drive) could not be made.
class ElevatorDouble {
  public:
    enum class Answer { Decline, Accept, AcceptWithoutAdministrators, FailElevatedRun };
    Answer answer = Answer::Decline;
    RunKeyLock* lock = nullptr;

    Elevator AsElevator() {
        return [this](const std::vector<std::wstring>& arguments) { return Elevate(arguments); };
    }
    // The requests made since the last call.
    std::vector<std::vector<std::wstring>> Take() { return std::exchange(requests_, {}); }
    // The foreground window at the moment of each request since the last call:
    // where the consent prompt would have come from.
    std::vector<HWND> TakeForegrounds() { return std::exchange(foregrounds_, {}); }
    // For each request since the last call, the program's shown windows that
    // could still take a click or a key while the consent was asked.
    std::vector<std::vector<HWND>> TakeUsableWindows() { return std::exchange(usable_, {}); }

  private:
    ElevationOutcome Elevate(const std::vector<std::wstring>& arguments);
    std::vector<std::vector<std::wstring>> requests_;
    std::vector<HWND> foregrounds_;
    std::vector<std::vector<HWND>> usable_;
};

// Builds the application the way the program's start does (title, the three
// windows in order) and tears everything down after each test, leaving no
// window, registry value or process-wide value behind.
//
// The windows list, record and remove the machine's start-up entries, drives
// and log-on tasks, so each test needs the Run key to itself: outside a
// throwaway environment it is skipped, saying why. The application is made
// all the same, so that a fixture built on this one can finish its SetUp
// harmlessly (it should return early when IsSkipped()).
class ApplicationTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Creates Form1, Form2 and Form3 with the given logical-drive mask.
    void CreateForms(std::uint32_t driveMask = (1u << 2) | (1u << 3));
    // What Run does before its loop: shows the main form.
    void ShowMainForm();
    // Ends the application as the program's run ends (its windows and the
    // values that outlive them) and builds a new one, as the next start does.
    void RestartApplication();
    // Puts the Run key back as it was before the test and clears it again,
    // for a case of a table that starts from an empty key.
    void ResetRunKey();

    // Makes the Run key refuse changes, as a standard user's does, until
    // UnlockRunKey or the end of the test; the elevator double lifts the lock
    // for the elevated run it carries out.
    void LockRunKey();
    void UnlockRunKey();

    std::unique_ptr<TApplication> application_;
    std::unique_ptr<RunKey> runKey_;
    std::unique_ptr<ModalBoxWatcher> boxes_;
    ElevatorDouble elevator_;
    // Left empty, the real token is asked (Wine's is always full); set, it
    // stands in for the token of an administrator under consent.
    std::function<bool()> elevatesToOwnFullToken_;

  private:
    void EndApplication();
    std::optional<RunKeyLock> runKeyLock_;
};

// The windows of this thread that the test made and has not destroyed.
std::vector<HWND> ThreadWindows();

// A control's rectangle in its parent's client coordinates.
RECT RectInParent(HWND control);
std::wstring WindowText(HWND window);
std::wstring ClassName(HWND window);

// Where the user sees a control: its own window, or for a control without
// one the window that paints it; and the control's rectangle and centre in
// that window's client area.
HWND PointerWindow(const TControl& control);
RECT PlaceOf(const TControl& control);
POINT CentreOf(const TControl& control);
// A control's rectangle from the corner of what holds it: its parent window,
// or the panel it was placed on.
RECT RectInParent(const TControl& control);

// Presses and releases the left button at a client point of a window.
void ClickAt(HWND window, POINT point);
// The same at a control's centre, through the window that takes its pointer.
void ClickAt(const TControl& control);
// The centre of a window's client area.
POINT ClientCentre(HWND window);
// Presses and releases the left button at a client point of a window through
// the system's input, as a mouse does, presses times in a row at once (two:
// a double-click); returns once the application has taken them and handled
// all they brought about. Presses this thread never takes fail the test.
void ClickWithInput(HWND window, POINT point, int presses = 1);
void ClickWithInput(const TControl& control, int presses = 1);
// Moves the pointer to a point of the screen and clicks there through the
// system's input, presses times; handles nothing, so any thread may call it.
void SendClicksAt(POINT screenPoint, int presses = 1);
// Handles messages until a press would no longer make a double-click with the
// last one of ClickWithInput.
void WaitOutDoubleClickTime();
// Posts a key press and release to the window with the focus and handles it
// as the message loop does.
void PressKey(WORD key);
// A key pressed and released on the keyboard: the system's input, which goes
// to whichever window has the keyboard focus of the display, if any.
void TypeKey(WORD key);

// The shell's folder browser that the test's thread shows, owned by owner;
// null when there is none.
HWND FindFolderBrowser(DWORD uiThread, HWND owner);

// The subst stand-in's runs during a test: the command lines it received
// (through KORVANE_SUBST_LOG) and the drives it defined. Ending waits for every
// subst process to finish and removes the drives defined meanwhile.
class SubstRuns {
  public:
    SubstRuns();
    ~SubstRuns();
    SubstRuns(const SubstRuns&) = delete;
    SubstRuns& operator=(const SubstRuns&) = delete;

    // Waits until no subst process runs; false when the time ran out.
    static bool WaitUntilIdle(std::chrono::milliseconds limit = 10s);
    // The command lines received so far, once every started subst has ended.
    std::vector<std::wstring> Commands() const;

  private:
    std::wstring logPath_;
    DWORD drivesBefore_;
};

// Whether the drive shows in the logical-drive mask.
bool DriveDefined(const std::wstring& letter);
// Names of the drive table that are free in the real logical-drive mask.
std::vector<std::wstring> RealFreeNames();

// Whether a process of that program name (such as L"subst.exe") is running.
bool ProcessRunning(const wchar_t* program);

// What a window shows, read back pixel by pixel.
class Picture {
  public:
    // The whole window as it draws itself into a printing DC.
    static Picture Printed(HWND window);
    // A control's own area as it draws itself: a windowed control printed, a
    // graphic one as its form paints it there.
    static Picture Printed(const TControl& control);
    // The client area as it is on the screen, children included, once
    // everything in it has painted (under Wine PrintWindow leaves out children).
    static Picture Shown(HWND window);
    // The client area as it is on the screen now, children included, without
    // painting anything again.
    static Picture OnScreen(HWND window);

    COLORREF At(int x, int y) const {
        const std::uint32_t bgr = pixels_[static_cast<size_t>(y * width_ + x)];
        return RGB((bgr >> 16) & 0xFF, (bgr >> 8) & 0xFF, bgr & 0xFF);
    }
    // The smallest rectangle holding every pixel that matches.
    RECT BoundsOf(const std::function<bool(COLORREF)>& match) const;
    bool Shows(COLORREF color) const;
    // Pixels of rect that differ from color.
    int CountOtherThan(COLORREF color, const RECT& rect) const;
    int Width() const { return width_; }
    int Height() const { return height_; }

  private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint32_t> pixels_;
};

}  // namespace korvane::ui::testing
