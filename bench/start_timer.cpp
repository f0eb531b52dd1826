// Starts each program several times and measures how long it takes until it
// shows a window and waits for input, and its peak memory then.
// Usage: start_timer <runs> <program> [<program> ...]
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/handles.h"

namespace {

struct Sample {
    double milliseconds = 0;
    SIZE_T peakWorkingSet = 0;
    SIZE_T peakCommit = 0;
};

bool HasVisibleWindow(DWORD processId) {
    struct Search {
        DWORD processId;
        bool found;
    } search{processId, false};
    EnumWindows(
        [](HWND window, LPARAM context) -> BOOL {
            auto* s = reinterpret_cast<Search*>(context);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner == s->processId && IsWindowVisible(window)) {
                s->found = true;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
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
    for (int attempt = 0; attempt < 3000 && !ready; ++attempt) {  // at most about a minute
        WaitForInputIdle(process.hProcess, 20);
        ready = HasVisibleWindow(process.dwProcessId) && WaitForInputIdle(process.hProcess, 0) == 0;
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
        std::fwprintf(stderr, L"usage: start_timer <runs> <program>...\n");
        return 2;
    }
    const int runs = std::max(1, _wtoi(argv[1]));
    for (int p = 2; p < argc; ++p) {
        std::vector<Sample> samples;
        for (int run = 0; run < runs; ++run) {
            Sample sample;
            if (!Measure(argv[p], sample)) {
                std::fwprintf(stderr, L"%ls: no window\n", argv[p]);
                return 1;
            }
            samples.push_back(sample);
        }
        std::sort(samples.begin(), samples.end(),
                  [](const Sample& a, const Sample& b) { return a.milliseconds < b.milliseconds; });
        const Sample& median = samples[samples.size() / 2];
        SIZE_T peakSet = 0, peakCommit = 0;
        for (const Sample& s : samples) {
            peakSet = std::max(peakSet, s.peakWorkingSet);
            peakCommit = std::max(peakCommit, s.peakCommit);
        }
        // One line per program: name, median ms, fastest ms, peak working set KiB, peak commit KiB.
        std::wprintf(L"%ls\t%.1f\t%.1f\t%zu\t%zu\n", argv[p], median.milliseconds,
                     samples.front().milliseconds, peakSet / 1024, peakCommit / 1024);
    }
    return 0;
}
