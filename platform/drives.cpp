#include "platform/drives.h"

#include <windows.h>

#include <vector>

#include "core/device_paths.h"
#include "core/drive_names.h"
#include "core/folder_path.h"
#include "platform/registry.h"

namespace korvane {

std::uint32_t LogicalDriveMask() {
    return GetLogicalDrives();
}

std::uint32_t RememberedNetworkDriveMask() {
    Win32Registry registry;
    registry.SetRootKey(RootKey::CurrentUser);
    if (!registry.OpenKey(L"Network", false, KeyAccess::Read)) {
        return 0;  // no drive remembered
    }
    return MaskOfDriveLetters(registry.GetKeyNames());
}

std::uint32_t TakenDriveMask() {
    return LogicalDriveMask() | RememberedNetworkDriveMask();
}

bool DriveStandsFor(const std::wstring& letter, const std::wstring& folder) {
    const std::wstring device = letter + L":";
    std::vector<wchar_t> targets(32768, L'\0');
    if (QueryDosDeviceW(device.c_str(), targets.data(), static_cast<DWORD>(targets.size())) == 0) {
        return false;
    }
    // The first target is the current one, in the object manager's form:
    // "\??\C:\Folder", or "\??\UNC\server\share\Folder" for a network folder.
    const auto target = FolderOfDeviceTarget(targets.data());
    return target &&
           CompareStringOrdinal(WithoutTrailingBackslash(*target).c_str(), -1,
                                WithoutTrailingBackslash(folder).c_str(), -1, TRUE) == CSTR_EQUAL;
}

}  // namespace korvane
