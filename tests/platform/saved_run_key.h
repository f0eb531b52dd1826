// What the tests may change of the machine's start-up entries, saved before a
// test and put back after it, on every path, failure included: a user who
// runs the tests keeps every entry and every mark of Windows' Startup apps.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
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
#define KORVANE_REQUIRE_THROWAWAY_ENVIRONMENT()                                                 \
    do {                                                                                        \
        if (!::korvane::testing::InThrowawayEnvironment()) {                                    \
            GTEST_SKIP() << "changes every start-up entry named by a drive: run only in the "  \
                            "build tree's throwaway Wine prefix (KORVANE_THROWAWAY_PREFIX=1)"; \
        }                                                                                       \
    } while (false)

// The values of the Run key and of the marks' key that a test may touch: every
// name of one Latin letter, in either case, and the foreign names it gives.
// Saved when it is made, cleared so the test starts from an empty key, and
// when it goes every such value the test left is deleted and the saved ones
// are written back byte for byte.
class SavedRunKey {
  public:
    explicit SavedRunKey(std::vector<std::wstring> foreignNames = {})
        : foreignNames_(std::move(foreignNames)) {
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
            const unique_hkey handle = Open(key.path);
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

    static unique_hkey Open(const std::wstring& path) {
        unique_hkey key;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, key.put(), nullptr) != ERROR_SUCCESS) {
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
                RegDeleteValueW(handle.get(), name.c_str());
            }
        }
    }

    std::vector<std::wstring> foreignNames_;
    std::vector<Key> keys_;
};

}  // namespace korvane::testing
