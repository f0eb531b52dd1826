// A Task Scheduler of the test's own, registered as the class the program
// creates for this process while it lives: its folder \Korvane keeps the
// names of the tasks registered and not deleted, and each registration
// answers with the result the test gives, as the real one does (a task is
// registered on any success, some of which say it will not start). Nothing
// reaches the machine's Task Scheduler meanwhile.
#pragma once

#include <windows.h>
#include <taskschd.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <type_traits>

#include "platform/ole_scope.h"
#include "task_double.h"

namespace korvane::testing {

// CLSID_TaskScheduler.
inline constexpr CLSID kTaskSchedulerClassId = {
    0x0f87369f, 0xa4e5, 0x4cfc, {0xbd, 0x3e, 0x73, 0xe6, 0x15, 0x45, 0x72, 0xdd}};

class FakeTaskScheduler {
  public:
    explicit FakeTaskScheduler(HRESULT registration) : registration_(registration) {
        registered_ = SUCCEEDED(CoRegisterClassObject(
            kTaskSchedulerClassId, &factory_, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_));
        EXPECT_TRUE(registered_) << "the stand-in Task Scheduler could not be registered";
    }
    ~FakeTaskScheduler() {
        if (registered_) {
            CoRevokeClassObject(cookie_);
        }
    }
    FakeTaskScheduler(const FakeTaskScheduler&) = delete;
    FakeTaskScheduler& operator=(const FakeTaskScheduler&) = delete;

    // Whether the program's creation of the Task Scheduler gets this one, as
    // it must before anything is asked of it: else the machine's would be.
    bool Serves() {
        IUnknown* created = nullptr;
        if (!registered_ ||
            FAILED(CoCreateInstance(kTaskSchedulerClassId, nullptr, CLSCTX_INPROC_SERVER,
                                    __uuidof(ITaskService), reinterpret_cast<void**>(&created)))) {
            return false;
        }
        const bool own = created == static_cast<ITaskService*>(&service_);
        created->Release();
        return own;
    }
    // A task an earlier registration left.
    void Add(const std::wstring& name) { tasks_.insert(name); }
    bool Holds(const std::wstring& name) const { return tasks_.count(name) != 0; }
    int Registrations() const { return registrations_; }

  private:
    // Every object lives as long as the scheduler: counting references only
    // tells COM what it asks.
    template <typename Interface>
    class Object : public Interface {
      public:
        explicit Object(FakeTaskScheduler& owner) : owner_(owner) {}
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
            if (id == IID_IUnknown || id == __uuidof(Interface) || IsDispatch(id)) {
                *object = static_cast<Interface*>(this);
                AddRef();
                return S_OK;
            }
            *object = nullptr;
            return E_NOINTERFACE;
        }
        ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
        ULONG STDMETHODCALLTYPE Release() override { return --references_; }

      protected:
        static bool IsDispatch(REFIID id) {
            return id == IID_IDispatch && std::is_base_of_v<IDispatch, Interface>;
        }
        FakeTaskScheduler& owner_;

      private:
        ULONG references_ = 1;
    };

    template <typename Interface>
    class Dispatch : public Object<Interface> {
      public:
        using Object<Interface>::Object;
        HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override {
            return E_NOTIMPL;
        }
        HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
            return E_NOTIMPL;
        }
        HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*,
                                         EXCEPINFO*, UINT*) override {
            return E_NOTIMPL;
        }
    };

    class Folder : public Dispatch<ITaskFolder> {
      public:
        using Dispatch::Dispatch;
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
        HRESULT STDMETHODCALLTYPE GetTask(BSTR name, IRegisteredTask** task) override {
            *task = nullptr;
            return owner_.Holds(name) ? E_NOTIMPL : HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        }
        // Counting is left to the store on disk, as with Wine's.
        HRESULT STDMETHODCALLTYPE GetTasks(LONG, IRegisteredTaskCollection**) override {
            return E_NOTIMPL;
        }
        HRESULT STDMETHODCALLTYPE DeleteTask(BSTR name, LONG) override {
            return owner_.tasks_.erase(name) ? S_OK : HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        }
        HRESULT STDMETHODCALLTYPE RegisterTask(BSTR name, BSTR, LONG, VARIANT, VARIANT,
                                               TASK_LOGON_TYPE, VARIANT,
                                               IRegisteredTask** task) override {
            *task = nullptr;
            ++owner_.registrations_;
            if (SUCCEEDED(owner_.registration_)) {
                owner_.tasks_.insert(name);
                *task = &owner_.registeredTask_;
                owner_.registeredTask_.AddRef();
            }
            return owner_.registration_;
        }
        HRESULT STDMETHODCALLTYPE RegisterTaskDefinition(BSTR, ITaskDefinition*, LONG, VARIANT,
                                                         VARIANT, TASK_LOGON_TYPE, VARIANT,
                                                         IRegisteredTask**) override {
            return E_NOTIMPL;
        }
        // Keeps no access list, as Wine's: nothing to narrow.
        HRESULT STDMETHODCALLTYPE GetSecurityDescriptor(LONG, BSTR*) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE SetSecurityDescriptor(BSTR, LONG) override { return E_NOTIMPL; }
    };

    class Service : public Dispatch<ITaskService> {
      public:
        using Dispatch::Dispatch;
        // The folder \Korvane is there; every other is not, the root included.
        HRESULT STDMETHODCALLTYPE GetFolder(BSTR path, ITaskFolder** folder) override {
            if (path && _wcsicmp(path, L"\\Korvane") == 0) {
                owner_.folder_.AddRef();
                *folder = &owner_.folder_;
                return S_OK;
            }
            *folder = nullptr;
            return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        }
        HRESULT STDMETHODCALLTYPE GetRunningTasks(LONG, IRunningTaskCollection**) override {
            return E_NOTIMPL;
        }
        HRESULT STDMETHODCALLTYPE NewTask(DWORD, ITaskDefinition**) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE Connect(VARIANT, VARIANT, VARIANT, VARIANT) override {
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE get_Connected(VARIANT_BOOL* connected) override {
            *connected = VARIANT_TRUE;
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE get_TargetServer(BSTR*) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE get_ConnectedUser(BSTR*) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE get_ConnectedDomain(BSTR*) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE get_HighestVersion(DWORD*) override { return E_NOTIMPL; }
    };

    class Factory : public Object<IClassFactory> {
      public:
        using Object::Object;
        HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID id,
                                                 void** object) override {
            *object = nullptr;
            return outer ? CLASS_E_NOAGGREGATION : owner_.service_.QueryInterface(id, object);
        }
        HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
    };

    const OleScope com_;
    HRESULT registration_;
    std::set<std::wstring> tasks_;
    int registrations_ = 0;
    // The task a registration hands back: like Wine's, it keeps no access list.
    TaskDouble registeredTask_ = [] {
        TaskDouble task;
        task.setAnswer = E_NOTIMPL;
        task.readAnswer = E_NOTIMPL;
        return task;
    }();
    Folder folder_{*this};
    Service service_{*this};
    Factory factory_{*this};
    DWORD cookie_ = 0;
    bool registered_ = false;
};

}  // namespace korvane::testing
