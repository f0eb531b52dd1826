#pragma once

#include <string>
#include <vector>

namespace korvane {

// The arguments after the program's name in a command line, as the system's
// parser (CommandLineToArgvW) splits them. The parser is the shell's, loaded
// on first call: a line that is the program's name alone does without it.
std::vector<std::wstring> ArgumentsOf(const std::wstring& commandLine);

}  // namespace korvane
