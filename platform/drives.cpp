#include "platform/drives.h"

#include <windows.h>

#include <vector>

#include "core/folder_path.h"

namespace korvane {

std::uint32_t LogicalDriveMask() {
    return GetLogicalDrives();
}

bool DriveStandsFor(const std::wstring& letter, const std::wstring& folder) {
    const std::wstring device = letter + L":";
    std::vector<wchar_t> targets(32768, L'\0');
    if (QueryDosDeviceW(device.c_str(), targets.data(), static_cast<DWORD>(targets.size())) == 0) {
        return false;
    }
    // The first target is the current one; a substituted drive names its
    // folder in the object manager's form, "\??\C:\Folder".
    std::wstring target(targets.data());
    if (target.starts_with(L"\\??\\")) {
        target.erase(0, 4);
    }
    return CompareStringOrdinal(WithoutTrailingBackslash(target).c_str(), -1,
                                WithoutTrailingBackslash(folder).c_str(), -1, TRUE) == CSTR_EQUAL;
}

}  // namespace korvane
