#include "core/drive_names.h"

#include <algorithm>

namespace korvane {

bool IsDriveName(std::wstring_view name) {
    return std::find(DriveNameTable.begin(), DriveNameTable.end(), name) != DriveNameTable.end();
}

std::wstring UpperAscii(std::wstring text) {
    for (wchar_t& character : text) {
        if (character >= L'a' && character <= L'z') {
            character = static_cast<wchar_t>(character - L'a' + L'A');
        }
    }
    return text;
}

std::vector<std::wstring> InstalledLetters(std::uint32_t mask) {
    std::vector<std::wstring> letters;
    for (int bit = 0; bit < 26; ++bit) {
        if (mask & (std::uint32_t{1} << bit)) {
            letters.emplace_back(1, static_cast<wchar_t>(L'A' + bit));
        }
    }
    return letters;
}

std::vector<std::wstring> FreeNames(const std::vector<std::wstring>& installed) {
    std::vector<std::wstring> names;
    for (std::wstring_view name : DriveNameTable) {
        if (std::find(installed.begin(), installed.end(), name) == installed.end()) {
            names.emplace_back(name);
        }
    }
    return names;
}

bool LetterInMask(std::uint32_t mask, std::wstring_view letter) {
    return letter.size() == 1 && letter[0] >= L'A' && letter[0] <= L'Z' &&
           ((mask >> (letter[0] - L'A')) & 1u) != 0;
}

std::uint32_t MaskOfLetter(std::wstring_view name) {
    if (name.size() != 1) {
        return 0;
    }
    const wchar_t letter = name[0];
    if (letter >= L'A' && letter <= L'Z') {
        return std::uint32_t{1} << (letter - L'A');
    }
    if (letter >= L'a' && letter <= L'z') {
        return std::uint32_t{1} << (letter - L'a');
    }
    return 0;
}

std::uint32_t MaskOfDriveLetters(const std::vector<std::wstring>& names) {
    std::uint32_t mask = 0;
    for (const std::wstring& name : names) {
        mask |= MaskOfLetter(name);
    }
    return mask;
}

}  // namespace korvane
