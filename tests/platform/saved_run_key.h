// What the tests may change of the machine's start-up entries, saved before a
// test and put back after it, on every path, failure included: a user who
// runs the tests keeps every entry and every mark of Windows' Startup apps.
// Also the Run key's access list, which a test that locks the key (see
// run_key_lock.h) records before it changes it: a lock left by a test that
// was killed is lifted before the next test of any program that includes
// this header.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "core/drive_names.h"
#include "core/startup_store.h"
#include "platform/handles.h"

namespace korvane::testing {

// Whether the tests run in an environment made for them alone (the build
// tree's throwaway Wine prefix, whose emulator sets KORVANE_THROWAWAY_PREFIX).
// Tests that need the start-up key to themselves skip anywhere else.
inline bool InThrowawayEnvironment() {
    const char* flag = std::getenv("KORVANE_THROWAWAY_PREFIX");
    return flag && *flag == '1';
}

// Skips the test, saying why, outside a throwaway environment.
#define KORVANE_REQUIRE_THROWAWAY_ENVIRONMENT()                                                \
    do {                                                                                       \
        if (!::korvane::testing::InThrowawayEnvironment()) {                                   \
            GTEST_SKIP() << "changes every start-up entry named by a drive: run only in the "  \
                            "build tree's throwaway Wine prefix (KORVANE_THROWAWAY_PREFIX=1)"; \
        }                                                                                      \
    } while (false)

// The record a lock of the Run key keeps while it holds: which process took
// it (its id and start, as an id alone may be reused) and the access list it
// replaced. A record whose process has ended belongs to a killed test.
class RunKeyLockRecord {
  public:
    static void Write(const std::vector<BYTE>& accessList) {
        unique_hkey key;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                            key.put(), nullptr) != ERROR_SUCCESS) {
            ADD_FAILURE() << "the lock's record could not be written";
            return;
        }
        const Holder self = Self();
        RegSetValueExW(key.get(), kAccessList, 0, REG_BINARY, accessList.data(),
                       static_cast<DWORD>(accessList.size()));
        RegSetValueExW(key.get(), kProcess, 0, REG_QWORD, reinterpret_cast<const BYTE*>(&self.id),
                       sizeof self.id);
        RegSetValueExW(key.get(), kStarted, 0, REG_QWORD,
                       reinterpret_cast<const BYTE*>(&self.started), sizeof self.started);
    }
    static void Erase() {
        RegDeleteKeyW(HKEY_CURRENT_USER, kKey);
        RegDeleteKeyW(HKEY_CURRENT_USER, kParent);  // only when nothing else is in it
    }

    // Puts back the access list a lock replaced when the process that took
    // it has ended without lifting it.
    static void LiftStaleLock() {
        unique_hkey key;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, key.put()) != ERROR_SUCCESS) {
            return;
        }
        Holder holder;
        DWORD size = sizeof holder.id;
        const bool hasHolder =
            RegQueryValueExW(key.get(), kProcess, nullptr, nullptr,
                             reinterpret_cast<BYTE*>(&holder.id), &size) == ERROR_SUCCESS;
        size = sizeof holder.started;
        if (hasHolder &&
            RegQueryValueExW(key.get(), kStarted, nullptr, nullptr,
                             reinterpret_cast<BYTE*>(&holder.started), &size) == ERROR_SUCCESS &&
            Running(holder)) {
            return;  // a lock that a running test holds
        }
        size = 0;
        RegQueryValueExW(key.get(), kAccessList, nullptr, nullptr, nullptr, &size);
        std::vector<BYTE> accessList(size);
        if (size == 0 || RegQueryValueExW(key.get(), kAccessList, nullptr, nullptr,
                                          accessList.data(), &size) != ERROR_SUCCESS) {
            ADD_FAILURE() << "a lock's record without the access list it replaced";
            return;
        }
        key.reset();
        unique_hkey run;
        ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, std::wstring(RunKeyPath).c_str(), 0,
                                READ_CONTROL | WRITE_DAC, run.put()),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetKeySecurity(run.get(), DACL_SECURITY_INFORMATION, accessList.data()),
                  ERROR_SUCCESS);
        Erase();
    }

  private:
    struct Holder {
        ULONGLONG id = 0;
        ULONGLONG started = 0;
    };
    static ULONGLONG StartOf(HANDLE process) {
        FILETIME created{}, exited{}, kernel{}, user{};
        if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) {
            return 0;
        }
        return (ULONGLONG{created.dwHighDateTime} << 32) | created.dwLowDateTime;
    }
    static Holder Self() { return {GetCurrentProcessId(), StartOf(GetCurrentProcess())}; }
    static bool Running(const Holder& holder) {
        const unique_kernel_handle process(
            OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(holder.id)));
        DWORD code = 0;
        return process && StartOf(process.get()) == holder.started &&
               GetExitCodeProcess(process.get(), &code) && code == STILL_ACTIVE;
    }

    static constexpr wchar_t kParent[] = L"Software\\Korvane Tests";
    static constexpr wchar_t kKey[] = L"Software\\Korvane Tests\\Run key lock";
    static constexpr wchar_t kAccessList[] = L"Access list";
    static constexpr wchar_t kProcess[] = L"Process";
    static constexpr wchar_t kStarted[] = L"Started";
};

// Before every test of the program: each test runs in a process of its own,
// so a lock whose test was killed is gone before the next test starts.
class StaleRunKeyLockLifter : public ::testing::Environment {
  public:
    void SetUp() override { RunKeyLockRecord::LiftStaleLock(); }
};
inline ::testing::Environment* const kStaleRunKeyLockLifter =
    ::testing::AddGlobalTestEnvironment(new StaleRunKeyLockLifter);

// The values of the Run key and of the marks' key that a test may touch: every
// name of one Latin letter, in either case, and the foreign names it gives.
// Saved when it is made, cleared so the test starts from an empty key, and
// when it goes every such value the test left is deleted and the saved ones
// are written back byte for byte, under their own names. Made before any
// RunKeyLock of the same test, so that it goes after the lock is lifted.
class SavedRunKey {
  public:
    explicit SavedRunKey(std::vector<std::wstring> foreignNames = {})
        : foreignNames_(std::move(foreignNames)) {
        RunKeyLockRecord::LiftStaleLock();
        for (const std::wstring_view path : {RunKeyPath, StartupApprovedKeyPath}) {
            Key& key = keys_.emplace_back(Key{std::wstring(path), {}});
            const unique_hkey handle = Open(key.path);
            if (!handle) {
                continue;
            }
            for (const std::wstring& name : TouchableNames(handle.get())) {
                Value value{name, REG_NONE, {}};
                DWORD size = 0;
                if (RegQueryValueExW(handle.get(), name.c_str(), nullptr, &value.type, nullptr,
                                     &size) != ERROR_SUCCESS) {
                    continue;
                }
                value.bytes.resize(size);
                if (RegQueryValueExW(handle.get(), name.c_str(), nullptr, &value.type,
                                     value.bytes.data(), &size) == ERROR_SUCCESS) {
                    value.bytes.resize(size);
                    key.saved.push_back(std::move(value));
                }
            }
        }
        Clear();
    }
    ~SavedRunKey() {
        Clear();
        for (const Key& key : keys_) {
            if (key.saved.empty()) {
                continue;
            }
            // The marks' key may have gone with the test's last mark.
            unique_hkey handle;
            EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.path.c_str(), 0, nullptr, 0,
                                      KEY_SET_VALUE, nullptr, handle.put(), nullptr),
                      ERROR_SUCCESS);
            for (const Value& value : key.saved) {
                const LONG rc =
                    RegSetValueExW(handle.get(), value.name.c_str(), 0, value.type,
                                   value.bytes.data(), static_cast<DWORD>(value.bytes.size()));
                EXPECT_EQ(rc, ERROR_SUCCESS) << "a saved start-up value could not be restored";
            }
        }
    }
    SavedRunKey(const SavedRunKey&) = delete;
    SavedRunKey& operator=(const SavedRunKey&) = delete;

  private:
    struct Value {
        std::wstring name;
        DWORD type;
        std::vector<BYTE> bytes;
    };
    struct Key {
        std::wstring path;
        std::vector<Value> saved;
    };

    // Opened, never made: a machine without the marks' key keeps it so.
    static unique_hkey Open(const std::wstring& path) {
        unique_hkey key;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                          key.put()) != ERROR_SUCCESS) {
            key.release();
        }
        return key;
    }

    bool Touchable(const std::wstring& name) const {
        if (MaskOfDriveLetters({name}) != 0) {
            return true;
        }
        const std::wstring upper = UpperAscii(name);
        for (const std::wstring& foreign : foreignNames_) {
            if (UpperAscii(foreign) == upper) {
                return true;
            }
        }
        return false;
    }

    std::vector<std::wstring> TouchableNames(HKEY key) const {
        std::vector<std::wstring> names;
        wchar_t name[16384];
        for (DWORD index = 0;; ++index) {
            DWORD length = 16384;
            if (RegEnumValueW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
                ERROR_SUCCESS) {
                break;
            }
            if (Touchable(std::wstring(name, length))) {
                names.emplace_back(name, length);
            }
        }
        return names;
    }

    // Every value the test may have written goes, whatever its name's case.
    void Clear() const {
        for (const Key& key : keys_) {
            const unique_hkey handle = Open(key.path);
            if (!handle) {
                continue;
            }
            for (const std::wstring& name : TouchableNames(handle.get())) {
                EXPECT_EQ(RegDeleteValueW(handle.get(), name.c_str()), ERROR_SUCCESS)
                    << "a start-up value could not be cleared";
            }
        }
    }

    std::vector<std::wstring> foreignNames_;
    std::vector<Key> keys_;
};

}  // namespace korvane::testing
