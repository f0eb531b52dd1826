#include "platform/shell_open.h"

#include <shellapi.h>

namespace korvane {

void OpenAddress(HWND parent, const std::wstring& address) {
    ShellExecuteW(parent, nullptr, address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace korvane
