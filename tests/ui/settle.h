// Waiting for the test's thread to be done with what it was given, before a
// check that something did not happen: such a check passes as well on input
// that has not arrived yet. And threads joined on every way out of a test.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <thread>
#include <utility>

namespace korvane::ui::testing {

using namespace std::chrono_literals;

// Handles the application's messages until the thread has settled: a marker
// posted behind everything already in its queue has come through the loop,
// with no input, posted or sent message left waiting, twice in a row (what
// the last messages brought about is handled too). False when it has not
// settled by the limit.
bool Settled(std::chrono::milliseconds limit = 5s);

// Handles the application's messages until the window is shown with nothing
// of it or of its shown children left to paint, then until the thread has
// settled (what showing brought about: activation, focus). False when that
// has not come by the limit.
bool ShownAndSettled(HWND window, std::chrono::milliseconds limit = 5s);

// Counts the key and button messages the test's thread takes from its queue
// while it lives, whichever loop takes them (the application's, a box's, a
// menu's). Input sent through the system reaches the queue only a moment
// after SendInput returns, and may go to another thread's window: a check
// that keys did nothing first sees them taken here.
class InputTaken {
  public:
    InputTaken();
    ~InputTaken();
    InputTaken(const InputTaken&) = delete;
    InputTaken& operator=(const InputTaken&) = delete;

    // Presses and releases of keys (WM_KEYDOWN, WM_SYSKEYUP...).
    int Keys() const { return keys_; }
    // Presses and releases of the mouse buttons, in the client area or not.
    int Buttons() const { return buttons_; }
    // Handles messages until at least that many key and button messages have
    // been taken and the thread has settled; false when not by the limit.
    bool SettledAfter(int keys, int buttons = 0, std::chrono::milliseconds limit = 5s);

  private:
    static LRESULT CALLBACK Taken(int code, WPARAM removal, LPARAM message);

    HHOOK hook_ = nullptr;
    InputTaken* outer_ = nullptr;
    int keys_ = 0;
    int buttons_ = 0;
};

// A thread that is joined on every way out of its scope, a failed assertion's
// included: a std::thread still joinable at its end ends the whole run. stop
// runs first and tells the thread to end.
class JoinedThread {
  public:
    explicit JoinedThread(std::function<void()> body, std::function<void()> stop = {})
        : stop_(std::move(stop)), thread_(std::move(body)) {}
    ~JoinedThread() { Join(); }
    JoinedThread(const JoinedThread&) = delete;
    JoinedThread& operator=(const JoinedThread&) = delete;

    void Join() {
        if (thread_.joinable()) {
            if (stop_) {
                stop_();
            }
            thread_.join();
        }
    }

  private:
    std::function<void()> stop_;
    std::thread thread_;
};

}  // namespace korvane::ui::testing
