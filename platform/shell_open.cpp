#include "platform/shell_open.h"

#include <shellapi.h>

#include "platform/ole_scope.h"

namespace korvane {

void OpenAddress(HWND parent, const std::wstring& address) {
    const OleScope ole;  // the shell may hand the address to its COM extensions
    ShellExecuteW(parent, nullptr, address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace korvane
