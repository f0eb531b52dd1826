#include "platform/process.h"

#include <windows.h>

#include <vector>

#include "platform/handles.h"

namespace korvane {

std::wstring SystemProgramPath(const std::wstring& commandLine) {
    const std::wstring name = commandLine.substr(0, commandLine.find(L' '));
    std::wstring folder(MAX_PATH, L'\0');
    UINT length = GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
    if (length > folder.size()) {
        folder.resize(length);
        length = GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
    }
    folder.resize(length);
    return folder + L"\\" + name + L".exe";
}

void RunCommand(const std::wstring& commandLine) {
    // The usual program search would also look in the program's own folder and
    // the current folder, where anyone could leave a subst.exe: start the
    // system's own program by its full path, with the command line unchanged.
    const std::wstring program = SystemProgramPath(commandLine);
    std::vector<wchar_t> mutableLine(commandLine.begin(), commandLine.end());
    mutableLine.push_back(L'\0');

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOW;
    PROCESS_INFORMATION started{};
    if (CreateProcessW(program.c_str(), mutableLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                       nullptr, &startup, &started)) {
        unique_kernel_handle process(started.hProcess);
        unique_kernel_handle thread(started.hThread);
    }
}

}  // namespace korvane
