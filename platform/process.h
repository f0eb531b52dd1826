#pragma once

#include <string>

namespace korvane {

// Starts a command line such as "subst X: C:\Temp" with a shown window and
// goes on at once: nothing waits for it or looks at how it ended.
void RunCommand(const std::wstring& commandLine);

// The program a bare command name stands for: the system folder's <name>.exe.
std::wstring SystemProgramPath(const std::wstring& commandLine);

}  // namespace korvane
