#pragma once

#include <string>

namespace korvane {

// The full path the system makes of a path: relative and drive-relative ones
// against the current folders, "." and ".." resolved, "/" turned into "\".
// "" when the system cannot make one.
std::wstring FullPath(const std::wstring& path);

// The folder a user typed or pasted, as the program maps and records it: without
// surrounding spaces and quotes, completed to its full path, without a trailing
// backslash (a drive root keeps its own).
std::wstring FolderFromTyped(const std::wstring& typed);

// Whether the path names an existing folder.
bool IsExistingFolder(const std::wstring& path);

// Whether the path is written as the program writes folders (drive-absolute,
// already full, no trailing backslash) and names an existing folder.
bool IsUsableFolder(const std::wstring& path);

}  // namespace korvane
