// The Run key as a standard user meets it on Windows: readable, but every
// change refused with "access denied". Under Wine every process is an
// administrator, so the refusal is made real with the key's own access list.
// The whole key refuses while it holds: a test that takes it needs the key to
// itself (KORVANE_REQUIRE_THROWAWAY_ENVIRONMENT first). The access list it
// replaces is recorded, so that a lock whose test was killed is lifted before
// the next test (see saved_run_key.h).
#pragma once

#include <windows.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/startup_store.h"
#include "platform/handles.h"
#include "tests/platform/saved_run_key.h"

namespace korvane::testing {

class RunKeyLock {
  public:
    RunKeyLock() {
        RunKeyLockRecord::LiftStaleLock();
        original_ = Descriptor();
        EXPECT_FALSE(original_.empty()) << "the key's access list could not be read";
        Lock();
    }
    ~RunKeyLock() { Lift(); }
    RunKeyLock(const RunKeyLock&) = delete;
    RunKeyLock& operator=(const RunKeyLock&) = delete;

    // Read access for everyone, nothing else.
    void Lock() {
        if (original_.empty()) {
            return;  // nothing to put back
        }
        RunKeyLockRecord::Write(original_);
        PSECURITY_DESCRIPTOR readOnly = nullptr;
        ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
            L"D:P(A;;KR;;;WD)", SDDL_REVISION_1, &readOnly, nullptr));
        Apply(readOnly);
        LocalFree(readOnly);
    }
    // The access list the key had before.
    void Lift() {
        // The record stays while the key still refuses: the next test lifts it.
        if (!original_.empty() && Apply(original_.data())) {
            RunKeyLockRecord::Erase();
        }
    }

    // Whether a change of the key is refused now.
    static bool Refuses() {
        HKEY key = nullptr;
        const LONG rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, std::wstring(RunKeyPath).c_str(), 0,
                                      KEY_SET_VALUE, &key);
        if (rc == ERROR_SUCCESS) {
            RegCloseKey(key);
        }
        return rc == ERROR_ACCESS_DENIED;
    }

  private:
    static unique_hkey OpenForAccessList(REGSAM access) {
        HKEY key = nullptr;
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, std::wstring(RunKeyPath).c_str(), 0, access, &key);
        return unique_hkey(key);
    }
    static std::vector<BYTE> Descriptor() {
        const unique_hkey key = OpenForAccessList(READ_CONTROL);
        DWORD size = 0;
        RegGetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, nullptr, &size);
        std::vector<BYTE> descriptor(size);
        if (size == 0 || RegGetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, descriptor.data(),
                                           &size) != ERROR_SUCCESS) {
            descriptor.clear();
        }
        return descriptor;
    }
    static bool Apply(PSECURITY_DESCRIPTOR descriptor) {
        const unique_hkey key = OpenForAccessList(READ_CONTROL | WRITE_DAC);
        EXPECT_TRUE(key) << "the key's access list cannot be changed";
        const LONG rc = RegSetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, descriptor);
        EXPECT_EQ(rc, ERROR_SUCCESS);
        return key && rc == ERROR_SUCCESS;
    }

    std::vector<BYTE> original_;
};

}  // namespace korvane::testing
