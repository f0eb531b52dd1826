#include "bench/crowded_key.h"

#include <windows.h>

#include <string>
#include <string_view>

#include "core/drive_names.h"
#include "core/startup_store.h"
#include "platform/handles.h"
#include "platform/registry.h"

namespace korvane::bench {
namespace {

constexpr std::wstring_view kForeignPrefix = L"KorvaneBench";

unique_hkey OpenRunKey(REGSAM access) {
    unique_hkey key;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, std::wstring(RunKeyPath).c_str(), 0, nullptr, 0, access,
                        nullptr, key.put(), nullptr) != ERROR_SUCCESS) {
        key.release();
    }
    return key;
}

std::wstring ForeignName(int index) {
    return std::wstring(kForeignPrefix) + std::to_wstring(index);
}

void SetText(HKEY key, const std::wstring& name, const std::wstring& data) {
    RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                   DWORD((data.size() + 1) * sizeof(wchar_t)));
}

}  // namespace

void AddForeignValues(int count) {
    const unique_hkey key = OpenRunKey(KEY_SET_VALUE);
    for (int i = 0; i < count; ++i) {
        SetText(key.get(), ForeignName(i),
                L"C:\\Program Files\\Vendor " + std::to_wstring(i) + L"\\agent.exe /background");
    }
}

void RemoveForeignValues(int count) {
    const unique_hkey key = OpenRunKey(KEY_SET_VALUE);
    for (int i = 0; i < count; ++i) {
        RegDeleteValueW(key.get(), ForeignName(i).c_str());
    }
}

void AddDriveValues() {
    const unique_hkey key = OpenRunKey(KEY_SET_VALUE);
    for (std::wstring_view name : DriveNameTable) {
        SetText(key.get(), std::wstring(name),
                L"subst " + std::wstring(name) + L": \"C:\\Bench Folders\\" + std::wstring(name) +
                    L"\"");
    }
}

void RemoveDriveValues() {
    const unique_hkey key = OpenRunKey(KEY_SET_VALUE);
    for (std::wstring_view name : DriveNameTable) {
        RegDeleteValueW(key.get(), std::wstring(name).c_str());
    }
}

void RemoveBenchValues() {
    Win32Registry registry;
    registry.SetRootKey(RootKey::LocalMachine);
    registry.OpenKey(RunKeyPath, false, KeyAccess::Full);
    for (const std::wstring& name : registry.GetValueNames()) {
        if (name.rfind(kForeignPrefix, 0) == 0 || IsDriveName(UpperAscii(name))) {
            registry.DeleteValue(name);
        }
    }
}

std::size_t EnumerateNamesOnly() {
    unique_hkey key;
    RegOpenKeyExW(HKEY_LOCAL_MACHINE, std::wstring(RunKeyPath).c_str(), 0, KEY_READ, key.put());
    std::size_t total = 0;
    wchar_t name[256];
    for (DWORD i = 0;; ++i) {
        DWORD nameLength = 256;
        if (RegEnumValueW(key.get(), i, name, &nameLength, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
        total += nameLength;
    }
    return total;
}

}  // namespace korvane::bench
