#pragma once

#include <string>

namespace korvane {

// "subst L: P", the path in double quotes when it holds a space.
std::wstring MapCommand(const std::wstring& letter, const std::wstring& path);

// "subst L: /D".
std::wstring UnmapCommand(const std::wstring& letter);

}  // namespace korvane
