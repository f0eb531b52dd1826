#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace korvane {

// Starts a command line such as "subst X: C:\Temp" without a console window
// and goes on at once: nothing waits for it or looks at how it ended.
void RunCommand(const std::wstring& commandLine);

// Waits for a process (or another waitable handle) to end, at most limit;
// true when it ended in time. The windows' waiter keeps them painting.
using HandleWaiter = std::function<bool(HANDLE handle, std::chrono::milliseconds limit)>;

// Waits without handling any message.
bool WaitBlocking(HANDLE handle, std::chrono::milliseconds limit);

// Starts the command line as RunCommand does and waits for it: its exit code,
// or nothing when it could not be started or did not end in time (it is then
// stopped).
std::optional<DWORD> RunCommandAndWait(const std::wstring& commandLine,
                                       std::chrono::milliseconds limit, const HandleWaiter& wait);

// The Windows system folder ("C:\Windows\System32").
std::wstring SystemFolderPath();

// The program a bare command name stands for: the system folder's <name>.exe.
std::wstring SystemProgramPath(const std::wstring& commandLine);

}  // namespace korvane
