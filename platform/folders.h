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

// Whether the system completes the path to itself: GetFullPathNameW resolves,
// drops or turns nothing of it.
bool IsAlreadyFull(const std::wstring& path);

// Whether the path is a folder path written whole (IsFullFolderForm in
// core/folder_path.h) that the system completes to itself: the form the
// program maps and records, whether or not the folder exists.
bool IsFullFolderPath(const std::wstring& path);

}  // namespace korvane
