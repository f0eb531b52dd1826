#pragma once

#include <optional>
#include <string>

namespace korvane {

// The folder that a drive's device target (as QueryDosDeviceW reports it)
// stands for: "\??\C:\x" for "C:\x", "\??\UNC\server\share\x" for
// "\\server\share\x", the letter case of "UNC" aside. Nothing for any other
// target: a device, a volume, a path without the object manager's prefix.
std::optional<std::wstring> FolderOfDeviceTarget(const std::wstring& target);

// The ordinary path of a file's final path name (GetFinalPathNameByHandleW):
// "\\?\C:\x" is "C:\x", "\\?\UNC\server\share\x" is "\\server\share\x".
// Nothing for any other form (a volume without a drive letter).
std::optional<std::wstring> PathOfFinalName(const std::wstring& finalName);

}  // namespace korvane
