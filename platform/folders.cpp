#include "platform/folders.h"

#include <windows.h>

#include "core/folder_path.h"

namespace korvane {

std::wstring FullPath(const std::wstring& path) {
    if (path.empty()) {
        return {};
    }
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) {
            return {};
        }
        if (length < full.size()) {
            full.resize(length);
            return full;
        }
        full.resize(length);  // the size asked for, terminator included
    }
}

std::wstring FolderFromTyped(const std::wstring& typed) {
    return WithoutTrailingBackslash(FullPath(WithoutSurroundings(typed)));
}

bool IsExistingFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsAlreadyFull(const std::wstring& path) {
    return !path.empty() && FullPath(path) == path;
}

bool IsFullFolderPath(const std::wstring& path) {
    return IsFullFolderForm(path) && IsAlreadyFull(path);
}

}  // namespace korvane
