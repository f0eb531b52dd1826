#include "core/startup_request.h"

#include "core/commands.h"
#include "core/drive_names.h"
#include "core/folder_path.h"

namespace korvane {

std::vector<std::wstring> SetEntryArguments(const std::wstring& letter, const std::wstring& command,
                                            bool forAdministrators) {
    std::vector<std::wstring> arguments{std::wstring(kSetStartupEntryVerb), letter, command};
    if (forAdministrators) {
        arguments.emplace_back(kForAdministratorsFlag);
    }
    return arguments;
}

std::vector<std::wstring> DeleteEntryArguments(const std::wstring& valueName,
                                               const std::wstring& listedData,
                                               bool forAdministrators) {
    std::vector<std::wstring> arguments{std::wstring(kDeleteStartupEntryVerb), valueName,
                                        listedData};
    if (forAdministrators) {
        arguments.emplace_back(kForAdministratorsFlag);
    }
    return arguments;
}

bool BeginsWithRequestSwitch(const std::vector<std::wstring>& arguments) {
    if (arguments.empty()) {
        return false;
    }
    const std::wstring first = UpperAscii(arguments.front());
    for (const std::wstring_view verb :
         {kSetStartupEntryVerb, kDeleteStartupEntryVerb, kForAdministratorsFlag}) {
        if (first == UpperAscii(std::wstring(verb))) {
            return true;
        }
    }
    return false;
}

std::optional<std::wstring> FolderOfMapCommand(const std::wstring& letter,
                                               const std::wstring& command) {
    const std::wstring prefix = L"subst " + letter + L": ";
    if (!command.starts_with(prefix)) {
        return std::nullopt;
    }
    std::wstring folder = command.substr(prefix.size());
    if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"') {
        folder = folder.substr(1, folder.size() - 2);
    }
    // Rebuilt and compared: quotes only where the command puts them, none inside.
    if (folder.empty() || folder.find(L'"') != std::wstring::npos ||
        MapCommand(letter, folder) != command) {
        return std::nullopt;
    }
    return folder;
}

std::optional<StartupRequest> ParseStartupRequest(std::vector<std::wstring> arguments,
                                                  const FullPathCheck& isAlreadyFull,
                                                  const EntryReader& reader) {
    // The one optional argument, last and once; the rest must then be one of
    // the plain forms exactly.
    const bool forAdministrators = !arguments.empty() && arguments.back() == kForAdministratorsFlag;
    if (forAdministrators) {
        arguments.pop_back();
    }
    if (arguments.size() == 3 && arguments[0] == kDeleteStartupEntryVerb &&
        IsDriveName(arguments[1]) && !arguments[2].empty() &&
        arguments[2].size() <= kMaxListedDataLength &&
        arguments[2].find(L'\0') == std::wstring::npos &&
        (reader.MappingOf({arguments[2], false}) || reader.MappingOf({arguments[2], true}))) {
        // Whether the entry still holds it is the run's to look at.
        return StartupRequest{StartupRequest::Kind::Delete, arguments[1], arguments[2],
                              forAdministrators};
    }
    if (arguments.size() != 3 || arguments[0] != kSetStartupEntryVerb ||
        !IsDriveName(arguments[1]) || arguments[2].size() > kMaxStartupCommandLength) {
        return std::nullopt;
    }
    const std::wstring& letter = arguments[1];
    const std::wstring& command = arguments[2];
    const auto folder = FolderOfMapCommand(letter, command);
    if (!folder || !IsFullFolderForm(*folder) || !isAlreadyFull(*folder)) {
        return std::nullopt;
    }
    return StartupRequest{StartupRequest::Kind::Set, letter, command, forAdministrators};
}

}  // namespace korvane
