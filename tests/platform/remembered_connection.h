// A network drive the user's profile remembers but has not reconnected, as
// the record Windows keeps of it in the profile: a key under HKCU\Network
// named by its letter. The documented way to remember one (WNetAddConnection2
// with CONNECT_UPDATE_PROFILE, as "net use /persistent:yes" does) needs a
// share that answers, which a test has not. Removed again at the end, with
// HKCU\Network when the record made it.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/handles.h"

namespace korvane::testing {

class RememberedConnectionRecord {
  public:
    // A record of the user's for that letter is left as it is: nothing is
    // written over it, and nothing of it goes at the end.
    explicit RememberedConnectionRecord(const std::wstring& letter)
        : key_(std::wstring(kNetwork) + L"\\" + letter) {
        unique_hkey network;
        madeNetwork_ =
            RegOpenKeyExW(HKEY_CURRENT_USER, kNetwork, 0, KEY_READ, network.put()) != ERROR_SUCCESS;
        unique_hkey key;
        DWORD disposition = 0;
        EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key_.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                                  nullptr, key.put(), &disposition),
                  ERROR_SUCCESS);
        made_ = key && disposition == static_cast<DWORD>(REG_CREATED_NEW_KEY);
        EXPECT_TRUE(made_) << "remembered already: the user's record is left alone";
        if (!made_) {
            madeNetwork_ = false;
            return;
        }
        PutText(key.get(), L"RemotePath", L"\\\\korvane-server\\share");
        PutText(key.get(), L"ProviderName", L"Microsoft Windows Network");
        PutText(key.get(), L"UserName", L"");
        PutNumber(key.get(), L"ProviderType", 0x20000);  // WNNC_NET_LANMAN
        PutNumber(key.get(), L"ConnectionType", 1);      // a disk
    }
    ~RememberedConnectionRecord() {
        if (made_) {
            EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, key_.c_str()), ERROR_SUCCESS);
        }
        if (madeNetwork_) {
            EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, kNetwork), ERROR_SUCCESS);
        }
    }
    RememberedConnectionRecord(const RememberedConnectionRecord&) = delete;
    RememberedConnectionRecord& operator=(const RememberedConnectionRecord&) = delete;

    // Whether the profile remembers any network drive, or that letter's.
    static bool AnyRecorded() {
        unique_hkey key;
        DWORD subkeys = 0;
        return RegOpenKeyExW(HKEY_CURRENT_USER, kNetwork, 0, KEY_READ, key.put()) ==
                   ERROR_SUCCESS &&
               RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr,
                                nullptr, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
               subkeys > 0;
    }
    static bool Recorded(const std::wstring& letter) {
        unique_hkey key;
        return RegOpenKeyExW(HKEY_CURRENT_USER, (std::wstring(kNetwork) + L"\\" + letter).c_str(),
                             0, KEY_READ, key.put()) == ERROR_SUCCESS;
    }

  private:
    static void PutText(HKEY key, const wchar_t* name, const std::wstring& text) {
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
    static void PutNumber(HKEY key, const wchar_t* name, DWORD number) {
        RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                       sizeof number);
    }

    static constexpr wchar_t kNetwork[] = L"Network";
    std::wstring key_;
    bool made_ = false;
    bool madeNetwork_ = false;
};

}  // namespace korvane::testing
