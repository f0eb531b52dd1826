#include "platform/drives.h"

#include <windows.h>
#include <winnetwk.h>

#include <cwchar>
#include <vector>

#include "core/device_paths.h"
#include "core/drive_names.h"
#include "core/folder_path.h"
#include "platform/handles.h"
#include "platform/registry.h"
#include "platform/system_libraries.h"
#include "platform/unique_handle.h"

namespace korvane {
namespace {

// The network's functions. mpr is no KnownDLL: it comes from System32 alone,
// and only once the remembered drives are first read or a network drive is
// looked up.
struct NetworkLibrary {
    HMODULE module = LoadSystemLibrary(L"mpr.dll");
    decltype(&::WNetOpenEnumW) openEnum = FindFunction<decltype(openEnum)>(module, "WNetOpenEnumW");
    decltype(&::WNetEnumResourceW) enumResource =
        FindFunction<decltype(enumResource)>(module, "WNetEnumResourceW");
    decltype(&::WNetCloseEnum) closeEnum =
        FindFunction<decltype(closeEnum)>(module, "WNetCloseEnum");
    decltype(&::WNetGetConnectionW) getConnection =
        FindFunction<decltype(getConnection)>(module, "WNetGetConnectionW");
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
// key per drive letter.
struct RememberedInProfile {
    bool any = false;        // some subkey there, or a key that cannot be read
    std::uint32_t mask = 0;  // the letters its subkeys name
};

RememberedInProfile ConnectionsInProfile() {
    Win32Registry registry;
    registry.SetRootKey(RootKey::CurrentUser);
    if (!registry.OpenKey(L"Network", false, KeyAccess::Read)) {
        // Not there: nothing remembered. There but unreadable: the
        // enumeration judges.
        return {.any = registry.LastFailureDenied()};
    }
    const std::vector<std::wstring> names = registry.GetKeyNames();
    return {.any = !names.empty(), .mask = MaskOfDriveLetters(names)};
}

// The device's current target ("Z:"), the first of those QueryDosDeviceW
// reports; the others are earlier ones it still keeps.
std::optional<std::wstring> CurrentDeviceTarget(const std::wstring& device) {
    std::vector<wchar_t> targets(32768, L'\0');
    if (QueryDosDeviceW(device.c_str(), targets.data(), static_cast<DWORD>(targets.size())) == 0) {
        return std::nullopt;
    }
    return std::wstring(targets.data());
}

// What the network answers for a drive letter ("Z:"): its result and, when
// connected, the remote name it was connected with ("\\server\share", or a
// folder in it when the connection was made to one).
struct NetworkAnswer {
    DWORD result = ERROR_NO_NETWORK;
    std::optional<std::wstring> remote;
};

NetworkAnswer ConnectionOfNetworkDrive(const std::wstring& device) {
    const NetworkLibrary& network = Network();
    if (!network.getConnection) {
        return {};
    }
    std::wstring remote(MAX_PATH, L'\0');
    // A connection remade between two calls may need more again; a few tries do.
    for (int attempt = 0; attempt < 3; ++attempt) {
        auto length = static_cast<DWORD>(remote.size());
        const DWORD result = network.getConnection(device.c_str(), remote.data(), &length);
        if (result == ERROR_MORE_DATA && length > remote.size()) {
            remote.resize(length);
            continue;
        }
        if (result != NO_ERROR) {
            // What it fills in then is not promised.
            return {.result = result, .remote = std::nullopt};
        }
        remote.resize(wcsnlen(remote.c_str(), remote.size()));
        return {.result = NO_ERROR, .remote = remote};
    }
    return {.result = ERROR_MORE_DATA, .remote = std::nullopt};
}

// The share the profile records for a remembered network drive: the
// RemotePath of its key under HKCU\Network, which Windows reconnects at
// log-on. Nothing when no connection is remembered for the letter.
std::optional<std::wstring> RememberedShare(wchar_t letter) {
    const std::wstring key = L"Network\\" + std::wstring{letter};
    DWORD size = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), L"RemotePath", RRF_RT_REG_SZ, nullptr, nullptr,
                     &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    // Rewritten between the two calls, it may need more: a few tries do.
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::wstring share(size / sizeof(wchar_t) + 1, L'\0');
        size = static_cast<DWORD>(share.size() * sizeof(wchar_t));
        const LSTATUS result = RegGetValueW(HKEY_CURRENT_USER, key.c_str(), L"RemotePath",
                                            RRF_RT_REG_SZ, nullptr, share.data(), &size);
        if (result == ERROR_SUCCESS) {
            share.resize(wcsnlen(share.c_str(), share.size()));
            return share.empty() ? std::nullopt : std::optional(share);
        }
        if (result != ERROR_MORE_DATA) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace

std::uint32_t LogicalDriveMask() {
    return GetLogicalDrives();
}

std::uint32_t RememberedNetworkDriveMask() {
    // With nothing in the profile there is nothing to enumerate, and the
    // network's library need not be loaded at all.
    const RememberedInProfile profile = ConnectionsInProfile();
    if (!profile.any) {
        return 0;
    }
    // Without a network provider or the workstation service the enumeration
    // fails; the profile's own record still holds the letters Windows will
    // reconnect, and they are not free.
    const NetworkLibrary& network = Network();
    if (!network.openEnum || !network.enumResource || !network.closeEnum) {
        return profile.mask;
    }
    unique_network_enumeration enumeration;
    if (network.openEnum(RESOURCE_REMEMBERED, RESOURCETYPE_DISK, 0, nullptr, enumeration.put()) !=
        NO_ERROR) {
        return profile.mask;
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
        if (result == ERROR_NO_MORE_ITEMS) {
            break;  // all read
        }
        if (result != NO_ERROR) {
            return MaskOfDriveLetters(letters) | profile.mask;  // cut short: the profile too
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
    // The target is in the object manager's form: "\??\C:\Folder", or
    // "\??\UNC\server\share\Folder" for a network folder.
    const auto deviceTarget = CurrentDeviceTarget(letter + L":");
    const auto target = deviceTarget ? FolderOfDeviceTarget(*deviceTarget) : std::nullopt;
    return target &&
           CompareStringOrdinal(WithoutTrailingBackslash(*target).c_str(), -1,
                                WithoutTrailingBackslash(folder).c_str(), -1, TRUE) == CSTR_EQUAL;
}

std::optional<std::wstring> ShareOfNetworkDrive(std::uint32_t answer,
                                                const std::optional<std::wstring>& connected,
                                                const std::optional<std::wstring>& remembered) {
    if (answer == NO_ERROR) {
        return connected;
    }
    return answer == ERROR_CONNECTION_UNAVAIL ? remembered : std::nullopt;
}

std::optional<std::wstring> FolderOrShareOfDrive(wchar_t letter) {
    const std::wstring device{letter, L':'};
    // A subst drive's target is "\??\" and its folder; a network drive's is
    // the redirector's own ("\Device\LanmanRedirector\;Z:0...\server\share"),
    // whose form is no one's to read but the network's.
    if (const auto target = CurrentDeviceTarget(device)) {
        if (auto folder = FolderOfDeviceTarget(*target)) {
            return folder;
        }
    }
    switch (GetDriveTypeW((device + L"\\").c_str())) {
        case DRIVE_REMOTE: {
            const NetworkAnswer answer = ConnectionOfNetworkDrive(device);
            // Remembered, not connected now: the profile's record is read
            // only then.
            return ShareOfNetworkDrive(
                answer.result, answer.remote,
                answer.result == ERROR_CONNECTION_UNAVAIL ? RememberedShare(letter) : std::nullopt);
        }
        case DRIVE_NO_ROOT_DIR:
            // No drive in this session (yet): a network drive the profile
            // remembers is the share Windows reconnects it to at log-on.
            return RememberedShare(letter);
        default:
            return std::nullopt;  // a drive of its own
    }
}

std::wstring ReachableFolderOf(const std::wstring& folder) {
    return ReachableFolder(folder, FolderOrShareOfDrive);
}

}  // namespace korvane
