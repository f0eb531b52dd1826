#include "platform/drives.h"

#include <windows.h>
#include <winnetwk.h>

#include <vector>

#include "core/device_paths.h"
#include "core/drive_names.h"
#include "core/folder_path.h"
#include "platform/handles.h"
#include "platform/system_libraries.h"
#include "platform/unique_handle.h"

namespace korvane {
namespace {

// The network's enumeration functions. mpr is no KnownDLL: it comes from
// System32 alone, and only once the remembered drives are first read.
struct NetworkLibrary {
    HMODULE module = LoadSystemLibrary(L"mpr.dll");
    decltype(&::WNetOpenEnumW) openEnum = FindFunction<decltype(openEnum)>(module, "WNetOpenEnumW");
    decltype(&::WNetEnumResourceW) enumResource =
        FindFunction<decltype(enumResource)>(module, "WNetEnumResourceW");
    decltype(&::WNetCloseEnum) closeEnum =
        FindFunction<decltype(closeEnum)>(module, "WNetCloseEnum");
};

const NetworkLibrary& Network() {
    static const NetworkLibrary library;
    return library;
}

struct NetworkEnumerationTraits {
    using pointer = HANDLE;
    static pointer invalid() noexcept { return nullptr; }
    static void close(pointer enumeration) noexcept { Network().closeEnum(enumeration); }
};
using unique_network_enumeration = unique_handle<NetworkEnumerationTraits>;

// Windows keeps the user's remembered connections under HKCU\Network, one
// key per drive letter. With none there, there is nothing to enumerate, and
// the network's library need not be loaded at all.
bool AnyConnectionRemembered() {
    unique_hkey network;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Network", 0, KEY_READ, network.put()) != ERROR_SUCCESS) {
        return false;
    }
    DWORD subkeys = 0;
    // A key that cannot be read is left to the enumeration to judge.
    return RegQueryInfoKeyW(network.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr,
                            nullptr, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS ||
           subkeys > 0;
}

}  // namespace

std::uint32_t LogicalDriveMask() {
    return GetLogicalDrives();
}

std::uint32_t RememberedNetworkDriveMask() {
    if (!AnyConnectionRemembered()) {
        return 0;
    }
    const NetworkLibrary& network = Network();
    if (!network.openEnum || !network.enumResource || !network.closeEnum) {
        return 0;
    }
    unique_network_enumeration enumeration;
    if (network.openEnum(RESOURCE_REMEMBERED, RESOURCETYPE_DISK, 0, nullptr, enumeration.put()) !=
        NO_ERROR) {
        return 0;  // no network provider, or nothing to enumerate
    }
    // Entries with their strings after them, in a buffer aligned for the
    // entries; one too small for the next entry is told the size it needs.
    std::vector<NETRESOURCEW> buffer(64);
    std::vector<std::wstring> letters;
    for (;;) {
        DWORD count = 0xFFFFFFFF;  // as many as fit
        auto size = static_cast<DWORD>(buffer.size() * sizeof(NETRESOURCEW));
        const DWORD result = network.enumResource(enumeration.get(), &count, buffer.data(), &size);
        if (result == ERROR_MORE_DATA) {
            const size_t needed = size / sizeof(NETRESOURCEW) + 1;
            if (needed <= buffer.size()) {
                break;  // no size it could use: nothing more to read
            }
            buffer.resize(needed);
            continue;
        }
        if (result != NO_ERROR) {
            break;  // ERROR_NO_MORE_ITEMS: all read
        }
        for (DWORD index = 0; index < count && index < buffer.size(); ++index) {
            // "Q:", the letter the connection is remembered for.
            const wchar_t* local = buffer[index].lpLocalName;
            if (local && local[0] && local[1] == L':' && !local[2]) {
                letters.emplace_back(1, local[0]);
            }
        }
    }
    return MaskOfDriveLetters(letters);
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
