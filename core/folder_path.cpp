#include "core/folder_path.h"

namespace korvane {

std::wstring WithoutSurroundings(const std::wstring& typed) {
    const auto first = typed.find_first_not_of(L' ');
    if (first == std::wstring::npos) {
        return {};
    }
    std::wstring path = typed.substr(first, typed.find_last_not_of(L' ') - first + 1);
    if (path.size() >= 2 && path.front() == L'"' && path.back() == L'"') {
        path = path.substr(1, path.size() - 2);
    }
    return path;
}

std::wstring WithoutTrailingBackslash(const std::wstring& path) {
    std::wstring result = path;
    while (result.size() > 1 && result.back() == L'\\' &&
           !(result.size() == 3 && result[1] == L':')) {
        result.pop_back();
    }
    return result;
}

bool IsDriveAbsolute(const std::wstring& path) {
    if (path.size() < 3 || path[1] != L':' || path[2] != L'\\') {
        return false;
    }
    const wchar_t letter = path[0];
    return (letter >= L'A' && letter <= L'Z') || (letter >= L'a' && letter <= L'z');
}

}  // namespace korvane
