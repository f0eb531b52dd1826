// Starts programs round after round, each program once per round (the first
// one to start turning from round to round), and measures how long each takes
// until it shows a window, has painted it and waits for input, and its peak
// memory then. The machine's drift over the rounds so falls on every program
// alike. The pointer is put in the screen's corner first.
// Usage: start_timer <rounds> <program> [<program> ...]
// Prints one line per start: round, program's place in the arguments (from 0),
// milliseconds, peak working set KiB, peak commit KiB.
#include <algorithm>
#include <cstdio>
#include <cwchar>

#include "bench/start_clock.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::fwprintf(stderr, L"usage: start_timer <rounds> <program>...\n");
        return 2;
    }
    const int rounds = std::max(1, _wtoi(argv[1]));
    if (!korvane::bench::PointerToCorner()) {
        std::fwprintf(stderr, L"start_timer: the pointer could not be put in the corner\n");
    }
    const int programs = argc - 2;
    for (int round = 0; round < rounds; ++round) {
        for (int turn = 0; turn < programs; ++turn) {
            const int program = (round + turn) % programs;
            korvane::bench::StartSample sample;
            if (!korvane::bench::TimeStart(argv[2 + program], sample)) {
                std::fwprintf(stderr, L"%ls: no window\n", argv[2 + program]);
                return 1;
            }
            std::wprintf(L"%d\t%d\t%.2f\t%zu\t%zu\n", round, program, sample.milliseconds,
                         sample.peakWorkingSet / 1024, sample.peakCommit / 1024);
        }
    }
    return 0;
}
