#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

// The system's logical-drive mask: bit 0 = A ... bit 25 = Z; 0 when the query fails.
std::uint32_t LogicalDriveMask();

// The letters of the network drives the user's profile remembers, as the
// network's own enumeration of remembered connections gives them (mpr,
// loaded from System32 on the first call): Windows reconnects them at log-on,
// and until then they are not in the logical-drive mask. 0 when none is
// remembered or the enumeration is not there.
std::uint32_t RememberedNetworkDriveMask();

// The letters that are not free for a new drive: the logical drives and the
// remembered network drives.
std::uint32_t TakenDriveMask();

// Whether the drive name now stands for the folder: a substituted drive whose
// target is that folder, on a drive or a network share, letter case and a
// trailing backslash aside.
bool DriveStandsFor(const std::wstring& letter, const std::wstring& folder);

// What a drive letter stands for in this session (a DriveLetterLookup of
// core/folder_path.h): a subst drive's folder, as its device target reads, or
// a network drive's share, as the network records its connection (mpr is
// loaded for a network drive only). A network drive the profile remembers but
// that is not connected now (the network answers ERROR_CONNECTION_UNAVAIL, or
// no drive of the letter is there yet) stands for the share the profile
// records for it (HKCU\Network\<letter>, RemotePath), which Windows
// reconnects at log-on. Nothing for a drive of its own, a letter nothing is
// remembered for, or a connection that cannot be read.
std::optional<std::wstring> FolderOrShareOfDrive(wchar_t letter);

// What a network drive stands for, from the network's answer for it
// (WNetGetConnectionW's result and, on success, the remote name it gave) and
// the share the profile records for its letter: the connection's, or for a
// drive remembered but not connected (ERROR_CONNECTION_UNAVAIL) the
// profile's; nothing for any other answer.
std::optional<std::wstring> ShareOfNetworkDrive(std::uint32_t answer,
                                                const std::optional<std::wstring>& connected,
                                                const std::optional<std::wstring>& remembered);

// The folder as every logon session reaches it (ReachableFolder of
// core/folder_path.h), its letters looked up in this session. Only a session
// that has the user's subst and network drives (the unelevated run) learns
// anything from it; elsewhere the folder mostly comes back as it was.
std::wstring ReachableFolderOf(const std::wstring& folder);

}  // namespace korvane
