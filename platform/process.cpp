#include "platform/process.h"

#include <vector>

#include "platform/handles.h"

namespace korvane {
namespace {

// How long a command that ran out of time may take to end once it is stopped.
constexpr DWORD kEndingLimit = 5000;  // milliseconds

// The usual program search would also look in the program's own folder and
// the current folder, where anyone could leave a subst.exe: start the system's
// own program by its full path, with the command line unchanged.
unique_kernel_handle StartSystemCommand(const std::wstring& commandLine) {
    const std::wstring program = SystemProgramPath(commandLine);
    std::vector<wchar_t> mutableLine(commandLine.begin(), commandLine.end());
    mutableLine.push_back(L'\0');

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // No console: the program waits for the command and tells the outcome
    // itself. A console would open in the user's terminal (Windows Terminal
    // on Windows 11), possibly only once the command has ended, and take the
    // foreground from the window the user works in, or from a consent prompt.
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(program.c_str(), mutableLine.data(), nullptr, nullptr, FALSE,
                        CREATE_NO_WINDOW, nullptr, nullptr, &startup, &started)) {
        return {};
    }
    unique_kernel_handle thread(started.hThread);
    return unique_kernel_handle(started.hProcess);
}

}  // namespace

std::wstring SystemFolderPath() {
    std::wstring folder(MAX_PATH, L'\0');
    UINT length = GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
    if (length > folder.size()) {
        folder.resize(length);
        length = GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
    }
    folder.resize(length);
    return folder;
}

std::wstring SystemProgramPath(const std::wstring& commandLine) {
    const std::wstring name = commandLine.substr(0, commandLine.find(L' '));
    return SystemFolderPath() + L"\\" + name + L".exe";
}

void RunCommand(const std::wstring& commandLine) {
    StartSystemCommand(commandLine);
}

bool WaitBlocking(HANDLE handle, std::chrono::milliseconds limit) {
    return WaitForSingleObject(handle, static_cast<DWORD>(limit.count())) == WAIT_OBJECT_0;
}

std::optional<DWORD> RunCommandAndWait(const std::wstring& commandLine,
                                       std::chrono::milliseconds limit, const HandleWaiter& wait) {
    const unique_kernel_handle process = StartSystemCommand(commandLine);
    if (!process) {
        return std::nullopt;
    }
    if (!wait(process.get(), limit)) {
        // Ended here, so that it changes nothing once the caller has judged it
        // failed (a drive mapped late would be left behind).
        TerminateProcess(process.get(), 1);
        WaitForSingleObject(process.get(), kEndingLimit);
        return std::nullopt;
    }
    DWORD exitCode = 0;
    if (!GetExitCodeProcess(process.get(), &exitCode)) {
        return std::nullopt;
    }
    return exitCode;
}

}  // namespace korvane
