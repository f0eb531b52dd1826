// Run values read as the drive mappings Windows makes when it runs them: any
// text is read without a fault; what is read is a drive and a folder that the
// documented command-line rules hand subst; every recorded command and every
// quoted folder reads back; and the case of the program's name and of the
// drive letter changes nothing.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/command_line.h"
#include "core/commands.h"
#include "core/drive_names.h"
#include "core/folder_path.h"
#include "core/run_entry.h"
#include "documented_parser.h"
#include "fuzz_input.h"
#include "property.h"

using namespace korvane;

namespace {

constexpr std::wstring_view kSystemFolder = L"C:\\Windows\\System32";

std::optional<RunEntryMapping> Read(std::wstring_view data) {
    return MappingOfRunEntry(data, kSystemFolder);
}

bool IsBlank(wchar_t c) {
    return c == L' ' || c == L'\t';
}

wchar_t Upper(wchar_t c) {
    return c >= L'a' && c <= L'z' ? c - L'a' + L'A' : c;
}

wchar_t Lower(wchar_t c) {
    return c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c;
}

std::wstring UpperAscii(std::wstring text) {
    for (wchar_t& c : text) {
        c = Upper(c);
    }
    return text;
}

// Where the program's name and the drive argument of a read entry lie: the
// name up to its closing quote or first blank, the drive argument up to the
// next blank outside quotes (it holds no backslash, or it would not be "L:").
struct Spans {
    std::size_t nameEnd = 0;
    std::size_t driveBegin = 0;
    std::size_t driveEnd = 0;
};

Spans SpansOf(std::wstring_view data) {
    Spans spans;
    spans.nameEnd = data.starts_with(L'"') ? data.find(L'"', 1) + 1 : data.find_first_of(L" \t");
    spans.driveBegin = data.find_first_not_of(L" \t", spans.nameEnd);
    bool quoted = false;
    spans.driveEnd = spans.driveBegin;
    while (spans.driveEnd < data.size() && (quoted || !IsBlank(data[spans.driveEnd]))) {
        quoted = quoted != (data[spans.driveEnd] == L'"');
        ++spans.driveEnd;
    }
    return spans;
}

// The data with the ASCII letters of its name and drive argument cased by
// pick(index, character).
template <typename Pick>
std::wstring Recased(std::wstring data, const Spans& spans, Pick pick) {
    for (std::size_t index = 0; index < data.size(); ++index) {
        const bool inName = index < spans.nameEnd;
        const bool inDrive = index >= spans.driveBegin && index < spans.driveEnd;
        if (inName || inDrive) {
            data[index] = pick(index, data[index]);
        }
    }
    return data;
}

void CheckRead(const std::wstring& data, std::uint8_t pattern) {
    const std::optional<RunEntryMapping> mapping = Read(data);
    if (!mapping) {
        return;
    }
    KORVANE_PROPERTY(mapping->letter.size() == 1);
    KORVANE_PROPERTY(mapping->letter[0] >= L'A' && mapping->letter[0] <= L'Z');
    KORVANE_PROPERTY(!mapping->folder.empty() && mapping->folder[0] != L'/');
    KORVANE_PROPERTY(data.size() <= kMaxStartupCommandLength);

    // The program is subst, and what follows it hands subst exactly the drive
    // and the folder by the documented rules.
    const Spans spans = SpansOf(data);
    std::wstring_view name = std::wstring_view(data).substr(0, spans.nameEnd);
    if (name.starts_with(L'"')) {
        name = name.substr(1, name.size() - 2);
    }
    const std::wstring upperName = UpperAscii(std::wstring(name));
    const std::wstring systemSubst = UpperAscii(std::wstring(kSystemFolder)) + L"\\SUBST";
    KORVANE_PROPERTY(upperName == L"SUBST" || upperName == L"SUBST.EXE" ||
                     upperName == systemSubst || upperName == systemSubst + L".EXE");
    const fuzz::ParsedArguments parsed =
        fuzz::ParseDocumentedArguments(std::wstring_view(data).substr(spans.nameEnd));
    KORVANE_PROPERTY(!parsed.reliesOnDoubledQuote);
    KORVANE_PROPERTY(parsed.arguments.size() == 2);
    KORVANE_PROPERTY(UpperAscii(parsed.arguments[0]) == mapping->letter + L":");
    KORVANE_PROPERTY(parsed.arguments[1] == mapping->folder);

    // The name and the drive letter in other ASCII cases.
    KORVANE_PROPERTY(Read(Recased(data, spans, [](std::size_t, wchar_t c) { return Upper(c); })) ==
                     mapping);
    KORVANE_PROPERTY(Read(Recased(data, spans, [](std::size_t, wchar_t c) { return Lower(c); })) ==
                     mapping);
    KORVANE_PROPERTY(Read(Recased(data, spans, [pattern](std::size_t index, wchar_t c) {
                         return (pattern >> (index % 8)) & 1 ? Upper(c) : Lower(c);
                     })) == mapping);
}

// Nothing else may stand where subst is handed the folder.
bool MayBeMappedFolder(const std::wstring& folder) {
    return !folder.empty() && folder[0] != L'/' && folder[0] != L'-' &&
           std::find_if(folder.begin(), folder.end(), [](wchar_t c) {
               return c < 0x20 || std::wstring_view(L"\"<>|?*").find(c) != std::wstring_view::npos;
           }) == folder.end();
}

std::optional<RunEntryMapping> Expected(const std::wstring& command, const std::wstring& letter,
                                        const std::wstring& folder) {
    if (command.size() > kMaxStartupCommandLength) {
        return std::nullopt;  // not run at log-on
    }
    return RunEntryMapping{letter, folder};
}

// The recorded command of a folder of full form reads back, by the bare name
// as recorded and by the system's full path.
void CheckRecorded(const std::wstring& letter, const std::wstring& folder) {
    if (!IsFullFolderForm(folder)) {
        return;
    }
    const std::wstring command = MapCommand(letter, folder);
    KORVANE_PROPERTY(Read(command) == Expected(command, letter, folder));
    const std::wstring byPath =
        L"\"" + std::wstring(kSystemFolder) + L"\\subst.exe\"" + command.substr(5);
    KORVANE_PROPERTY(Read(byPath) == Expected(byPath, letter, folder));
}

// Any text quoted by the system's rules is the folder subst is handed.
void CheckQuoted(const std::wstring& letter, const std::wstring& text) {
    const std::wstring command = L"subst " + letter + L": " + QuoteArgument(text);
    const std::optional<RunEntryMapping> expected =
        MayBeMappedFolder(text) ? Expected(command, letter, text) : std::nullopt;
    KORVANE_PROPERTY(Read(command) == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::wstring> texts = fuzz::TextsOf(data, size);
    const std::wstring letter(DriveNameTable[size % DriveNameTable.size()]);
    const std::uint8_t pattern = size > 0 ? data[0] : 0;
    for (const std::wstring& text : texts) {
        CheckRead(text, pattern);
        CheckQuoted(letter, text);
        for (const std::wstring& folder :
             {text, L"C:\\" + text, L"\\\\server\\share\\" + text, L"\\\\" + text}) {
            CheckRecorded(letter, folder);
        }
    }
    return 0;
}
