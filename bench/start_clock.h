#pragma once
// How the benchmark times a program's start: from CreateProcess until the
// program shows a window, has painted it and waits for input.

#include <windows.h>

#include <string>

namespace korvane::bench {

struct StartSample {
    double milliseconds = 0;
    SIZE_T peakWorkingSet = 0;
    SIZE_T peakCommit = 0;
};

// Starts the program, waits until it shows a painted window and is idle,
// reads its peak memory and ends it. A program that ended before it showed a
// window is started once more. False when no window came within a minute.
bool TimeStart(const std::wstring& program, StartSample& sample);

// Puts the pointer in the screen's corner, out of every program's way: a
// window that comes up under it handles the pointer's first messages before
// it is idle, and the programs' windows come up in different places. False
// when the pointer stayed elsewhere.
bool PointerToCorner();

}  // namespace korvane::bench
