// The elevated run's request parser: whatever it accepts is exactly one of its
// two forms (with or without the trailing /for-administrators), written the
// one way the program writes it, for a folder of full form short enough to
// run at log-on; and the request the program makes for any such folder is
// accepted. The log-on task made for an accepted set runs, read back with an
// XML parser, subst with exactly the entry's arguments, or is not made at all
// when the folder holds what it cannot carry.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/commands.h"
#include "core/drive_names.h"
#include "core/folder_path.h"
#include "core/run_entry.h"
#include "core/startup_request.h"
#include "core/task_definition.h"
#include "fuzz_input.h"
#include "property.h"
#include "../core/task_xml_reader.h"

using namespace korvane;

namespace {

// What the system's completion to a full path would change in a path of full
// form: a part ending in a dot or a space loses it. Stricter than the system,
// which may keep such a part when it is not the last.
bool IsAlreadyFull(const std::wstring& path) {
    for (std::size_t end = path.find(L'\\');; end = path.find(L'\\', end + 1)) {
        const std::size_t partEnd = end == std::wstring::npos ? path.size() : end;
        if (partEnd > 0 && (path[partEnd - 1] == L'.' || path[partEnd - 1] == L' ')) {
            return false;
        }
        if (end == std::wstring::npos) {
            return true;
        }
    }
}

const std::wstring kSubst = L"C:\\Windows\\system32\\subst.exe";

// Whether the text holds what XML 1.0 cannot carry, or what the Task
// Scheduler would expand: the only reasons for no definition.
bool Uncarriable(const std::wstring& text) {
    if (std::count(text.begin(), text.end(), L'%') >= 2) {
        return true;
    }
    for (std::size_t index = 0; index < text.size(); ++index) {
        const std::uint32_t unit = static_cast<std::uint32_t>(text[index]);
        if (unit < 0x20 || unit == 0xFFFE || unit >= 0xFFFF) {
            return true;
        }
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return true;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (index + 1 == text.size() || text[index + 1] < 0xDC00 || text[index + 1] > 0xDFFF) {
                return true;
            }
            ++index;
        }
    }
    return false;
}

void CheckTaskDefinition(const std::wstring& command) {
    const auto xml = LogonTaskDefinition(kSubst, command);
    KORVANE_PROPERTY(xml.has_value() == !Uncarriable(command));
    if (!xml) {
        return;
    }
    const auto fields = testing::ReadTaskXml(*xml);
    KORVANE_PROPERTY(fields.has_value());
    KORVANE_PROPERTY(fields->at("Task/Actions/Exec/Command") == kSubst);
    KORVANE_PROPERTY(L"subst " + fields->at("Task/Actions/Exec/Arguments") == command);
    KORVANE_PROPERTY(!fields->contains("Task/Actions/Exec#2"));
    KORVANE_PROPERTY(fields->at("Task/Principals/Principal/GroupId") == L"S-1-5-32-544");
}

void CheckAccepted(const std::vector<std::wstring>& arguments, const StartupRequest& request) {
    KORVANE_PROPERTY(IsDriveName(request.letter));
    if (request.kind == StartupRequest::Kind::Delete) {
        // Only data the listing reads as a mapping is ever carried to a delete.
        KORVANE_PROPERTY(MappingOfRunEntry(request.command, L"").has_value());
        KORVANE_PROPERTY(arguments == DeleteEntryArguments(request.letter, request.command,
                                                           request.forAdministrators));
        return;
    }
    KORVANE_PROPERTY(request.kind == StartupRequest::Kind::Set);
    KORVANE_PROPERTY(arguments ==
                     SetEntryArguments(request.letter, request.command, request.forAdministrators));
    KORVANE_PROPERTY(request.command.size() <= kMaxStartupCommandLength);
    const auto folder = FolderOfMapCommand(request.letter, request.command);
    KORVANE_PROPERTY(folder.has_value());
    KORVANE_PROPERTY(IsFullFolderForm(*folder));
    KORVANE_PROPERTY(IsAlreadyFull(*folder));
    KORVANE_PROPERTY(MapCommand(request.letter, *folder) == request.command);
    CheckTaskDefinition(request.command);
}

void CheckRequestForFolder(const std::wstring& letter, const std::wstring& folder) {
    if (!IsFullFolderForm(folder)) {
        return;
    }
    const std::wstring command = MapCommand(letter, folder);
    KORVANE_PROPERTY(FolderOfMapCommand(letter, command) == folder);
    const bool fits = command.size() <= kMaxStartupCommandLength;
    for (const bool forAdministrators : {false, true}) {
        const auto request = ParseStartupRequest(
            SetEntryArguments(letter, command, forAdministrators), IsAlreadyFull);
        KORVANE_PROPERTY(request.has_value() == (fits && IsAlreadyFull(folder)));
        if (request) {
            KORVANE_PROPERTY(request->kind == StartupRequest::Kind::Set);
            KORVANE_PROPERTY(request->letter == letter);
            KORVANE_PROPERTY(request->command == command);
            KORVANE_PROPERTY(request->forAdministrators == forAdministrators);
        }
    }
    if (fits && IsAlreadyFull(folder)) {
        CheckTaskDefinition(command);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::wstring> arguments = fuzz::TextsOf(data, size);
    if (const auto request = ParseStartupRequest(arguments, IsAlreadyFull)) {
        CheckAccepted(arguments, *request);
    }

    // Each text as a folder, and as a name below a drive root and a share, so
    // that most inputs make some folder of full form.
    const std::wstring letter(DriveNameTable[size % DriveNameTable.size()]);
    for (const std::wstring& text : arguments) {
        for (const std::wstring& folder :
             {text, L"C:\\" + text, L"\\\\server\\share\\" + text, L"\\\\" + text}) {
            CheckRequestForFolder(letter, folder);
        }
        // Each text as a delete's data: taken exactly when it maps a drive.
        const auto request = ParseStartupRequest(DeleteEntryArguments(letter, text), IsAlreadyFull);
        KORVANE_PROPERTY(request.has_value() == (MappingOfRunEntry(text, L"").has_value() &&
                                                 text.size() <= kMaxListedDataLength &&
                                                 text.find(L'\0') == std::wstring::npos));
    }
    return 0;
}
