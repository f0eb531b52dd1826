#include "bench/start_clock.h"

#include <psapi.h>

#include <cstdio>

#include "platform/handles.h"

namespace korvane::bench {
namespace {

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

enum class Outcome { Ready, Ended, NoWindow };

Outcome TimeOneStart(const std::wstring& program, StartSample& sample) {
    std::wstring commandLine = L"\"" + program + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process)) {
        return Outcome::NoWindow;
    }
    const korvane::unique_kernel_handle processHandle(process.hProcess);
    const korvane::unique_kernel_handle threadHandle(process.hThread);
    bool ready = false;
    bool ended = false;
    const ULONGLONG deadline = GetTickCount64() + 60000;
    while (!ready && !ended && GetTickCount64() < deadline) {
        // Wine may report a process idle while it waits inside its first
        // showing, before its window is painted: both are asked for. Once
        // idle, it is asked every millisecond, so as not to take the
        // measured program's time.
        const bool idle = WaitForInputIdle(process.hProcess, 20) == 0;
        ready = idle && ShowsPaintedWindow(process.dwProcessId);
        if (idle && !ready) {
            // Wine answers for an ended process as for an idle one.
            ended = WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0;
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
    return ready ? Outcome::Ready : ended ? Outcome::Ended : Outcome::NoWindow;
}

}  // namespace

bool TimeStart(const std::wstring& program, StartSample& sample) {
    // Now and then Wine ends a program at its start before it runs a line of
    // its own: such a start is made once more, and said.
    for (int attempt = 1;; ++attempt) {
        const Outcome outcome = TimeOneStart(program, sample);
        if (outcome != Outcome::Ended || attempt == 2) {
            return outcome == Outcome::Ready;
        }
        std::fwprintf(stderr, L"%ls ended before it showed a window; starting it again\n",
                      program.c_str());
    }
}

bool PointerToCorner() {
    const POINT corner{GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1};
    SetCursorPos(corner.x, corner.y);
    POINT pointer{};
    return GetCursorPos(&pointer) && pointer.x == corner.x && pointer.y == corner.y;
}

}  // namespace korvane::bench
