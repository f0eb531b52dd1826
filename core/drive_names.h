#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// The names offered for new drives: "C" to "Z". "A" and "B" belong to floppies.
inline constexpr std::array<std::wstring_view, 24> DriveNameTable = {
    L"C", L"D", L"E", L"F", L"G", L"H", L"I", L"J", L"K", L"L", L"M", L"N",
    L"O", L"P", L"Q", L"R", L"S", L"T", L"U", L"V", L"W", L"X", L"Y", L"Z"};

// True when name is exactly one of the table's names (case counts).
bool IsDriveName(std::wstring_view name);

// The text with its ASCII letters in upper case: a value name as the
// registry compares names ("g" and "G" are one value).
std::wstring UpperAscii(std::wstring text);

// The letters of a logical-drive mask, bit 0 = "A" ... bit 25 = "Z".
std::vector<std::wstring> InstalledLetters(std::uint32_t mask);

// The table's names that are not among the installed letters, in table order.
std::vector<std::wstring> FreeNames(const std::vector<std::wstring>& installed);

// Whether the mask has the bit of a drive letter ("A" to "Z"); false for
// any other text.
bool LetterInMask(std::uint32_t mask, std::wstring_view letter);

// The bit of a name that is one Latin letter, in either case; 0 for any
// other text.
std::uint32_t MaskOfLetter(std::wstring_view name);

// The drive mask of the names that are one Latin letter, in either case (the
// subkeys of the remembered network drives, one per letter); any other name
// adds nothing.
std::uint32_t MaskOfDriveLetters(const std::vector<std::wstring>& names);

}  // namespace korvane
