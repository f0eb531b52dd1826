#include "platform/drives.h"

#include <windows.h>

namespace korvane {

std::uint32_t LogicalDriveMask() {
    return GetLogicalDrives();
}

}  // namespace korvane
