#include "platform/elevation.h"

#include <shellapi.h>

#include "core/command_line.h"
#include "core/startup_request.h"
#include "platform/folders.h"
#include "platform/handles.h"
#include "platform/ole_scope.h"

namespace korvane {

std::wstring OwnProgramPath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return {};
        }
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

ElevationOutcome RunElevated(HWND owner, const std::wstring& program,
                             const std::vector<std::wstring>& arguments, const HandleWaiter& wait) {
    const std::wstring parameters = JoinArguments(arguments);
    const OleScope ole;  // the shell may hand the start to its COM extensions
    SHELLEXECUTEINFOW request{};
    request.cbSize = sizeof request;
    request.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    request.hwnd = owner;
    request.lpVerb = L"runas";
    request.lpFile = program.c_str();
    request.lpParameters = parameters.c_str();
    request.nShow = SW_HIDE;
    if (!ShellExecuteExW(&request)) {
        return GetLastError() == ERROR_CANCELLED ? ElevationOutcome::Declined
                                                 : ElevationOutcome::Failed;
    }
    const unique_kernel_handle process(request.hProcess);
    DWORD exitCode = 1;
    if (!process || !wait(process.get(), std::chrono::milliseconds(INFINITE)) ||
        !GetExitCodeProcess(process.get(), &exitCode)) {
        return ElevationOutcome::Failed;
    }
    return exitCode == kRequestDone ? ElevationOutcome::Succeeded : ElevationOutcome::Failed;
}

int RunStartupRequest(const std::vector<std::wstring>& arguments, RegistryAccessor& registry) {
    const auto request = ParseStartupRequest(arguments, IsUsableFolder);
    if (!request) {
        return kRequestRefused;
    }
    StartupStore store(registry);
    try {
        if (request->kind == StartupRequest::Kind::Set) {
            store.WriteStartupEntry(request->letter, request->command);
        } else {
            store.DeleteStartupEntry(request->letter);
        }
    } catch (const RegistryError&) {
        return kRequestFailed;
    }
    return kRequestDone;
}

}  // namespace korvane
