#pragma once

#include <string>

namespace korvane {

// A line of the mapping list: "  L  <=>  P". The drive name is always its
// third character, which is all that is ever read back.
std::wstring NewListingLine(const std::wstring& letter, const std::wstring& path);

// The line for a recorded start-up command ("subst L: P"): "  L  <=> P",
// quotes dropped. Cuts by position, whatever the text holds.
std::wstring StoredListingLine(const std::wstring& data);

// The third character of the line, or "" for a shorter line.
std::wstring LetterOfLine(const std::wstring& line);

}  // namespace korvane
