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

#include <algorithm>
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

// A test process as a record names it: its id and start, as an id alone may
// be reused. A record whose process has ended belongs to a killed test.
class RecordHolder {
  public:
    static RecordHolder Self() { return {GetCurrentProcessId(), StartOf(GetCurrentProcess())}; }

    void Write(HKEY key) const {
        RegSetValueExW(key, kProcess, 0, REG_QWORD, reinterpret_cast<const BYTE*>(&id_),
                       sizeof id_);
        RegSetValueExW(key, kStarted, 0, REG_QWORD, reinterpret_cast<const BYTE*>(&started_),
                       sizeof started_);
    }
    // The holder a record names; none when it names none.
    static std::optional<RecordHolder> Read(HKEY key) {
        RecordHolder holder;
        DWORD size = sizeof holder.id_;
        if (RegQueryValueExW(key, kProcess, nullptr, nullptr, reinterpret_cast<BYTE*>(&holder.id_),
                             &size) != ERROR_SUCCESS) {
            return std::nullopt;
        }
        size = sizeof holder.started_;
        if (RegQueryValueExW(key, kStarted, nullptr, nullptr,
                             reinterpret_cast<BYTE*>(&holder.started_), &size) != ERROR_SUCCESS) {
            return std::nullopt;
        }
        return holder;
    }
    bool Running() const {
        const unique_kernel_handle process(
            OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(id_)));
        DWORD code = 0;
        return process && StartOf(process.get()) == started_ &&
               GetExitCodeProcess(process.get(), &code) && code == STILL_ACTIVE;
    }
    std::wstring Name() const { return std::to_wstring(id_) + L"." + std::to_wstring(started_); }

  private:
    RecordHolder() = default;
    RecordHolder(ULONGLONG id, ULONGLONG started) : id_(id), started_(started) {}
    static ULONGLONG StartOf(HANDLE process) {
        FILETIME created{}, exited{}, kernel{}, user{};
        if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) {
            return 0;
        }
        return (ULONGLONG{created.dwHighDateTime} << 32) | created.dwLowDateTime;
    }

    static constexpr wchar_t kProcess[] = L"Process";
    static constexpr wchar_t kStarted[] = L"Started";
    ULONGLONG id_ = 0;
    ULONGLONG started_ = 0;
};

// Where the tests keep their records, under HKCU.
inline constexpr wchar_t kTestRecordsKey[] = L"Software\\Korvane Tests";

// The record a lock of the Run key keeps while it holds: which process took
// it and the access list it replaced.
class RunKeyLockRecord {
  public:
    static void Write(const std::vector<BYTE>& accessList) {
        unique_hkey key;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                            key.put(), nullptr) != ERROR_SUCCESS) {
            ADD_FAILURE() << "the lock's record could not be written";
            return;
        }
        RegSetValueExW(key.get(), kAccessList, 0, REG_BINARY, accessList.data(),
                       static_cast<DWORD>(accessList.size()));
        RecordHolder::Self().Write(key.get());
    }
    static void Erase() {
        RegDeleteKeyW(HKEY_CURRENT_USER, kKey);
        RegDeleteKeyW(HKEY_CURRENT_USER, kTestRecordsKey);  // only when nothing else is in it
    }

    // Puts back the access list a lock replaced when the process that took
    // it has ended without lifting it.
    static void LiftStaleLock() {
        unique_hkey key;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, key.put()) != ERROR_SUCCESS) {
            return;
        }
        if (const auto holder = RecordHolder::Read(key.get()); holder && holder->Running()) {
            return;  // a lock that a running test holds
        }
        DWORD size = 0;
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
    static constexpr wchar_t kKey[] = L"Software\\Korvane Tests\\Run key lock";
    static constexpr wchar_t kAccessList[] = L"Access list";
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
// What it saved is also kept in a record under HKCU while it lives: a test
// killed in between cannot put the values back itself, so the next guard
// made, in any test program, does it first.
class SavedRunKey {
  public:
    explicit SavedRunKey(std::vector<std::wstring> foreignNames = {})
        : foreignNames_(std::move(foreignNames)) {
        RunKeyLockRecord::LiftStaleLock();
        RestoreWhatKilledTestsCleared();
        for (const std::wstring_view path : {RunKeyPath, StartupApprovedKeyPath}) {
            Key& key = keys_.emplace_back(Key{std::wstring(path), {}});
            if (const unique_hkey handle = Open(key.path)) {
                key.saved = Touchable(handle.get(), foreignNames_);
            }
        }
        record_ = WriteRecord();
        Clear(keys_, foreignNames_);
    }
    ~SavedRunKey() {
        Clear(keys_, foreignNames_);
        if (Restore(keys_)) {
            RegDeleteTreeW(HKEY_CURRENT_USER, record_.c_str());
            RegDeleteKeyW(HKEY_CURRENT_USER, kRecords);  // only when no other guard lives
            RegDeleteKeyW(HKEY_CURRENT_USER, kTestRecordsKey);
        } else {
            ADD_FAILURE() << "saved start-up values could not be restored; the next test "
                             "tries again from the record "
                          << std::string(record_.begin(), record_.end());
        }
    }
    SavedRunKey(const SavedRunKey&) = delete;
    SavedRunKey& operator=(const SavedRunKey&) = delete;

    // Puts back what guards of killed tests saved: whatever such a test left
    // under the names it could touch goes, the saved values come back.
    static void RestoreWhatKilledTestsCleared() {
        unique_hkey records;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kRecords, 0, KEY_READ, records.put()) !=
            ERROR_SUCCESS) {
            return;
        }
        for (const std::wstring& name : SubkeyNames(records.get())) {
            const std::wstring path = std::wstring(kRecords) + L"\\" + name;
            std::vector<std::wstring> foreignNames;
            std::vector<Key> keys;
            {
                unique_hkey record;
                if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, record.put()) !=
                    ERROR_SUCCESS) {
                    continue;
                }
                const auto holder = RecordHolder::Read(record.get());
                if (!holder || holder->Running()) {
                    continue;  // a guard that a running test holds, or is making
                }
                if (!Complete(record.get())) {
                    // Killed while writing it, before it cleared anything.
                    record.reset();
                    RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str());
                    continue;
                }
                foreignNames = ForeignNamesOf(record.get());
                for (const std::wstring& index : SubkeyNames(record.get())) {
                    unique_hkey saved;
                    if (RegOpenKeyExW(record.get(), index.c_str(), 0, KEY_READ, saved.put()) ==
                        ERROR_SUCCESS) {
                        keys.push_back(Key{StringOf(saved.get(), L""),
                                           Values(saved.get(), [](auto&) { return true; })});
                    }
                }
            }
            Clear(keys, foreignNames);
            EXPECT_TRUE(Restore(keys)) << "a killed test's saved start-up values";
            RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str());
        }
    }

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

    static constexpr wchar_t kRecords[] = L"Software\\Korvane Tests\\Saved start-up values";
    static constexpr wchar_t kForeignNames[] = L"Foreign names";
    static constexpr wchar_t kComplete[] = L"Complete";

    static bool Complete(HKEY record) {
        DWORD complete = 0;
        DWORD size = sizeof complete;
        return RegGetValueW(record, nullptr, kComplete, RRF_RT_REG_DWORD, nullptr, &complete,
                            &size) == ERROR_SUCCESS &&
               complete == 1;
    }

    // Opened, never made: a machine without the marks' key keeps it so.
    static unique_hkey Open(const std::wstring& path) {
        unique_hkey key;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                          key.put()) != ERROR_SUCCESS) {
            key.release();
        }
        return key;
    }

    static bool IsTouchable(const std::wstring& name, const std::vector<std::wstring>& foreign) {
        if (MaskOfDriveLetters({name}) != 0) {
            return true;
        }
        const std::wstring upper = UpperAscii(name);
        return std::any_of(foreign.begin(), foreign.end(),
                           [&](const std::wstring& f) { return UpperAscii(f) == upper; });
    }

    // Every value of a key that `wanted` picks, with its type and bytes.
    template <typename Wanted>
    static std::vector<Value> Values(HKEY key, Wanted wanted) {
        std::vector<Value> values;
        std::vector<wchar_t> name(16384);
        for (DWORD index = 0;; ++index) {
            DWORD length = static_cast<DWORD>(name.size());
            DWORD type = REG_NONE;
            DWORD size = 0;
            if (RegEnumValueW(key, index, name.data(), &length, nullptr, &type, nullptr, &size) !=
                ERROR_SUCCESS) {
                break;
            }
            Value value{std::wstring(name.data(), length), type, std::vector<BYTE>(size)};
            if (value.name.empty() || !wanted(value.name)) {
                continue;  // a record's own default value names its key
            }
            if (RegQueryValueExW(key, value.name.c_str(), nullptr, &value.type, value.bytes.data(),
                                 &size) == ERROR_SUCCESS) {
                value.bytes.resize(size);
                values.push_back(std::move(value));
            }
        }
        return values;
    }
    static std::vector<Value> Touchable(HKEY key, const std::vector<std::wstring>& foreign) {
        return Values(key, [&](const std::wstring& name) { return IsTouchable(name, foreign); });
    }

    static std::vector<std::wstring> SubkeyNames(HKEY key) {
        std::vector<std::wstring> names;
        wchar_t name[256];
        for (DWORD index = 0;; ++index) {
            DWORD length = 256;
            if (RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
                ERROR_SUCCESS) {
                break;
            }
            names.emplace_back(name, length);
        }
        return names;
    }

    static std::wstring StringOf(HKEY key, const wchar_t* name) {
        wchar_t text[1024] = {};
        DWORD size = sizeof text - sizeof(wchar_t);
        if (RegGetValueW(key, nullptr, name, RRF_RT_REG_SZ, nullptr, text, &size) !=
            ERROR_SUCCESS) {
            return {};
        }
        return text;
    }
    static std::vector<std::wstring> ForeignNamesOf(HKEY record) {
        std::vector<std::wstring> names;
        DWORD size = 0;
        if (RegGetValueW(record, nullptr, kForeignNames, RRF_RT_REG_MULTI_SZ, nullptr, nullptr,
                         &size) != ERROR_SUCCESS) {
            return names;
        }
        std::vector<wchar_t> text(size / sizeof(wchar_t) + 1);
        if (RegGetValueW(record, nullptr, kForeignNames, RRF_RT_REG_MULTI_SZ, nullptr, text.data(),
                         &size) != ERROR_SUCCESS) {
            return names;
        }
        for (const wchar_t* name = text.data(); *name; name += wcslen(name) + 1) {
            names.emplace_back(name);
        }
        return names;
    }

    // The record of what this guard saved, named by its process and itself.
    std::wstring WriteRecord() const {
        static int made = 0;
        const std::wstring path = std::wstring(kRecords) + L"\\" + RecordHolder::Self().Name() +
                                  L"." + std::to_wstring(++made);
        unique_hkey record;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            record.put(), nullptr) != ERROR_SUCCESS) {
            ADD_FAILURE() << "the record of the saved start-up values could not be written";
            return path;
        }
        RecordHolder::Self().Write(record.get());
        std::wstring foreign;
        for (const std::wstring& name : foreignNames_) {
            foreign += name + L'\0';
        }
        foreign += L'\0';
        RegSetValueExW(record.get(), kForeignNames, 0, REG_MULTI_SZ,
                       reinterpret_cast<const BYTE*>(foreign.c_str()),
                       static_cast<DWORD>(foreign.size() * sizeof(wchar_t)));
        for (size_t index = 0; index < keys_.size(); ++index) {
            unique_hkey saved;
            RegCreateKeyExW(record.get(), std::to_wstring(index).c_str(), 0, nullptr, 0,
                            KEY_SET_VALUE, nullptr, saved.put(), nullptr);
            const std::wstring& keyPath = keys_[index].path;
            RegSetValueExW(saved.get(), nullptr, 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(keyPath.c_str()),
                           static_cast<DWORD>((keyPath.size() + 1) * sizeof(wchar_t)));
            for (const Value& value : keys_[index].saved) {
                RegSetValueExW(saved.get(), value.name.c_str(), 0, value.type, value.bytes.data(),
                               static_cast<DWORD>(value.bytes.size()));
            }
        }
        // Last: only a whole record is ever restored from.
        const DWORD complete = 1;
        RegSetValueExW(record.get(), kComplete, 0, REG_DWORD,
                       reinterpret_cast<const BYTE*>(&complete), sizeof complete);
        return path;
    }

    // Every value a test may have written goes, whatever its name's case.
    static void Clear(const std::vector<Key>& keys, const std::vector<std::wstring>& foreign) {
        for (const Key& key : keys) {
            const unique_hkey handle = Open(key.path);
            if (!handle) {
                continue;
            }
            for (const Value& value : Touchable(handle.get(), foreign)) {
                EXPECT_EQ(RegDeleteValueW(handle.get(), value.name.c_str()), ERROR_SUCCESS)
                    << "a start-up value could not be cleared";
            }
        }
    }

    static bool Restore(const std::vector<Key>& keys) {
        bool restored = true;
        for (const Key& key : keys) {
            if (key.saved.empty()) {
                continue;
            }
            // The marks' key may have gone with the test's last mark.
            unique_hkey handle;
            if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.path.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                                nullptr, handle.put(), nullptr) != ERROR_SUCCESS) {
                restored = false;
                continue;
            }
            for (const Value& value : key.saved) {
                restored = RegSetValueExW(
                               handle.get(), value.name.c_str(), 0, value.type, value.bytes.data(),
                               static_cast<DWORD>(value.bytes.size())) == ERROR_SUCCESS &&
                           restored;
            }
        }
        return restored;
    }

    std::vector<std::wstring> foreignNames_;
    std::vector<Key> keys_;
    std::wstring record_;
};

}  // namespace korvane::testing
