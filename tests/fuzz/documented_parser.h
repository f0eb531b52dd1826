#pragma once

// The command-line rules that Microsoft documents for the C runtime and
// CommandLineToArgvW ("Parsing C++ command-line arguments"), written anew to
// check the quoting against them without Windows:
//  - arguments are separated by spaces and tabs outside double quotes;
//  - a double quote opens or closes a quoted part, which may sit inside an
//    argument and is not part of it;
//  - 2N backslashes and a quote are N backslashes, and the quote opens or
//    closes; 2N+1 backslashes and a quote are N backslashes and a literal quote;
//  - backslashes not before a quote are literal;
//  - inside a quoted part, two quotes are one literal quote. Here the system's
//    parsers have differed (CommandLineToArgvW and older runtimes also close
//    the quoted part), so a line that relies on this rule is marked.
// The program's name, which has rules of its own, is not read here: the caller
// hands the rest of the line.

#include <string>
#include <string_view>
#include <vector>

namespace korvane::fuzz {

struct ParsedArguments {
    std::vector<std::wstring> arguments;
    bool reliesOnDoubledQuote = false;
};

inline ParsedArguments ParseDocumentedArguments(std::wstring_view line) {
    ParsedArguments parsed;
    const auto isBlank = [](wchar_t c) { return c == L' ' || c == L'\t'; };
    std::size_t index = 0;
    for (;;) {
        while (index < line.size() && isBlank(line[index])) {
            ++index;
        }
        if (index == line.size()) {
            return parsed;
        }
        std::wstring argument;
        bool quoted = false;
        while (index < line.size() && (quoted || !isBlank(line[index]))) {
            const wchar_t character = line[index];
            if (character == L'\\') {
                std::size_t backslashes = 0;
                while (index < line.size() && line[index] == L'\\') {
                    ++backslashes;
                    ++index;
                }
                if (index < line.size() && line[index] == L'"') {
                    argument.append(backslashes / 2, L'\\');
                    if (backslashes % 2 == 1) {
                        argument += L'"';
                        ++index;
                    }
                    // An even count leaves the quote to open or close below.
                } else {
                    argument.append(backslashes, L'\\');
                }
                continue;
            }
            if (character == L'"') {
                if (quoted && index + 1 < line.size() && line[index + 1] == L'"') {
                    parsed.reliesOnDoubledQuote = true;
                    argument += L'"';
                    index += 2;
                    continue;
                }
                quoted = !quoted;
                ++index;
                continue;
            }
            argument += character;
            ++index;
        }
        parsed.arguments.push_back(std::move(argument));
    }
}

}  // namespace korvane::fuzz
