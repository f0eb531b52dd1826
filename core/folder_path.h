#pragma once

#include <string>

namespace korvane {

// The Run key's data is a command line of at most 260 characters; longer ones
// are not run at log-on.
inline constexpr std::size_t kMaxStartupCommandLength = 260;

// A typed or pasted folder path without what only surrounds it: spaces on
// both sides and one pair of double quotes ("Copy as path" adds them; no
// Windows path holds a double quote).
std::wstring WithoutSurroundings(const std::wstring& typed);

// The path without trailing backslashes, except the one of a drive root
// ("C:\" stays), so that a quoted path never ends in \" (read as an escaped
// quote by the command-line parser).
std::wstring WithoutTrailingBackslash(const std::wstring& path);

// A drive-absolute path: "C:\..." with a Latin drive letter.
bool IsDriveAbsolute(const std::wstring& path);

// A network path: "\\server\share", alone or followed by "\..." (neither the
// "\\?\" nor the "\\.\" form: those name no server).
bool IsUncPath(const std::wstring& path);

// A folder path written whole, the way the program maps and records folders:
// drive-absolute or a network path, every part of it a name (none empty, "."
// or "..", none holding a character that no file name may hold), and no
// trailing backslash but a drive root's own.
bool IsFullFolderForm(const std::wstring& path);

}  // namespace korvane
