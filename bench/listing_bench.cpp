// Listing the recorded drives from a crowded Run key, against the least any
// program must do to read the same key.
// Usage: listing_bench populate <foreign values> | measure <rounds> | clean
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "core/drive_names.h"
#include "core/startup_store.h"
#include "platform/handles.h"
#include "platform/registry.h"

namespace {

constexpr const wchar_t* kForeignPrefix = L"KorvaneBench";

korvane::unique_hkey OpenRunKey(REGSAM access) {
    korvane::unique_hkey key;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, std::wstring(korvane::RunKeyPath).c_str(), 0, nullptr, 0,
                    access, nullptr, key.put(), nullptr);
    return key;
}

void Populate(int foreignValues) {
    const korvane::unique_hkey key = OpenRunKey(KEY_ALL_ACCESS);
    for (int i = 0; i < foreignValues; ++i) {
        const std::wstring name = kForeignPrefix + std::to_wstring(i);
        const std::wstring data =
            L"C:\\Program Files\\Vendor " + std::to_wstring(i) + L"\\agent.exe /background";
        RegSetValueExW(key.get(), name.c_str(), 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(data.c_str()), DWORD((data.size() + 1) * 2));
    }
    for (std::wstring_view name : korvane::DriveNameTable) {
        const std::wstring data = L"subst " + std::wstring(name) + L": \"C:\\Bench Folders\\" +
                                  std::wstring(name) + L"\"";
        RegSetValueExW(key.get(), std::wstring(name).c_str(), 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(data.c_str()), DWORD((data.size() + 1) * 2));
    }
}

void Clean() {
    korvane::Win32Registry registry;
    registry.SetRootKey(korvane::RootKey::LocalMachine);
    registry.OpenKey(korvane::RunKeyPath, false, korvane::KeyAccess::Full);
    for (const std::wstring& name : registry.GetValueNames()) {
        if (name.rfind(kForeignPrefix, 0) == 0 || korvane::IsDriveName(name)) {
            registry.DeleteValue(name);
        }
    }
}

// What any reader of the key does: enumerate every value and read its data.
std::size_t BareLoop() {
    korvane::unique_hkey key;
    RegOpenKeyExW(HKEY_LOCAL_MACHINE, std::wstring(korvane::RunKeyPath).c_str(), 0, KEY_READ,
                  key.put());
    std::size_t total = 0;
    wchar_t name[256];
    BYTE data[4096];
    for (DWORD i = 0;; ++i) {
        DWORD nameLength = 256, dataSize = sizeof data, type = 0;
        if (RegEnumValueW(key.get(), i, name, &nameLength, nullptr, &type, data, &dataSize) !=
            ERROR_SUCCESS) {
            break;
        }
        total += dataSize;
    }
    return total;
}

std::size_t Listing() {
    korvane::Win32Registry registry;
    korvane::StartupStore store(registry);
    std::size_t total = 0;
    store.ListRecordedMappings([&](const std::wstring& line) { total += line.size(); });
    return total;
}

template <typename F>
double MedianMilliseconds(int rounds, F work) {
    std::vector<double> times;
    for (int r = 0; r < rounds; ++r) {
        const auto start = std::chrono::steady_clock::now();
        volatile std::size_t sink = work();
        (void)sink;
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"populate" && argc > 2) {
        Populate(_wtoi(argv[2]));
    } else if (command == L"clean") {
        Clean();
    } else if (command == L"measure" && argc > 2) {
        const int rounds = std::max(1, _wtoi(argv[2]));
        const double bare = MedianMilliseconds(rounds, BareLoop);
        const double listing = MedianMilliseconds(rounds, Listing);
        // bare loop ms, listing ms, ratio
        std::wprintf(L"%.3f\t%.3f\t%.2f\n", bare, listing, listing / bare);
    } else {
        std::fwprintf(stderr, L"usage: listing_bench populate <n> | measure <rounds> | clean\n");
        return 2;
    }
    return 0;
}
