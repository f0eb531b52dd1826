#include "platform/elevation.h"

#include <shellapi.h>

#include "core/command_line.h"
#include "core/device_paths.h"
#include "core/commands.h"
#include "core/drive_names.h"
#include "core/startup_request.h"
#include "core/task_definition.h"
#include "platform/drive_system.h"
#include "platform/drives.h"
#include "platform/registry.h"
#include "platform/folders.h"
#include "platform/handles.h"
#include "platform/ole_scope.h"
#include "platform/task_scheduler.h"

namespace korvane {

namespace {

// How long the window waits for the elevated run, once consented to: its
// subst and the Task Scheduler take seconds, a slow system maybe a minute.
// Past it the run counts as still going, and may yet make its change.
constexpr std::chrono::minutes kElevatedRunLimit{5};

std::wstring ModuleFileName() {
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

// The path the system itself knows a file by ("\\?\C:\..." or
// "\\?\UNC\server\share\..."): through the volume, not through whichever
// drive letter the file was reached by. "" when it cannot be told.
std::wstring FinalPathName(const std::wstring& path) {
    const unique_file file(CreateFileW(path.c_str(), 0,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        return {};
    }
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFinalPathNameByHandleW(file.get(), name.data(), static_cast<DWORD>(name.size()),
                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) {
            return {};
        }
        if (length < name.size()) {
            name.resize(length);
            return name;
        }
        name.resize(length);  // the size asked for, terminator included
    }
}

std::wstring SystemFolder() {
    wchar_t folder[MAX_PATH + 1] = {};
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH + 1);
    return length > 0 && length <= MAX_PATH ? std::wstring(folder, length) : std::wstring();
}

// The program's tasks in the Task Scheduler.
class SchedulerTasks : public LogonTasks {
  public:
    bool Register(const std::wstring& name, const std::wstring& definition) override {
        return RegisterProgramTask(name, definition);
    }
    TaskRemoval Delete(const std::wstring& name) override { return DeleteProgramTask(name); }
};

// Where User Account Control keeps its policy.
constexpr wchar_t kElevationPolicyKey[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";

// The TokenUser SID of a token, copied out; empty when it cannot be read.
std::vector<BYTE> TokenUserSid(HANDLE token) {
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    if (size == 0) {
        return {};
    }
    std::vector<BYTE> information(size);
    if (!GetTokenInformation(token, TokenUser, information.data(), size, &size)) {
        return {};
    }
    const PSID sid = reinterpret_cast<const TOKEN_USER*>(information.data())->User.Sid;
    if (!IsValidSid(sid)) {
        return {};
    }
    std::vector<BYTE> copy(GetLengthSid(sid));
    if (!CopySid(static_cast<DWORD>(copy.size()), copy.data(), sid)) {
        return {};
    }
    return copy;
}

}  // namespace

bool ElevationIsOwnFullToken(TOKEN_ELEVATION_TYPE type, PSID user, PSID linkedUser) {
    return type == TokenElevationTypeLimited && user && linkedUser && IsValidSid(user) &&
           IsValidSid(linkedUser) && EqualSid(user, linkedUser);
}

bool ElevationIsNewLogon(const ElevationPolicy& policy) {
    constexpr DWORD kCredentialsOnSecureDesktop = 1;
    constexpr DWORD kCredentials = 3;
    constexpr DWORD kAdministratorProtection = 2;
    const auto& prompt = policy.consentPromptBehaviorAdmin;
    return (prompt && (*prompt == kCredentialsOnSecureDesktop || *prompt == kCredentials)) ||
           policy.typeOfAdminApprovalMode == kAdministratorProtection;
}

ElevationPolicy ReadElevationPolicy() {
    const auto value = [](const wchar_t* name) -> std::optional<DWORD> {
        DWORD data = 0;
        DWORD size = sizeof data;
        if (RegGetValueW(HKEY_LOCAL_MACHINE, kElevationPolicyKey, name, RRF_RT_REG_DWORD, nullptr,
                         &data, &size) != ERROR_SUCCESS) {
            return std::nullopt;
        }
        return data;
    };
    return {.consentPromptBehaviorAdmin = value(L"ConsentPromptBehaviorAdmin"),
            .typeOfAdminApprovalMode = value(L"TypeOfAdminApprovalMode")};
}

bool ElevatesToOwnFullToken() {
    // Elevated programs in a logon session of their own see no drive of any
    // log-on task: the user is served as a standard user is.
    if (ElevationIsNewLogon(ReadElevationPolicy())) {
        return false;
    }
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return false;
    }
    const unique_kernel_handle owned(token);
    TOKEN_ELEVATION_TYPE type = TokenElevationTypeDefault;
    DWORD size = 0;
    if (!GetTokenInformation(owned.get(), TokenElevationType, &type, sizeof type, &size) ||
        type != TokenElevationTypeLimited) {
        return false;
    }
    TOKEN_LINKED_TOKEN linked{};
    if (!GetTokenInformation(owned.get(), TokenLinkedToken, &linked, sizeof linked, &size)) {
        return false;
    }
    const unique_kernel_handle linkedToken(linked.LinkedToken);
    std::vector<BYTE> user = TokenUserSid(owned.get());
    std::vector<BYTE> linkedUser = TokenUserSid(linkedToken.get());
    return ElevationIsOwnFullToken(type, user.empty() ? nullptr : user.data(),
                                   linkedUser.empty() ? nullptr : linkedUser.data());
}

std::wstring ReachablePath(const std::wstring& path) {
    // A drive letter belongs to the logon session that made it: a mapped
    // network drive or a substituted one means nothing to an elevated run in
    // another session. The final path names the volume or the share itself.
    if (const auto reachable = PathOfFinalName(FinalPathName(path))) {
        return *reachable;
    }
    return path;
}

std::wstring OwnProgramPath() {
    return ReachablePath(ModuleFileName());
}

ElevationOutcome RunElevated(HWND owner, const std::wstring& program,
                             const std::vector<std::wstring>& arguments, const HandleWaiter& wait) {
    const std::wstring parameters = JoinArguments(arguments);
    const OleScope ole;  // the shell may hand the start to its COM extensions
    SHELLEXECUTEINFOW request{};
    request.cbSize = sizeof request;
    // No attachment check: the program was accepted when the user started it,
    // and a warning cancelled in front of the consent prompt reads as declined.
    request.fMask =
        SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC | SEE_MASK_NOZONECHECKS;
    request.hwnd = owner;
    request.lpVerb = L"runas";
    request.lpFile = program.c_str();
    request.lpParameters = parameters.c_str();
    // Not the caller's current folder: it may lie on a drive the elevated
    // session does not have.
    const std::wstring workingFolder = SystemFolder();
    request.lpDirectory = workingFolder.empty() ? nullptr : workingFolder.c_str();
    request.nShow = SW_HIDE;
    if (!ShellExecuteExW(&request)) {
        return GetLastError() == ERROR_CANCELLED ? ElevationOutcome::Declined
                                                 : ElevationOutcome::Failed;
    }
    const unique_kernel_handle process(request.hProcess);
    DWORD exitCode = 1;
    if (!process) {
        return ElevationOutcome::Failed;
    }
    if (!wait(process.get(), kElevatedRunLimit)) {
        return ElevationOutcome::StillRunning;
    }
    if (!GetExitCodeProcess(process.get(), &exitCode)) {
        return ElevationOutcome::Failed;
    }
    return OutcomeOfExitCode(exitCode);
}

std::optional<StartupRequest> StartupRequestOf(const std::vector<std::wstring>& arguments) {
    return ParseStartupRequest(arguments, IsAlreadyFull, SystemEntryReader());
}

EntryReader SystemEntryReader() {
    return {.systemFolder = SystemFolderPath(), .expand = ExpandedEnvironmentText};
}

int CarryOutStartupRequest(const StartupRequest& request, RegistryAccessor& registry) {
    // The drives of this run's own logon session, which the user's elevated
    // programs share; a remembered network drive there is not this user's.
    Win32DriveSystem drives(WaitBlocking, LogicalDriveMask);
    SchedulerTasks tasks;
    ElevatedRunSystem system{registry, drives, tasks, SystemEntryReader(),
                             SystemProgramPath(L"subst")};
    return CarryOutStartupRequest(request, system);
}

int RunStartupRequest(const std::vector<std::wstring>& arguments, RegistryAccessor& registry) {
    const auto request = StartupRequestOf(arguments);
    return request ? CarryOutStartupRequest(*request, registry) : kRequestRefused;
}

}  // namespace korvane
