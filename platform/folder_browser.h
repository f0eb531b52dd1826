#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace korvane {

// Shows the shell's folder browser, modal to owner: the resizable look with a
// new-folder button and an edit box, only file-system folders to choose from.
// Returns the chosen folder's path, or nothing when the user cancelled. A
// choice that has no file-system path the shell can give gives "".
std::optional<std::wstring> BrowseForFolder(HWND owner, const std::wstring& title);

}  // namespace korvane
