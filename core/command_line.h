#pragma once

#include <string>
#include <vector>

namespace korvane {

// One argument quoted so that the system's command-line parser
// (CommandLineToArgvW, the C runtime) gives it back unchanged: spaces, quotes
// and backslashes before a quote included.
std::wstring QuoteArgument(const std::wstring& argument);

// Arguments joined by spaces, each quoted as above.
std::wstring JoinArguments(const std::vector<std::wstring>& arguments);

}  // namespace korvane
