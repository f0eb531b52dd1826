#include "core/folder_path.h"

#include <cstdint>
#include <string_view>

namespace korvane {
namespace {

constexpr std::wstring_view kUncStart = L"\\\\";

bool IsName(std::wstring_view part) {
    if (part.empty() || part == L"." || part == L"..") {
        return false;
    }
    for (const wchar_t character : part) {
        if (character < 0x20 ||
            std::wstring_view(L"<>:\"/|?*").find(character) != std::wstring_view::npos) {
            return false;
        }
    }
    return true;
}

bool AllPartsAreNames(std::wstring_view path) {
    for (std::size_t start = 0;;) {
        const std::size_t end = path.find(L'\\', start);
        if (!IsName(path.substr(start, end - start))) {
            return false;
        }
        if (end == std::wstring_view::npos) {
            return true;
        }
        start = end + 1;
    }
}

}  // namespace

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

bool IsUncPath(const std::wstring& path) {
    if (!path.starts_with(kUncStart)) {
        return false;
    }
    const std::wstring_view rest = std::wstring_view(path).substr(kUncStart.size());
    const std::size_t serverEnd = rest.find(L'\\');
    if (serverEnd == std::wstring_view::npos) {
        return false;
    }
    const std::wstring_view server = rest.substr(0, serverEnd);
    const std::wstring_view share =
        rest.substr(serverEnd + 1, rest.find(L'\\', serverEnd + 1) - (serverEnd + 1));
    // "?" and "." are no names: the long-path and device forms are refused here.
    return IsName(server) && IsName(share);
}

bool IsFullFolderForm(const std::wstring& path) {
    if (IsDriveAbsolute(path)) {
        const std::wstring_view rest = std::wstring_view(path).substr(3);
        return rest.empty() || AllPartsAreNames(rest);
    }
    if (IsUncPath(path)) {
        const std::wstring_view rest = std::wstring_view(path).substr(kUncStart.size());
        return AllPartsAreNames(rest);
    }
    return false;
}

std::wstring ReachableFolder(const std::wstring& folder, const DriveLetterLookup& lookup) {
    std::wstring reached = folder;
    std::uint32_t lettersFollowed = 0;
    // A drive root may come without its backslash ("Z:").
    while (IsDriveAbsolute(reached) || (reached.size() == 2 && IsDriveAbsolute(reached + L"\\"))) {
        const wchar_t letter = reached[0] >= L'a' ? reached[0] - L'a' + L'A' : reached[0];
        const std::uint32_t bit = 1u << (letter - L'A');
        if (lettersFollowed & bit) {
            return folder;  // a loop: no form of it reaches anything
        }
        lettersFollowed |= bit;
        const std::optional<std::wstring> standsFor = lookup(letter);
        if (!standsFor) {
            return reached;  // a drive of its own
        }
        const std::wstring target = WithoutTrailingBackslash(*standsFor);
        if (!IsFullFolderForm(target)) {
            return reached;
        }
        const std::wstring rest = reached.size() > 3 ? reached.substr(3) : std::wstring();
        reached = rest.empty()             ? target
                  : target.back() == L'\\' ? target + rest
                                           : target + L'\\' + rest;
    }
    return reached;
}

}  // namespace korvane
