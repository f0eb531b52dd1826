#include "platform/elevation.h"

#include <shellapi.h>

#include "core/command_line.h"
#include "core/device_paths.h"
#include "core/commands.h"
#include "core/drive_names.h"
#include "core/startup_request.h"
#include "core/task_definition.h"
#include "platform/drives.h"
#include "platform/folders.h"
#include "platform/handles.h"
#include "platform/ole_scope.h"
#include "platform/task_scheduler.h"

namespace korvane {

namespace {

// How long the elevated run, once consented to, may take to write or delete
// its one value. Ending meanwhile, the program still waits this long.
constexpr std::chrono::seconds kElevatedRunLimit{60};

// How long subst may take in the elevated run.
constexpr std::chrono::seconds kSubstLimit{10};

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

bool RunSubst(const std::wstring& command) {
    const auto exitCode = RunCommandAndWait(command, kSubstLimit, WaitBlocking);
    return exitCode && *exitCode == 0;
}

bool LetterInUse(const std::wstring& letter) {
    return LetterInMask(LogicalDriveMask(), letter);
}

// The drive in this run's own logon session, which the user's elevated
// programs share: made when the letter is free here, kept when it already
// stands for the folder; a letter something else holds here is left alone.
bool MakeSessionDrive(const std::wstring& letter, const std::wstring& command) {
    const auto folder = FolderOfMapCommand(letter, command);
    if (!folder) {
        return false;
    }
    if (DriveStandsFor(letter, *folder)) {
        return true;
    }
    if (LetterInUse(letter)) {
        return false;
    }
    if (RunSubst(command) && DriveStandsFor(letter, *folder)) {
        return true;
    }
    // The letter was free just before: a drive for the folder now is this
    // subst's own, made before it failed.
    if (DriveStandsFor(letter, *folder)) {
        RunSubst(UnmapCommand(letter));
    }
    return false;
}

// Drops the drive here only when it stands for the folder the entry recorded:
// a drive some other program made is never touched.
bool RemoveSessionDrive(const std::wstring& letter, const std::optional<std::wstring>& recorded) {
    const auto folder = recorded ? FolderOfMapCommand(letter, *recorded) : std::nullopt;
    if (!folder || !DriveStandsFor(letter, *folder)) {
        return true;  // nothing of the program's here
    }
    RunSubst(UnmapCommand(letter));
    return !DriveStandsFor(letter, *folder);
}

// The drive's log-on task goes with its entry, and with an entry written for
// this user alone: a task left from before would bring the old folder back
// for every administrator's elevated programs. True when none is left.
bool DeleteTaskOfEntry(const std::wstring& letter) {
    return DeleteProgramTask(letter) != TaskRemoval::Failed;
}

// The exit code of a set with /for-administrators once its entry is written,
// naming the first reason the administrators' drive is missing.
int MakeForAdministrators(const StartupRequest& request) {
    const auto definition = LogonTaskDefinition(SystemProgramPath(L"subst"), request.command);
    if (!definition) {
        // No task of the new folder, and none of an older one either.
        DeleteTaskOfEntry(request.letter);
        MakeSessionDrive(request.letter, request.command);
        return kRequestDoneFolderNotForAdministrators;
    }
    const bool task = RegisterProgramTask(request.letter, *definition);
    const bool drive = MakeSessionDrive(request.letter, request.command);
    if (!task) {
        return kRequestDoneWithoutAdministrators;
    }
    return drive ? kRequestDone : kRequestDoneLetterTakenForAdministrators;
}

bool RemoveForAdministrators(const StartupRequest& request,
                             const std::optional<std::wstring>& recorded) {
    const bool task = DeleteTaskOfEntry(request.letter);
    const bool drive = RemoveSessionDrive(request.letter, recorded);
    return task && drive;
}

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
    if (!process || !wait(process.get(), kElevatedRunLimit) ||
        !GetExitCodeProcess(process.get(), &exitCode)) {
        return ElevationOutcome::Failed;
    }
    return OutcomeOfExitCode(exitCode);
}

ElevationOutcome OutcomeOfExitCode(DWORD exitCode) {
    switch (exitCode) {
        case kRequestDone:
            return ElevationOutcome::Succeeded;
        case kRequestDoneWithoutAdministrators:
            return ElevationOutcome::SucceededWithoutAdministrators;
        case kRequestDoneLetterTakenForAdministrators:
            return ElevationOutcome::SucceededLetterTakenForAdministrators;
        case kRequestDoneFolderNotForAdministrators:
            return ElevationOutcome::SucceededFolderNotForAdministrators;
        default:
            return ElevationOutcome::Failed;
    }
}

std::optional<StartupRequest> StartupRequestOf(const std::vector<std::wstring>& arguments) {
    return ParseStartupRequest(arguments, IsAlreadyFull);
}

int CarryOutStartupRequest(const StartupRequest& request, RegistryAccessor& registry) {
    StartupStore store(registry);
    // The entry first: when it cannot be changed, nothing else is.
    std::optional<std::wstring> recorded;
    try {
        if (request.kind == StartupRequest::Kind::Set) {
            store.WriteStartupEntry(request.letter, request.command);
        } else {
            // Read before it goes: the drive to remove is the one it recorded.
            // An entry that cannot be read names no drive to remove.
            if (request.forAdministrators) {
                try {
                    recorded = store.ReadStartupEntry(request.letter);
                } catch (const RegistryError&) {
                }
            }
            store.DeleteStartupEntry(request.letter);
        }
    } catch (const RegistryError&) {
        return kRequestFailed;
    }
    if (request.forAdministrators && request.kind == StartupRequest::Kind::Set) {
        return MakeForAdministrators(request);
    }
    // An elevation to another account (a standard user's) has no drive of
    // this user's in its session, but the task goes all the same.
    const bool done = request.forAdministrators ? RemoveForAdministrators(request, recorded)
                                                : DeleteTaskOfEntry(request.letter);
    return done ? kRequestDone : kRequestDoneWithoutAdministrators;
}

int RunStartupRequest(const std::vector<std::wstring>& arguments, RegistryAccessor& registry) {
    const auto request = StartupRequestOf(arguments);
    return request ? CarryOutStartupRequest(*request, registry) : kRequestRefused;
}

}  // namespace korvane
