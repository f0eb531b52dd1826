#include "platform/task_scheduler.h"

#include <oleauto.h>
#include <sddl.h>
#include <taskschd.h>

#include <optional>

#include "core/task_definition.h"
#include "platform/handles.h"
#include "platform/ole_scope.h"
#include "platform/process.h"

namespace korvane {
namespace {

// CLSID_TaskScheduler, written out: MinGW's import library would hand out the
// bytes of an import thunk for it.
constexpr CLSID kTaskSchedulerClass = {
    0x0f87369f, 0xa4e5, 0x4cfc, {0xbd, 0x3e, 0x73, 0xe6, 0x15, 0x45, 0x72, 0xdd}};

// Success codes of a registration whose task will not start as defined
// (winerror.h; MinGW's lacks them).
constexpr HRESULT kSomeTriggersFailed = 0x0004131B;  // SCHED_S_SOME_TRIGGERS_FAILED
constexpr HRESULT kBatchLogonProblem = 0x0004131C;   // SCHED_S_BATCH_LOGON_PROBLEM

constexpr LONG kOwnerAndDacl = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;

// What a folder's entry may allow anyone but Administrators and SYSTEM: to
// read it and its tasks, and to run them.
constexpr ACCESS_MASK kReadOrRun =
    FILE_GENERIC_READ | FILE_GENERIC_EXECUTE | GENERIC_READ | GENERIC_EXECUTE;

struct FindTraits {
    using pointer = HANDLE;
    static pointer invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void close(pointer h) noexcept { FindClose(h); }
};
using unique_find = unique_handle<FindTraits>;

struct LocalTraits {
    using pointer = PSECURITY_DESCRIPTOR;
    static pointer invalid() noexcept { return nullptr; }
    static void close(pointer p) noexcept { LocalFree(p); }
};
using unique_local_descriptor = unique_handle<LocalTraits>;

// What ERROR_FILE_NOT_FOUND and ERROR_PATH_NOT_FOUND become as COM results:
// no such task, no such folder.
bool IsNotFound(HRESULT result) {
    return result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) ||
           result == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
}

unique_bstr Bstr(std::wstring_view text) {
    return unique_bstr(SysAllocStringLen(text.data(), static_cast<UINT>(text.size())));
}

// The process-wide COM security the Task Scheduler's own examples set up, for
// the elevated run alone: it is first caller wins for the whole process, and
// turns off the access check on the calls other programs make into it (in
// the window process, those of accessibility tools to its windows' objects).
void ImpersonateInElevatedRun() {
    CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_PKT_PRIVACY,
                         RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, 0, nullptr);
}

// Calls through this object impersonate the caller, encrypted, whatever the
// process's own COM security: set on its proxy alone. An object of the
// Task Scheduler's library loaded in this process has no proxy to set.
void ImpersonateThrough(IUnknown* object) {
    if (object) {
        CoSetProxyBlanket(object, RPC_C_AUTHN_DEFAULT, RPC_C_AUTHZ_DEFAULT, COLE_DEFAULT_PRINCIPAL,
                          RPC_C_AUTHN_LEVEL_PKT_PRIVACY, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr,
                          EOAC_NONE);
    }
}

bool IsAdministratorsOrSystem(PSID sid) {
    return IsWellKnownSid(sid, WinBuiltinAdministratorsSid) ||
           IsWellKnownSid(sid, WinLocalSystemSid);
}

// Whether one entry of a DACL lets anyone but Administrators and SYSTEM change
// anything. Entries that deny give nothing; an allowing entry of another kind
// (object, callback, compound) is not read here and counts as allowing.
bool AllowsOthersToChange(const ACE_HEADER& header) {
    switch (header.AceType) {
        case ACCESS_DENIED_ACE_TYPE:
        case ACCESS_DENIED_OBJECT_ACE_TYPE:
        case ACCESS_DENIED_CALLBACK_ACE_TYPE:
        case ACCESS_DENIED_CALLBACK_OBJECT_ACE_TYPE:
            return false;
        case ACCESS_ALLOWED_ACE_TYPE: {
            const auto& allowed = reinterpret_cast<const ACCESS_ALLOWED_ACE&>(header);
            PSID sid = const_cast<DWORD*>(&allowed.SidStart);
            return !IsAdministratorsOrSystem(sid) && (allowed.Mask & ~kReadOrRun) != 0;
        }
        default:
            return true;
    }
}

// The Task Scheduler of this machine, connected as the calling user; null
// when it cannot be reached (the service stopped or disabled).
unique_com<ITaskService> ConnectedService() {
    unique_com<ITaskService> service;
    if (FAILED(CoCreateInstance(kTaskSchedulerClass, nullptr, CLSCTX_INPROC_SERVER,
                                __uuidof(ITaskService), reinterpret_cast<void**>(service.put())))) {
        return {};
    }
    ImpersonateThrough(service.get());
    VARIANT none{};  // VT_EMPTY: this machine, the calling user
    if (FAILED(service.get()->Connect(none, none, none, none))) {
        return {};
    }
    return service;
}

unique_com<ITaskFolder> Folder(ITaskService& service, std::wstring_view path) {
    unique_com<ITaskFolder> folder;
    const unique_bstr name = Bstr(path);
    if (!name || FAILED(service.GetFolder(name.get(), folder.put()))) {
        return {};
    }
    ImpersonateThrough(folder.get());
    return folder;
}

// Whether the folder's owner and access list let nobody but Administrators
// and SYSTEM change it, once given kProgramFolderSecurity where they allowed
// more; read back after the change, which must have held.
bool MadeSafe(ITaskFolder& folder) {
    unique_bstr current;
    const HRESULT read = folder.GetSecurityDescriptor(kOwnerAndDacl, current.put());
    // A Task Scheduler that keeps no access list for its folders (Wine's,
    // whose CreateFolder also ignores the one it is given) has none that
    // could let anyone else in: nothing to read or to narrow. Windows' keeps
    // one for every folder.
    if (read == E_NOTIMPL) {
        return true;
    }
    if (SUCCEEDED(read) && current && OnlyAdministratorsMayChange(std::wstring(current.get()))) {
        return true;
    }
    const unique_bstr safe = Bstr(kProgramFolderSecurity);
    if (!safe || FAILED(folder.SetSecurityDescriptor(safe.get(), 0))) {
        return false;
    }
    unique_bstr changed;
    return SUCCEEDED(folder.GetSecurityDescriptor(kOwnerAndDacl, changed.put())) && changed &&
           OnlyAdministratorsMayChange(std::wstring(changed.get()));
}

// The program's folder, made below the root with kProgramFolderSecurity when
// it is missing, or taken over when it is there and can be made as safe;
// null otherwise.
unique_com<ITaskFolder> SafeProgramFolder(ITaskService& service) {
    if (auto folder = Folder(service, kTaskFolder)) {
        return MadeSafe(*folder.get()) ? std::move(folder) : unique_com<ITaskFolder>();
    }
    const unique_com<ITaskFolder> root = Folder(service, L"\\");
    const unique_bstr name = Bstr(kTaskFolderName);
    const unique_bstr security = Bstr(kProgramFolderSecurity);
    if (!root || !name || !security) {
        return {};
    }
    VARIANT sddl{};
    V_VT(&sddl) = VT_BSTR;
    V_BSTR(&sddl) = security.get();  // still owned by security
    unique_com<ITaskFolder> made;
    const HRESULT result = root.get()->CreateFolder(name.get(), sddl, made.put());
    // Made meanwhile by another run: taken over as any folder found there.
    if (result == HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS)) {
        auto folder = Folder(service, kTaskFolder);
        return folder && MadeSafe(*folder.get()) ? std::move(folder) : unique_com<ITaskFolder>();
    }
    return SUCCEEDED(result) ? std::move(made) : unique_com<ITaskFolder>();
}

// Whether the folder holds no task, hidden ones included, and no folder;
// nothing when the Task Scheduler cannot count them (Wine's counts no task).
std::optional<bool> HoldsNothing(ITaskFolder& folder) {
    unique_com<IRegisteredTaskCollection> tasks;
    unique_com<ITaskFolderCollection> folders;
    LONG taskCount = 0;
    LONG folderCount = 0;
    if (FAILED(folder.GetTasks(TASK_ENUM_HIDDEN, tasks.put())) || !tasks ||
        FAILED(tasks.get()->get_Count(&taskCount)) || FAILED(folder.GetFolders(0, folders.put())) ||
        !folders || FAILED(folders.get()->get_Count(&folderCount))) {
        return std::nullopt;
    }
    return taskCount == 0 && folderCount == 0;
}

// The task store on disk, where the Task Scheduler keeps each task as a file
// at its path: "" when the system folder cannot be told.
std::wstring TaskStoreFolder() {
    const std::wstring system = SystemFolderPath();
    return system.empty() ? std::wstring() : system + L"\\Tasks";
}

// Whether the program's folder in the task store on disk holds nothing at
// all; false when that cannot be read.
bool StoreFolderHoldsNothing() {
    const std::wstring store = TaskStoreFolder();
    if (store.empty()) {
        return false;
    }
    const std::wstring pattern = store + L"\\" + std::wstring(kTaskFolderName) + L"\\*";
    WIN32_FIND_DATAW found{};
    const unique_find search(FindFirstFileW(pattern.c_str(), &found));
    if (!search) {
        return false;
    }
    do {
        const std::wstring_view name = found.cFileName;
        if (name != L"." && name != L"..") {
            return false;
        }
    } while (FindNextFileW(search.get(), &found));
    return GetLastError() == ERROR_NO_MORE_FILES;
}

// Deletes the program's folder once it holds nothing, counted by the Task
// Scheduler or, where it cannot count, read from its store on disk. A folder
// that cannot be told empty stays: it may hold another drive's task.
void DeleteFolderOnceEmpty(ITaskService& service) {
    const unique_com<ITaskFolder> folder = Folder(service, kTaskFolder);
    if (!folder) {
        return;
    }
    const std::optional<bool> empty = HoldsNothing(*folder.get());
    if (!(empty ? *empty : StoreFolderHoldsNothing())) {
        return;
    }
    const unique_com<ITaskFolder> root = Folder(service, L"\\");
    const unique_bstr name = Bstr(kTaskFolderName);
    if (root && name) {
        root.get()->DeleteFolder(name.get(), 0);
    }
}

TaskRemoval DeleteTaskThrough(ITaskService& service, const std::wstring& name) {
    const unique_bstr folderPath = Bstr(kTaskFolder);
    const unique_bstr taskName = Bstr(name);
    if (!folderPath || !taskName) {
        return TaskRemoval::Failed;
    }
    unique_com<ITaskFolder> folder;
    if (const HRESULT result = service.GetFolder(folderPath.get(), folder.put()); FAILED(result)) {
        return IsNotFound(result) ? TaskRemoval::Absent : TaskRemoval::Failed;
    }
    ImpersonateThrough(folder.get());
    const HRESULT result = folder.get()->DeleteTask(taskName.get(), 0);
    const TaskRemoval removal = SUCCEEDED(result)    ? TaskRemoval::Removed
                                : IsNotFound(result) ? TaskRemoval::Absent
                                                     : TaskRemoval::Failed;
    if (removal != TaskRemoval::Failed) {
        DeleteFolderOnceEmpty(service);
    }
    return removal;
}

}  // namespace

bool OnlyAdministratorsMayChangeDescriptor(PSECURITY_DESCRIPTOR descriptor) {
    PSID owner = nullptr;
    BOOL ownerDefaulted = FALSE;
    if (!descriptor || !GetSecurityDescriptorOwner(descriptor, &owner, &ownerDefaulted) || !owner ||
        !IsAdministratorsOrSystem(owner)) {
        return false;
    }
    BOOL present = FALSE;
    PACL dacl = nullptr;
    BOOL daclDefaulted = FALSE;
    // No DACL, or a null one, lets everyone do anything.
    if (!GetSecurityDescriptorDacl(descriptor, &present, &dacl, &daclDefaulted) || !present ||
        !dacl) {
        return false;
    }
    for (DWORD index = 0; index < dacl->AceCount; ++index) {
        void* entry = nullptr;
        if (!GetAce(dacl, index, &entry) ||
            AllowsOthersToChange(*static_cast<const ACE_HEADER*>(entry))) {
            return false;
        }
    }
    return true;
}

bool OnlyAdministratorsMayChange(const std::wstring& sddl) {
    unique_local_descriptor descriptor;
    return ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                                descriptor.put(), nullptr) &&
           OnlyAdministratorsMayChangeDescriptor(descriptor.get());
}

bool RegisteredToStart(HRESULT result) {
    return SUCCEEDED(result) && result != kSomeTriggersFailed && result != kBatchLogonProblem;
}

TaskRemoval TaskInStore(const std::wstring& storeFolder, const std::wstring& name) {
    if (storeFolder.empty() || name.empty()) {
        return TaskRemoval::Failed;
    }
    const std::wstring path = storeFolder + L"\\" + std::wstring(kTaskFolderName) + L"\\" + name;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? TaskRemoval::Absent
                                                                              : TaskRemoval::Failed;
    }
    // A folder of that name is a task folder: no task has its name.
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? TaskRemoval::Absent : TaskRemoval::Failed;
}

bool TaskAccessListHolds(HRESULT set, HRESULT read, const wchar_t* sddl) {
    // A Task Scheduler that keeps no access list for its tasks (Wine's) has
    // none that could let anyone else in, nor one to set.
    if (read == E_NOTIMPL) {
        return set == E_NOTIMPL || SUCCEEDED(set);
    }
    return SUCCEEDED(read) && sddl && OnlyAdministratorsMayChange(sddl);
}

bool RegisterTaskIn(ITaskFolder& folder, const std::wstring& name, const std::wstring& definition) {
    const unique_bstr taskName = Bstr(name);
    const unique_bstr xml = Bstr(definition);
    const unique_bstr security = Bstr(kProgramTaskSecurity);
    if (!taskName || !xml || !security) {
        return false;
    }
    // The group principal of the definition: no user and no password.
    VARIANT none{};
    VARIANT sddl{};
    V_VT(&sddl) = VT_BSTR;
    V_BSTR(&sddl) = security.get();  // still owned by security
    unique_com<IRegisteredTask> registered;
    const HRESULT result =
        folder.RegisterTask(taskName.get(), xml.get(), TASK_CREATE_OR_UPDATE, none, none,
                            TASK_LOGON_GROUP, sddl, registered.put());
    if (!RegisteredToStart(result) || !registered) {
        return false;
    }
    // Given again once registered: a task replaced in place may keep the list
    // it had, whoever made it. Read back after the change, which must hold.
    const HRESULT set = registered.get()->SetSecurityDescriptor(security.get(), 0);
    unique_bstr current;
    const HRESULT read = registered.get()->GetSecurityDescriptor(kOwnerAndDacl, current.put());
    return TaskAccessListHolds(set, read, current.get());
}

bool RegisterProgramTask(const std::wstring& name, const std::wstring& definition) {
    const OleScope com;
    // Only the elevated run registers tasks.
    ImpersonateInElevatedRun();
    const unique_com<ITaskService> service = ConnectedService();
    if (!service) {
        return false;
    }
    if (const unique_com<ITaskFolder> folder = SafeProgramFolder(*service.get());
        folder && RegisterTaskIn(*folder.get(), name, definition)) {
        return true;
    }
    // Neither a task that will not start, nor one whose access list lets
    // others change it, nor one of an older definition stays.
    DeleteTaskThrough(*service.get(), name);
    return false;
}

TaskRemoval DeleteProgramTask(const std::wstring& name) {
    // Also called from the window process: no process-wide COM security here.
    const OleScope com;
    const unique_com<ITaskService> service = ConnectedService();
    if (!service) {
        return TaskInStore(TaskStoreFolder(), name);
    }
    return DeleteTaskThrough(*service.get(), name);
}

bool ProgramTaskExists(const std::wstring& name) {
    const OleScope com;
    const unique_com<ITaskService> service = ConnectedService();
    if (!service) {
        return false;
    }
    const unique_com<ITaskFolder> folder = Folder(*service.get(), kTaskFolder);
    const unique_bstr taskName = Bstr(name);
    unique_com<IRegisteredTask> task;
    return folder && taskName && SUCCEEDED(folder.get()->GetTask(taskName.get(), task.put()));
}

bool ProgramFolderExists() {
    const OleScope com;
    const unique_com<ITaskService> service = ConnectedService();
    return service && Folder(*service.get(), kTaskFolder);
}

}  // namespace korvane
