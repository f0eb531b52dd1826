#pragma once

#include <cstdint>

namespace korvane {

// The system's logical-drive mask: bit 0 = A ... bit 25 = Z; 0 when the query fails.
std::uint32_t LogicalDriveMask();

}  // namespace korvane
