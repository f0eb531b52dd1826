// Where Korvane's start-up time goes: the program's own start (ui/main.cpp)
// step by step, each step timed, from the process's creation until the main
// window is shown and every message waiting then is handled. Prints one line
// of milliseconds per step, tab-separated, in the order of kSteps.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/arguments.h"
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

}  // namespace

int wmain() {
    const double loaded = SinceProcessCreation();
    double mark = NowMs();
    const auto step = [&mark] {
        const double now = NowMs();
        const double spent = now - mark;
        mark = now;
        return spent;
    };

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
    Application->MainForm()->Show();
    const double show = step() - listing;
    // What the message loop does before it first waits: paint the windows.
    for (int pass = 0; pass < 100; ++pass) {
        Application->ProcessMessages();
        if (HIWORD(GetQueueStatus(QS_ALLINPUT)) == 0) {
            break;
        }
    }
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
