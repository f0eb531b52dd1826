#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/startup_store.h"

namespace korvane {

// The changes of the start-up key that an elevated run of the program makes on
// behalf of an unelevated one. An elevated entry point must not write whatever
// a caller hands it: it takes exactly these two forms and nothing else.
//   /set-startup-entry L COMMAND   COMMAND being the map command of L and a full folder path
//   /delete-startup-entry N DATA   N the value's name (a drive name), DATA what the
//                                  window listed it with
// each also with /for-administrators after it, and nothing else: then the run
// also makes (or removes) the drive for the user's programs run as
// administrator (see core/task_definition.h). Both look before they act: a
// set refuses a letter that has any entry, a delete an entry that no longer
// holds DATA or maps no drive.
inline constexpr std::wstring_view kSetStartupEntryVerb = L"/set-startup-entry";
inline constexpr std::wstring_view kDeleteStartupEntryVerb = L"/delete-startup-entry";
inline constexpr std::wstring_view kForAdministratorsFlag = L"/for-administrators";

// The longest data a delete carries: what a command line can hold.
inline constexpr std::size_t kMaxListedDataLength = 30000;

struct StartupRequest {
    enum class Kind { Set, Delete };
    Kind kind = Kind::Set;
    std::wstring letter;   // the drive name of a set; the value's name of a delete
    std::wstring command;  // for Set: the map command; for Delete: the data listed
    bool forAdministrators = false;
};

// The arguments (after the program name) that ask for each change.
std::vector<std::wstring> SetEntryArguments(const std::wstring& letter, const std::wstring& command,
                                            bool forAdministrators = false);
std::vector<std::wstring> DeleteEntryArguments(const std::wstring& valueName,
                                               const std::wstring& listedData,
                                               bool forAdministrators = false);

// Whether the arguments begin with a request's switch, in any letter case:
// they are meant as a request, and when they are not exactly one, the program
// ends without a window.
bool BeginsWithRequestSwitch(const std::vector<std::wstring>& arguments);

// The folder of a command that is exactly the map command of the letter and
// that folder; nothing for any other text.
std::optional<std::wstring> FolderOfMapCommand(const std::wstring& letter,
                                               const std::wstring& command);

// Tells whether the system makes nothing else of a path when it completes it
// to a full path: nothing of it is resolved, dropped or turned.
using FullPathCheck = std::function<bool(const std::wstring& path)>;

// The request the arguments (after the program name) make, or nothing when
// they are not exactly one of the two forms (with or without the trailing
// /for-administrators): a drive name of the table, and
// for a set the map command of that name and a folder written whole (see
// IsFullFolderForm in core/folder_path.h) that passes the check, short enough
// to be run at log-on. Whether the folder exists is not asked: the user's
// session has checked it and the drive made of it, and the elevated run may
// belong to another session, with other drives.
// For a delete, the data must be a mapping as reader reads entries (stored
// as text or as expandable text; whether it is stored so is the run's to look at).
std::optional<StartupRequest> ParseStartupRequest(std::vector<std::wstring> arguments,
                                                  const FullPathCheck& isAlreadyFull,
                                                  const EntryReader& reader = {});

}  // namespace korvane
