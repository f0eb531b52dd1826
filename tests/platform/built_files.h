// Where the tests under Wine find what the build made, and a place for files
// of their own.
#pragma once

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace korvane::testing {

// A file built beside the test, its Unix path seen through Wine's drive for the root.
inline std::wstring BuiltFile(const char* unixPath) {
    std::wstring path = std::filesystem::path(unixPath).wstring();
    if (path.starts_with(L"/")) {
        path = L"Z:" + path;
    }
    std::replace(path.begin(), path.end(), L'/', L'\\');
    return path;
}

// The temporary folder, with its trailing backslash.
inline std::wstring TempFolder() {
    wchar_t buffer[MAX_PATH];
    const DWORD length = GetTempPathW(MAX_PATH, buffer);
    return std::wstring(buffer, length);
}

}  // namespace korvane::testing
