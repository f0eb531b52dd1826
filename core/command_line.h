#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// One argument quoted so that the system's command-line parser
// (CommandLineToArgvW, the C runtime) gives it back unchanged: spaces, quotes
// and backslashes before a quote included.
std::wstring QuoteArgument(const std::wstring& argument);

// Arguments joined by spaces, each quoted as above.
std::wstring JoinArguments(const std::vector<std::wstring>& arguments);

// False only for a command line that surely holds the program's name alone
// (quoted or not, then nothing but spaces and tabs), so that the system's
// parser need not be loaded for it; any other line may hold arguments.
bool MayHoldArguments(std::wstring_view commandLine);

}  // namespace korvane
