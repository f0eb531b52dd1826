// Starts programs round after round, each program once per round (the first
// one to start turning from round to round), and measures how long each takes
// until it shows a window, has painted it and waits for input, and its peak
// memory then. The machine's drift over the rounds so falls on every program
// alike. The pointer is put in the screen's corner first.
// Usage: start_timer <rounds> <program> [<program> ...]
// Prints one line per start: round, program's place in the arguments (from 0),
// milliseconds, peak working set KiB, peak commit KiB.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>

#include "platform/handles.h"

namespace {

struct Sample {
    double milliseconds = 0;
    SIZE_T peakWorkingSet = 0;
    SIZE_T peakCommit = 0;
};

// A window still to be painted has an update region; so has any of its
// children. The region is read without painting anything.
bool NothingLeftToPaint(HWND window) {
    if (GetUpdateRect(window, nullptr, FALSE)) {
        return false;
    }
    bool painted = true;
    EnumChildWindows(
        window,
        [](HWND child, LPARAM context) -> BOOL {
            if (IsWindowVisible(child) && GetUpdateRect(child, nullptr, FALSE)) {
                *reinterpret_cast<bool*>(context) = false;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&painted));
    return painted;
}

// True once the process has a visible top-level window and every one of its
// visible windows is painted.
bool ShowsPaintedWindow(DWORD processId) {
    struct Search {
        DWORD processId;
        bool visible;
        bool painted;
    } search{processId, false, true};
    EnumWindows(
        [](HWND window, LPARAM context) -> BOOL {
            auto* s = reinterpret_cast<Search*>(context);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner == s->processId && IsWindowVisible(window)) {
                s->visible = true;
                s->painted = s->painted && NothingLeftToPaint(window);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.visible && search.painted;
}

bool Measure(const std::wstring& program, Sample& sample) {
    std::wstring commandLine = L"\"" + program + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process)) {
        return false;
    }
    const korvane::unique_kernel_handle processHandle(process.hProcess);
    const korvane::unique_kernel_handle threadHandle(process.hThread);
    bool ready = false;
    const ULONGLONG deadline = GetTickCount64() + 60000;
    while (!ready && GetTickCount64() < deadline) {
        // Wine may report a process idle while it waits inside its first
        // showing, before its window is painted: both are asked for. Once
        // idle, it is asked every millisecond, so as not to take the
        // measured program's time.
        const bool idle = WaitForInputIdle(process.hProcess, 20) == 0;
        ready = idle && ShowsPaintedWindow(process.dwProcessId);
        if (idle && !ready) {
            Sleep(1);
        }
    }
    QueryPerformanceCounter(&end);
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(process.hProcess, &memory, sizeof memory);
    TerminateProcess(process.hProcess, 0);
    WaitForSingleObject(process.hProcess, 10000);
    sample.milliseconds =
        1000.0 * double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart);
    sample.peakWorkingSet = memory.PeakWorkingSetSize;
    sample.peakCommit = memory.PeakPagefileUsage;
    return ready;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::fwprintf(stderr, L"usage: start_timer <rounds> <program>...\n");
        return 2;
    }
    const int rounds = std::max(1, _wtoi(argv[1]));
    // The pointer out of every program's way: a window that comes up under
    // it handles the pointer's first messages before it is idle, and the
    // programs' windows come up in different places.
    const POINT corner{GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1};
    SetCursorPos(corner.x, corner.y);
    POINT pointer{};
    if (!GetCursorPos(&pointer) || pointer.x != corner.x || pointer.y != corner.y) {
        std::fwprintf(stderr, L"start_timer: the pointer could not be put in the corner\n");
    }
    const int programs = argc - 2;
    for (int round = 0; round < rounds; ++round) {
        for (int turn = 0; turn < programs; ++turn) {
            const int program = (round + turn) % programs;
            Sample sample;
            if (!Measure(argv[2 + program], sample)) {
                std::fwprintf(stderr, L"%ls: no window\n", argv[2 + program]);
                return 1;
            }
            std::wprintf(L"%d\t%d\t%.2f\t%zu\t%zu\n", round, program, sample.milliseconds,
                         sample.peakWorkingSet / 1024, sample.peakCommit / 1024);
        }
    }
    return 0;
}
