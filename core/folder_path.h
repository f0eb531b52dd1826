#pragma once

#include <functional>
#include <optional>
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

// What a drive letter stands for in this session, when it is a substituted or
// network drive: the folder ("C:\Data") or the share ("\\server\share");
// nothing for a drive of its own or a letter the system tells nothing of.
using DriveLetterLookup = std::function<std::optional<std::wstring>(wchar_t letter)>;

// The folder (a full path, as FolderFromTyped in platform/folders.h makes it)
// as every logon session can reach it: its drive letter followed through to
// the folder or share it stands for, as often as that is itself on such a
// drive. The Run entries may run before Windows restores a network drive or
// before another entry makes a subst drive, and an elevated session has
// neither. An answer that is no full folder ends the following where it is;
// letters that lead back to themselves keep the folder as it was.
std::wstring ReachableFolder(const std::wstring& folder, const DriveLetterLookup& lookup);

}  // namespace korvane
