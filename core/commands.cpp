#include "core/commands.h"

namespace korvane {

std::wstring MapCommand(const std::wstring& letter, const std::wstring& path) {
    // Only the space splits a command-line argument for subst; tabs are left alone
    // so that stored entries read back the same way everywhere.
    const bool needsQuotes = path.find(L' ') != std::wstring::npos;
    const std::wstring quoted = needsQuotes ? L"\"" + path + L"\"" : path;
    return L"subst " + letter + L": " + quoted;
}

std::wstring UnmapCommand(const std::wstring& letter) {
    return L"subst " + letter + L": /D";
}

}  // namespace korvane
