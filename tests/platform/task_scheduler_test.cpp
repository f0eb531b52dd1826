// The log-on task's own access list, set whatever the task had before and read
// back, against stand-ins for the Task Scheduler's folder and task (Wine's
// keeps no access list for a task: it answers E_NOTIMPL to reading and
// setting one); and the COM security of the calls that reach it: the
// deletion, which the window process makes too, sets its own calls' security
// alone, never the process's.
#include "platform/task_scheduler.h"

#include <windows.h>
#include <objbase.h>
#include <taskschd.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/commands.h"
#include "core/task_definition.h"
#include "platform/handles.h"
#include "platform/process.h"
#include "task_double.h"
#include "test_guards.h"

using namespace korvane;

using korvane::testing::OwnedLetter;
using korvane::testing::TaskDouble;

// The import slots the program's code calls COM's security functions
// through (delay-loaded, or not): a test points them at stand-ins.
extern "C" void* __imp_CoInitializeSecurity;
extern "C" void* __imp_CoSetProxyBlanket;

namespace {

// A task folder that registers into one TaskDouble: it answers as the test
// says, and records what the registration asked for.
class FolderDouble : public ITaskFolder {
  public:
    explicit FolderDouble(TaskDouble& task) : task_(task) {}

    HRESULT registerAnswer = S_OK;
    // Whether a registration keeps the list of the task it replaces, as an
    // update in place may, rather than taking the one it is given.
    bool keepsOldList = false;
    struct Registration {
        std::wstring name;
        LONG flags;
        TASK_LOGON_TYPE logon;
        std::optional<std::wstring> accessList;  // nothing: none given
    };
    std::vector<Registration> registrations;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (iid == __uuidof(IUnknown) || iid == __uuidof(IDispatch) ||
            iid == __uuidof(ITaskFolder)) {
            *object = static_cast<ITaskFolder*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_Name(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Path(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetFolder(BSTR, ITaskFolder**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetFolders(LONG, ITaskFolderCollection**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateFolder(BSTR, VARIANT, ITaskFolder**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE DeleteFolder(BSTR, LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTask(BSTR, IRegisteredTask**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTasks(LONG, IRegisteredTaskCollection**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE DeleteTask(BSTR, LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RegisterTask(BSTR path, BSTR, LONG flags, VARIANT, VARIANT,
                                           TASK_LOGON_TYPE logon, VARIANT sddl,
                                           IRegisteredTask** task) override {
        Registration made{path ? path : L"", flags, logon, std::nullopt};
        if (V_VT(&sddl) == VT_BSTR && V_BSTR(&sddl)) {
            made.accessList = V_BSTR(&sddl);
        }
        registrations.push_back(made);
        *task = nullptr;
        if (FAILED(registerAnswer)) {
            return registerAnswer;
        }
        if (made.accessList && !keepsOldList) {
            task_.accessList = *made.accessList;
        }
        *task = &task_;
        return registerAnswer;
    }
    HRESULT STDMETHODCALLTYPE RegisterTaskDefinition(BSTR, ITaskDefinition*, LONG, VARIANT, VARIANT,
                                                     TASK_LOGON_TYPE, VARIANT,
                                                     IRegisteredTask**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetSecurityDescriptor(LONG, BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetSecurityDescriptor(BSTR, LONG) override { return E_NOTIMPL; }

  private:
    TaskDouble& task_;
};

// The access list of a task left from before, made by someone else: anyone
// may do anything with it.
constexpr wchar_t kOpenToAnyone[] = L"O:WDD:(A;;FA;;;WD)";

// Whatever list a task of that name had, the registration gives it the
// program's own and sets it again once registered; it holds only when the
// list read back lets nobody but Administrators and SYSTEM change the task,
// or when the Task Scheduler keeps none at all (Wine's).
TEST(TaskAccessListTest, ATaskIsRegisteredWithItsOwnAccessListWhateverItHadBefore) {
    const std::wstring own(kProgramTaskSecurity);
    const struct {
        const char* why;
        HRESULT registerAnswer;
        bool keepsOldList;
        HRESULT setAnswer;
        HRESULT readAnswer;
        bool holds;
    } cases[] = {
        {"a new task, given the list", S_OK, false, S_OK, S_OK, true},
        {"replaced in place, the old list kept by the update, then set", S_OK, true, S_OK, S_OK,
         true},
        {"the old list kept, and setting refused", S_OK, true, E_ACCESSDENIED, S_OK, false},
        {"given the list, setting it again refused", S_OK, false, E_ACCESSDENIED, S_OK, true},
        {"a list that cannot be read back", S_OK, false, S_OK, E_ACCESSDENIED, false},
        {"no access list kept for tasks (Wine's)", S_OK, true, E_NOTIMPL, E_NOTIMPL, true},
        {"no list to read, and setting refused", S_OK, true, E_ACCESSDENIED, E_NOTIMPL, false},
        {"the registration refused", E_ACCESSDENIED, false, S_OK, S_OK, false},
        {"registered, but a trigger will not start it", 0x0004131B, false, S_OK, S_OK, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TaskDouble task;
        task.accessList = kOpenToAnyone;
        task.setAnswer = c.setAnswer;
        task.readAnswer = c.readAnswer;
        FolderDouble folder(task);
        folder.registerAnswer = c.registerAnswer;
        folder.keepsOldList = c.keepsOldList;

        EXPECT_EQ(RegisterTaskIn(folder, L"G", L"<Task/>"), c.holds);
        ASSERT_EQ(folder.registrations.size(), 1u);
        const auto& made = folder.registrations.front();
        EXPECT_EQ(made.name, L"G");
        EXPECT_EQ(made.flags, TASK_CREATE_OR_UPDATE);
        EXPECT_EQ(made.logon, TASK_LOGON_GROUP);
        EXPECT_EQ(made.accessList, std::optional(own)) << "registered without its own list";
        if (c.registerAnswer != S_OK) {
            EXPECT_TRUE(task.setTo.empty()) << "a task not registered to start was changed";
            continue;
        }
        EXPECT_EQ(task.setTo, std::vector<std::wstring>{own}) << "not set again once registered";
        EXPECT_EQ(task.readFor,
                  std::vector<LONG>{OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION})
            << "not read back, owner and list";
    }
}

// What the registration leaves holds only when the list read back lets
// nobody but Administrators and SYSTEM change the task; the program's own
// list does, and lets authenticated users no more than read.
TEST(TaskAccessListTest, OnlyAListThatLetsNobodyElseChangeTheTaskHolds) {
    const std::wstring own(kProgramTaskSecurity);
    EXPECT_TRUE(OnlyAdministratorsMayChange(own));
    EXPECT_NE(own.find(L"(A;;FR;;;AU)"), std::wstring::npos) << "authenticated users read it";
    EXPECT_TRUE(own.starts_with(L"O:BAG:SYD:P")) << "owned by Administrators, nothing inherited";
    EXPECT_TRUE(TaskAccessListHolds(S_OK, S_OK, own.c_str()));
    EXPECT_FALSE(TaskAccessListHolds(S_OK, S_OK, kOpenToAnyone));
    EXPECT_FALSE(TaskAccessListHolds(S_OK, S_OK, L"O:BAD:(A;;FA;;;BA)(A;;FW;;;BU)"));
    EXPECT_FALSE(TaskAccessListHolds(S_OK, S_OK, nullptr)) << "nothing read";
    EXPECT_FALSE(TaskAccessListHolds(S_OK, E_FAIL, own.c_str())) << "a failed read";
    EXPECT_TRUE(TaskAccessListHolds(E_NOTIMPL, E_NOTIMPL, nullptr)) << "no list kept (Wine)";
    EXPECT_FALSE(TaskAccessListHolds(E_ACCESSDENIED, E_NOTIMPL, nullptr));
}

// COM's security calls, as the program's code reaches them, pointed at
// stand-ins that count them while the scope lives.
class ComSecurityStandIns {
  public:
    ComSecurityStandIns()
        : initializeSecurity_(
              Swap(&__imp_CoInitializeSecurity, reinterpret_cast<void*>(&CountInitializeSecurity))),
          setProxyBlanket_(
              Swap(&__imp_CoSetProxyBlanket, reinterpret_cast<void*>(&CountSetProxyBlanket))) {
        processWide = 0;
        ownCallsImpersonating = 0;
    }
    ~ComSecurityStandIns() {
        Swap(&__imp_CoSetProxyBlanket, setProxyBlanket_);
        Swap(&__imp_CoInitializeSecurity, initializeSecurity_);
    }
    ComSecurityStandIns(const ComSecurityStandIns&) = delete;
    ComSecurityStandIns& operator=(const ComSecurityStandIns&) = delete;

    static inline int processWide = 0;            // CoInitializeSecurity
    static inline int ownCallsImpersonating = 0;  // CoSetProxyBlanket, impersonating

  private:
    static void* Swap(void** slot, void* with) {
        DWORD before = 0;
        if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &before)) {
            ADD_FAILURE() << "the import slot cannot be written: " << GetLastError();
            return *slot;
        }
        void* was = *slot;
        *slot = with;
        VirtualProtect(slot, sizeof *slot, before, &before);
        return was;
    }
    static HRESULT WINAPI CountInitializeSecurity(PSECURITY_DESCRIPTOR, LONG,
                                                  SOLE_AUTHENTICATION_SERVICE*, void*, DWORD, DWORD,
                                                  void*, DWORD, void*) {
        ++processWide;
        return S_OK;
    }
    static HRESULT WINAPI CountSetProxyBlanket(IUnknown* proxy, DWORD, DWORD, OLECHAR*, DWORD,
                                               DWORD impersonation, RPC_AUTH_IDENTITY_HANDLE,
                                               DWORD) {
        if (proxy && impersonation == RPC_C_IMP_LEVEL_IMPERSONATE) {
            ++ownCallsImpersonating;
        }
        return S_OK;
    }

    void* initializeSecurity_;
    void* setProxyBlanket_;
};

// Deleting a task, which the window process does too, sets the security of
// its own calls into the Task Scheduler and never the process's, which would
// turn off the access check on every call into the window process (the
// accessibility tools' among them); the registration, which only the
// elevated run makes, keeps what the Task Scheduler's examples set there.
TEST(TaskSchedulerComTest, DeletingATaskSetsTheSecurityOfItsOwnCallsAlone) {
    const OwnedLetter owned;
    if (owned.empty()) {
        GTEST_SKIP() << owned.WhyNone();
    }
    const auto definition =
        LogonTaskDefinition(SystemProgramPath(L"subst"), MapCommand(*owned, L"C:\\Data"));
    ASSERT_TRUE(definition);
    {
        const ComSecurityStandIns standIns;
        EXPECT_EQ(DeleteProgramTask(*owned), TaskRemoval::Absent);
        EXPECT_EQ(ComSecurityStandIns::processWide, 0) << "the deletion set the process's security";
        EXPECT_GT(ComSecurityStandIns::ownCallsImpersonating, 0)
            << "the deletion's own calls do not impersonate";

        ASSERT_TRUE(RegisterProgramTask(*owned, *definition));
        EXPECT_EQ(ComSecurityStandIns::processWide, 1) << "the elevated run's registration";
        const int before = ComSecurityStandIns::processWide;
        EXPECT_EQ(DeleteProgramTask(*owned), TaskRemoval::Removed);
        EXPECT_EQ(ComSecurityStandIns::processWide, before);
    }
    EXPECT_FALSE(ProgramTaskExists(*owned));
}

}  // namespace
