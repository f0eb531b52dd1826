#include "core/device_paths.h"

#include <string_view>

#include "core/folder_path.h"

namespace korvane {
namespace {

bool StartsWithIgnoringAsciiCase(std::wstring_view text, std::wstring_view start) {
    if (text.size() < start.size()) {
        return false;
    }
    for (std::size_t index = 0; index < start.size(); ++index) {
        const auto lower = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c; };
        if (lower(text[index]) != lower(start[index])) {
            return false;
        }
    }
    return true;
}

// After the prefix, both forms read "C:\..." or "UNC\server\share\...".
std::optional<std::wstring> PathAfterPrefix(const std::wstring& name, std::wstring_view prefix) {
    if (!name.starts_with(prefix)) {
        return std::nullopt;
    }
    const std::wstring_view rest = std::wstring_view(name).substr(prefix.size());
    constexpr std::wstring_view kUnc = L"UNC\\";
    if (StartsWithIgnoringAsciiCase(rest, kUnc)) {
        std::wstring path = L"\\\\" + std::wstring(rest.substr(kUnc.size()));
        return IsUncPath(path) ? std::optional(path) : std::nullopt;
    }
    std::wstring path(rest);
    return IsDriveAbsolute(path) ? std::optional(path) : std::nullopt;
}

}  // namespace

std::optional<std::wstring> FolderOfDeviceTarget(const std::wstring& target) {
    return PathAfterPrefix(target, L"\\??\\");
}

std::optional<std::wstring> PathOfFinalName(const std::wstring& finalName) {
    return PathAfterPrefix(finalName, L"\\\\?\\");
}

}  // namespace korvane
