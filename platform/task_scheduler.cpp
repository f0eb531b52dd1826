#include "platform/task_scheduler.h"

#include <windows.h>
#include <oleauto.h>
#include <taskschd.h>

#include "core/task_definition.h"
#include "platform/handles.h"
#include "platform/ole_scope.h"

namespace korvane {
namespace {

// CLSID_TaskScheduler, written out: MinGW's import library would hand out the
// bytes of an import thunk for it.
constexpr CLSID kTaskSchedulerClass = {
    0x0f87369f, 0xa4e5, 0x4cfc, {0xbd, 0x3e, 0x73, 0xe6, 0x15, 0x45, 0x72, 0xdd}};

// What ERROR_FILE_NOT_FOUND and ERROR_PATH_NOT_FOUND become as COM results:
// no such task, no such folder.
bool IsNotFound(HRESULT result) {
    return result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) ||
           result == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
}

unique_bstr Bstr(std::wstring_view text) {
    return unique_bstr(SysAllocStringLen(text.data(), static_cast<UINT>(text.size())));
}

// The Task Scheduler of this machine, connected as the calling user; null
// when it cannot be reached (the service stopped or disabled).
unique_com<ITaskService> ConnectedService() {
    unique_com<ITaskService> service;
    if (FAILED(CoCreateInstance(kTaskSchedulerClass, nullptr, CLSCTX_INPROC_SERVER,
                                __uuidof(ITaskService), reinterpret_cast<void**>(service.put())))) {
        return {};
    }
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
    return folder;
}

// The program's folder, made below the root when it is missing.
unique_com<ITaskFolder> ProgramFolder(ITaskService& service) {
    if (auto folder = Folder(service, kTaskFolder)) {
        return folder;
    }
    const unique_com<ITaskFolder> root = Folder(service, L"\\");
    const unique_bstr name = Bstr(kTaskFolderName);
    if (!root || !name) {
        return {};
    }
    unique_com<ITaskFolder> made;
    VARIANT inherited{};  // the root folder's access list
    const HRESULT result = root.get()->CreateFolder(name.get(), inherited, made.put());
    // Made meanwhile by another run: it is there all the same.
    if (result == HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS)) {
        return Folder(service, kTaskFolder);
    }
    return SUCCEEDED(result) ? std::move(made) : unique_com<ITaskFolder>();
}

}  // namespace

bool RegisterProgramTask(const std::wstring& name, const std::wstring& definition) {
    const OleScope com;
    // Calls into the Task Scheduler service impersonate the caller, as the
    // documentation's own examples set up.
    CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_PKT_PRIVACY,
                         RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, 0, nullptr);
    const unique_com<ITaskService> service = ConnectedService();
    if (!service) {
        return false;
    }
    const unique_com<ITaskFolder> folder = ProgramFolder(*service.get());
    const unique_bstr taskName = Bstr(name);
    const unique_bstr xml = Bstr(definition);
    if (!folder || !taskName || !xml) {
        return false;
    }
    // The group principal of the definition: no user and no password.
    VARIANT none{};
    unique_com<IRegisteredTask> registered;
    return SUCCEEDED(folder.get()->RegisterTask(taskName.get(), xml.get(), TASK_CREATE_OR_UPDATE,
                                                none, none, TASK_LOGON_GROUP, none,
                                                registered.put()));
}

TaskRemoval DeleteProgramTask(const std::wstring& name) {
    const OleScope com;
    CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_PKT_PRIVACY,
                         RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, 0, nullptr);
    const unique_com<ITaskService> service = ConnectedService();
    if (!service) {
        return TaskRemoval::Failed;
    }
    unique_com<ITaskFolder> folder;
    const unique_bstr folderPath = Bstr(kTaskFolder);
    if (!folderPath) {
        return TaskRemoval::Failed;
    }
    if (const HRESULT result = service.get()->GetFolder(folderPath.get(), folder.put());
        FAILED(result)) {
        return IsNotFound(result) ? TaskRemoval::Absent : TaskRemoval::Failed;
    }
    const unique_bstr taskName = Bstr(name);
    if (!taskName) {
        return TaskRemoval::Failed;
    }
    const HRESULT result = folder.get()->DeleteTask(taskName.get(), 0);
    if (SUCCEEDED(result)) {
        return TaskRemoval::Removed;
    }
    return IsNotFound(result) ? TaskRemoval::Absent : TaskRemoval::Failed;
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

}  // namespace korvane
