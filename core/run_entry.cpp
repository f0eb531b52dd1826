#include "core/run_entry.h"

#include <algorithm>
#include <vector>

#include "core/folder_path.h"

namespace korvane {
namespace {

bool IsBlank(wchar_t character) {
    return character == L' ' || character == L'\t';
}

bool IsAsciiLetter(wchar_t character) {
    return (character >= L'A' && character <= L'Z') || (character >= L'a' && character <= L'z');
}

wchar_t AsciiUpper(wchar_t character) {
    return character >= L'a' && character <= L'z' ? character - L'a' + L'A' : character;
}

// File names compare without regard to case; only the ASCII letters are folded
// here, so that no other character can stand in for one of "subst".
bool EqualIgnoringAsciiCase(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t index = 0; index < a.size(); ++index) {
        if (AsciiUpper(a[index]) != AsciiUpper(b[index])) {
            return false;
        }
    }
    return true;
}

struct ProgramAndArguments {
    std::wstring_view program;
    std::wstring_view arguments;
};

// The program's name as the system reads it from a command line: up to the
// closing quote when it starts with one, up to the first blank otherwise. A
// space must follow: a tab, or an argument glued to a closing quote, ends the
// name for some of the system's readers of the line and not for others.
std::optional<ProgramAndArguments> SplitProgram(std::wstring_view line) {
    std::size_t nameEnd = 0;
    std::wstring_view program;
    if (line.starts_with(L'"')) {
        const std::size_t closing = line.find(L'"', 1);
        if (closing == std::wstring_view::npos) {
            return std::nullopt;
        }
        program = line.substr(1, closing - 1);
        nameEnd = closing + 1;
    } else {
        nameEnd = std::min(line.find_first_of(L" \t"), line.size());
        program = line.substr(0, nameEnd);
        if (program.find(L'"') != std::wstring_view::npos) {
            return std::nullopt;  // a quote inside the name: read differently by different parsers
        }
    }
    if (nameEnd >= line.size() || line[nameEnd] != L' ') {
        return std::nullopt;
    }
    return ProgramAndArguments{program, line.substr(nameEnd)};
}

// "subst" or "subst.exe" (the system adds ".exe" to a name without extension),
// bare (found through the search path, where the system folder comes before
// the folders anyone may write to) or by its full path in the system folder.
bool IsSystemSubst(std::wstring_view program, std::wstring_view systemFolder) {
    std::wstring_view name = program;
    const std::size_t lastBackslash = program.rfind(L'\\');
    if (lastBackslash != std::wstring_view::npos) {
        if (systemFolder.ends_with(L'\\')) {
            systemFolder.remove_suffix(1);
        }
        if (systemFolder.empty() ||
            !EqualIgnoringAsciiCase(program.substr(0, lastBackslash), systemFolder)) {
            return false;
        }
        name = program.substr(lastBackslash + 1);
    }
    return EqualIgnoringAsciiCase(name, L"subst") || EqualIgnoringAsciiCase(name, L"subst.exe");
}

// The arguments split as the C runtime and CommandLineToArgvW do: blanks
// separate them outside quotes; 2N backslashes before a quote are N and the
// quote opens or closes, 2N+1 are N and a literal quote; other backslashes
// are literal. Nothing for two quotes inside a quoted part, where those
// parsers have not always agreed.
std::optional<std::vector<std::wstring>> SplitArguments(std::wstring_view line) {
    std::vector<std::wstring> arguments;
    std::wstring argument;
    bool started = false;
    bool quoted = false;
    std::size_t backslashes = 0;
    for (std::size_t index = 0; index < line.size(); ++index) {
        const wchar_t character = line[index];
        if (character == L'\\') {
            ++backslashes;
            started = true;
            continue;
        }
        if (character == L'"') {
            argument.append(backslashes / 2, L'\\');
            started = true;
            if (backslashes % 2 == 1) {
                argument += L'"';
            } else if (quoted && index + 1 < line.size() && line[index + 1] == L'"') {
                return std::nullopt;
            } else {
                quoted = !quoted;
            }
            backslashes = 0;
            continue;
        }
        argument.append(backslashes, L'\\');
        backslashes = 0;
        if (IsBlank(character) && !quoted) {
            if (started) {
                arguments.push_back(std::move(argument));
                argument.clear();
                started = false;
            }
            continue;
        }
        argument += character;
        started = true;
    }
    argument.append(backslashes, L'\\');
    if (started) {
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

// A folder subst may map: not a switch ('/', or '-' which some programs read
// as one), and no character that no Windows path holds ('?' also keeps out
// the "\\?\" form, which subst is not known to take).
bool MayBeMappedFolder(std::wstring_view folder) {
    if (folder.empty() || folder.front() == L'/' || folder.front() == L'-') {
        return false;
    }
    for (const wchar_t character : folder) {
        if (character < 0x20 ||
            std::wstring_view(L"\"<>|?*").find(character) != std::wstring_view::npos) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<RunEntryMapping> MappingOfRunEntry(std::wstring_view data,
                                                 std::wstring_view systemFolder) {
    // Longer command lines are not run at log-on.
    if (data.size() > kMaxStartupCommandLength) {
        return std::nullopt;
    }
    const std::optional<ProgramAndArguments> split = SplitProgram(data);
    if (!split || !IsSystemSubst(split->program, systemFolder)) {
        return std::nullopt;
    }
    const std::optional<std::vector<std::wstring>> arguments = SplitArguments(split->arguments);
    if (!arguments || arguments->size() != 2) {
        return std::nullopt;
    }
    const std::wstring& drive = (*arguments)[0];
    const std::wstring& folder = (*arguments)[1];
    if (drive.size() != 2 || !IsAsciiLetter(drive[0]) || drive[1] != L':' ||
        !MayBeMappedFolder(folder)) {
        return std::nullopt;
    }
    return RunEntryMapping{std::wstring(1, AsciiUpper(drive[0])), folder};
}

}  // namespace korvane
