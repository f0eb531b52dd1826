// The elevated run's request parser: whatever it accepts is exactly one of its
// two forms, written the one way the program writes it, for a folder of full
// form short enough to run at log-on; and the request the program makes for
// any such folder is accepted.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/commands.h"
#include "core/drive_names.h"
#include "core/folder_path.h"
#include "core/startup_request.h"
#include "fuzz_input.h"
#include "property.h"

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

void CheckAccepted(const std::vector<std::wstring>& arguments, const StartupRequest& request) {
    KORVANE_PROPERTY(IsDriveName(request.letter));
    if (request.kind == StartupRequest::Kind::Delete) {
        KORVANE_PROPERTY(request.command.empty());
        KORVANE_PROPERTY(arguments == DeleteEntryArguments(request.letter));
        return;
    }
    KORVANE_PROPERTY(request.kind == StartupRequest::Kind::Set);
    KORVANE_PROPERTY(arguments == SetEntryArguments(request.letter, request.command));
    KORVANE_PROPERTY(request.command.size() <= kMaxStartupCommandLength);
    const auto folder = FolderOfMapCommand(request.letter, request.command);
    KORVANE_PROPERTY(folder.has_value());
    KORVANE_PROPERTY(IsFullFolderForm(*folder));
    KORVANE_PROPERTY(IsAlreadyFull(*folder));
    KORVANE_PROPERTY(MapCommand(request.letter, *folder) == request.command);
}

void CheckRequestForFolder(const std::wstring& letter, const std::wstring& folder) {
    if (!IsFullFolderForm(folder)) {
        return;
    }
    const std::wstring command = MapCommand(letter, folder);
    KORVANE_PROPERTY(FolderOfMapCommand(letter, command) == folder);
    const auto request = ParseStartupRequest(SetEntryArguments(letter, command), IsAlreadyFull);
    const bool fits = command.size() <= kMaxStartupCommandLength;
    KORVANE_PROPERTY(request.has_value() == (fits && IsAlreadyFull(folder)));
    if (request) {
        KORVANE_PROPERTY(request->kind == StartupRequest::Kind::Set);
        KORVANE_PROPERTY(request->letter == letter);
        KORVANE_PROPERTY(request->command == command);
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
    }
    return 0;
}
