// Where Korvane's start-up time goes: the program's own start (ui/main.cpp)
// step by step, each step timed, from the process's creation until the main
// window is shown and every message waiting then is handled. Prints one line
// of milliseconds per step, tab-separated, in the order run-benchmarks.sh
// names them.
//   startup_phases            Korvane's steps
//   startup_phases calls      first: each system call Korvane makes at start
//                             that an empty window does not, timed on its
//                             first use; then Korvane's start, with the
//                             messages of its showing and first painting
//                             timed window by window
//   startup_phases yardstick  the controls yardstick's steps (the same empty
//                             window, made with the same manifest), to set
//                             against Korvane's step by step
//   startup_phases yardstick-messages
//                             the yardstick's start, with the messages of its
//                             showing and first painting timed
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/arguments.h"
#include "platform/drives.h"
#include "platform/system_libraries.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"
#include "ui/framework/application.h"

using namespace korvane::ui;

namespace {

double NowMs() {
    LARGE_INTEGER frequency, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    return 1000.0 * double(now.QuadPart) / double(frequency.QuadPart);
}

// Milliseconds since the process was created: loading the exe and its DLLs
// and the C++ run-time's start, before wmain.
double SinceProcessCreation() {
    FILETIME created, exited, kernel, user, now;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    // The precise clock is Windows 8's; the program itself asks for Windows 7.
    using PreciseTime = void(WINAPI*)(FILETIME*);
    const auto precise = reinterpret_cast<PreciseTime>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetSystemTimePreciseAsFileTime")));
    (precise ? precise : GetSystemTimeAsFileTime)(&now);
    const auto ticks = [](const FILETIME& t) {
        return (ULONGLONG(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    return double(ticks(now) - ticks(created)) / 10000.0;
}

class StepClock {
  public:
    double Step() {
        const double now = NowMs();
        const double spent = now - mark_;
        mark_ = now;
        return spent;
    }

  private:
    double mark_ = NowMs();
};

// The yardstick's message loop, as long as messages wait.
void DispatchWaitingMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// What the message loop does before it first waits: paint the windows.
template <typename Pump>
void HandleWaitingMessages(Pump pump) {
    for (int pass = 0; pass < 100; ++pass) {
        pump();
        if (HIWORD(GetQueueStatus(QS_ALLINPUT)) == 0) {
            break;
        }
    }
}

// The time each of some windows spends in its messages, what it sends on
// included, summed per window and message. Each window's procedure is
// wrapped (no hooks: under Wine each hook call is a round trip to its
// server, which would weigh on every message sent).
class MessageClock {
  public:
    explicit MessageClock(std::initializer_list<HWND> windows) {
        instance_ = this;
        for (HWND window : windows) {
            originals_[window] = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Timed)));
        }
    }
    ~MessageClock() {
        for (const auto& [window, original] : originals_) {
            SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
        }
        instance_ = nullptr;
    }
    MessageClock(const MessageClock&) = delete;
    MessageClock& operator=(const MessageClock&) = delete;

    double Spent(HWND window, UINT message) const {
        const auto found = spent_.find({window, message});
        return found == spent_.end() ? 0.0 : found->second;
    }

  private:
    static LRESULT CALLBACK Timed(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        const WNDPROC original = instance_->originals_.at(window);
        const double start = NowMs();
        const LRESULT result = CallWindowProcW(original, window, message, wParam, lParam);
        instance_->spent_[{window, message}] += NowMs() - start;
        return result;
    }

    static inline MessageClock* instance_ = nullptr;
    std::map<HWND, WNDPROC> originals_;
    std::map<std::pair<HWND, UINT>, double> spent_;
};

// The messages of a showing that take time, in the order they come.
constexpr UINT kFormMessages[] = {WM_NCACTIVATE, WM_ACTIVATE, WM_NCPAINT, WM_ERASEBKGND, WM_PAINT};
constexpr UINT kListMessages[] = {WM_NCPAINT, WM_ERASEBKGND, WM_PAINT};

void PrintSpent(const MessageClock& clock, HWND window, const UINT* messages, size_t count) {
    for (size_t index = 0; index < count; ++index) {
        std::printf("%.2f\t", clock.Spent(window, messages[index]));
    }
}

// The controls yardstick (empty_window.cpp built with
// KORVANE_CONTROLS_YARDSTICK), step by step.
int YardstickSteps(double loaded, bool timeMessages) {
    StepClock clock;
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    const double initialize = clock.Step();
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszClassName = L"EmptyWindow";
    RegisterClassW(&windowClass);
    HWND window =
        CreateWindowW(L"EmptyWindow", L"Empty window", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                      CW_USEDEFAULT, 270, 200, nullptr, nullptr, windowClass.hInstance, nullptr);
    const double made = clock.Step();
    if (timeMessages) {
        MessageClock messages{window};
        ShowWindow(window, SW_SHOWNORMAL);
        HandleWaitingMessages(DispatchWaitingMessages);
        PrintSpent(messages, window, kFormMessages, std::size(kFormMessages));
        std::printf("\n");
        DestroyWindow(window);
        return 0;
    }
    ShowWindow(window, SW_SHOWNORMAL);
    const double shown = clock.Step();
    HandleWaitingMessages(DispatchWaitingMessages);
    const double painted = clock.Step();
    std::printf("%.2f\t%.2f\t%.2f\t%.2f\t%.2f\n", loaded, initialize, made, shown, painted);
    DestroyWindow(window);
    return 0;
}

// The system calls Korvane's start makes that an empty window does not, each
// on its first use in the process, as the main window's creation meets them.
void TimeSystemCalls() {
    StepClock clock;
    // The monitor's DPI (shcore, loaded on its first call).
    using GetDpiForMonitorFunction = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    HMODULE shcore = LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    const auto forMonitor = reinterpret_cast<GetDpiForMonitorFunction>(
        reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")));
    UINT x = 0;
    UINT y = 0;
    if (forMonitor) {
        forMonitor(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), 0, &x, &y);
    }
    const double monitorDpi = clock.Step();
    const std::uint32_t logical = korvane::LogicalDriveMask();
    const double logicalDrives = clock.Step();
    const std::uint32_t remembered = korvane::RememberedNetworkDriveMask();
    const double rememberedDrives = clock.Step();
    std::printf("%.2f\t%.2f\t%.2f\t", monitorDpi, logicalDrives, rememberedDrives);
    (void)logical;
    (void)remembered;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const double loaded = SinceProcessCreation();
    // As the start timer does: no window comes up under the pointer.
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
    const std::wstring mode = argc > 1 ? argv[1] : L"";
    if (mode == L"yardstick" || mode == L"yardstick-messages") {
        return YardstickSteps(loaded, mode == L"yardstick-messages");
    }
    if (mode == L"calls") {
        korvane::LoadDllsFromSystemFolderOnly();
        TimeSystemCalls();
    }
    StepClock clock;
    const auto step = [&clock] { return clock.Step(); };

    // The program first restricts where DLLs come from, then reads its
    // arguments (none here, so the shell's parser is not called).
    korvane::LoadDllsFromSystemFolderOnly();
    const std::vector<std::wstring> arguments = korvane::ArgumentsOf(GetCommandLineW());
    TApplication application;
    Application->Initialize();
    Application->SetTitle(kApplicationTitle);
    const double initialize = step();
    Application->CreateForm(Form1);
    const double mainWindow = step();
    Application->CreateForm(Form2);
    const double folderWindow = step();
    Application->CreateForm(Form3);
    const double aboutWindow = step();
    // The showing handler (the listing) apart from the rest of the showing.
    double listing = 0;
    const auto formShow = Form1->OnShow;
    Form1->OnShow = [&] {
        const double before = NowMs();
        formShow();
        listing = NowMs() - before;
    };
    if (mode == L"calls") {
        MessageClock messages{Form1->Handle(), Form1->ListBox1.Handle(),
                              Form1->CheckListBox1.Handle()};
        Application->MainForm()->Show();
        HandleWaitingMessages([] { Application->ProcessMessages(); });
        PrintSpent(messages, Form1->Handle(), kFormMessages, std::size(kFormMessages));
        PrintSpent(messages, Form1->ListBox1.Handle(), kListMessages, std::size(kListMessages));
        PrintSpent(messages, Form1->CheckListBox1.Handle(), kListMessages,
                   std::size(kListMessages));
        std::printf("\n");
        return 0;
    }
    Application->MainForm()->Show();
    const double show = step() - listing;
    HandleWaitingMessages([] { Application->ProcessMessages(); });
    const double firstPaint = step();

    // Not part of the start: the folder and about windows as made on their
    // first use (the first tick of a name, the first " !").
    Form2.get();
    const double folderFirstUse = step();
    Form3.get();
    const double aboutFirstUse = step();

    std::printf("%.2f\t%.2f\t%.2f\t%.2f\t%.2f\t%.2f\t%.2f\t%.2f\t%.2f\t%.2f\n", loaded, initialize,
                mainWindow, folderWindow, aboutWindow, listing, show, firstPaint, folderFirstUse,
                aboutFirstUse);
    return 0;
}
