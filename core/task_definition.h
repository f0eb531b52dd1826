#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// The log-on task that makes a drive for the user's programs run as
// administrator: at every log-on of any member of Administrators it runs, with
// that member's full rights and so in the session their elevated programs
// share, the system's subst with the arguments of the drive's start-up entry.
// Nothing but subst from the system folder ever runs elevated this way.

// What became of a drive's log-on task when it was to be deleted: deleted,
// not there at all, or left (the Task Scheduler could not be reached or
// refused).
enum class TaskRemoval { Removed, Absent, Failed };

// The task folder of the program's tasks, and the task of one drive in it
// ("\Korvane" and "G" for drive G).
inline constexpr std::wstring_view kTaskFolder = L"\\Korvane";
inline constexpr std::wstring_view kTaskFolderName = L"Korvane";

// The Task Scheduler's definition of the task (XML, as ITaskFolder::RegisterTask
// takes it) running the program at substPath (the system folder's subst.exe)
// with the arguments of the map command, the text after its "subst ". Nothing
// when the command is no "subst ..." command, or when the text cannot be
// carried over as it is: a character XML 1.0 cannot hold (a control
// character, a lone surrogate, U+FFFE or U+FFFF), or a pair of "%" that the
// Task Scheduler would read as an environment variable.
std::optional<std::wstring> LogonTaskDefinition(const std::wstring& substPath,
                                                const std::wstring& mapCommand);

// The arguments the task gives subst for the map command: the command after
// its program name; nothing for a text that does not start with "subst ".
std::optional<std::wstring> SubstArguments(const std::wstring& mapCommand);

}  // namespace korvane
