#include "core/command_line.h"

namespace korvane {

std::wstring QuoteArgument(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        return argument;
    }
    // Backslashes are literal unless they precede a quote: then each one is
    // doubled, and the quote itself is escaped. The closing quote counts too.
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t character : argument) {
        if (character == L'\\') {
            ++backslashes;
            continue;
        }
        if (character == L'"') {
            quoted.append(backslashes * 2 + 1, L'\\');
        } else {
            quoted.append(backslashes, L'\\');
        }
        backslashes = 0;
        quoted += character;
    }
    quoted.append(backslashes * 2, L'\\');
    quoted += L'"';
    return quoted;
}

std::wstring JoinArguments(const std::vector<std::wstring>& arguments) {
    std::wstring line;
    for (const std::wstring& argument : arguments) {
        if (!line.empty()) {
            line += L' ';
        }
        line += QuoteArgument(argument);
    }
    return line;
}

bool MayHoldArguments(std::wstring_view commandLine) {
    std::wstring_view rest = commandLine;
    if (rest.starts_with(L'"')) {
        const size_t closing = rest.find(L'"', 1);
        if (closing == std::wstring_view::npos) {
            return true;  // an unclosed quote: left to the parser
        }
        rest.remove_prefix(closing + 1);
    } else {
        const size_t end = rest.find_first_of(L" \t\"");
        if (end == 0 || (end != std::wstring_view::npos && rest[end] == L'"')) {
            return true;  // an empty name or a quote inside it: left to the parser
        }
        rest.remove_prefix(end == std::wstring_view::npos ? rest.size() : end);
    }
    return rest.find_first_not_of(L" \t") != std::wstring_view::npos;
}

}  // namespace korvane
