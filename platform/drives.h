#pragma once

#include <cstdint>
#include <string>

namespace korvane {

// The system's logical-drive mask: bit 0 = A ... bit 25 = Z; 0 when the query fails.
std::uint32_t LogicalDriveMask();

// Whether the drive name now stands for the folder: a substituted drive whose
// target is that folder, on a drive or a network share, letter case and a
// trailing backslash aside.
bool DriveStandsFor(const std::wstring& letter, const std::wstring& folder);

}  // namespace korvane
