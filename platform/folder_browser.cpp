#include "platform/folder_browser.h"

#include <shlobj.h>

#include <array>
#include <vector>

#include "platform/handles.h"
#include "platform/ole_scope.h"

namespace korvane {
namespace {

// Only file-system folders, no network folders below the domain, an edit box
// for the folder's name, the resizable browser with its new-folder button.
constexpr UINT kBrowseFlags =
    BIF_RETURNONLYFSDIRS | BIF_DONTGOBELOWDOMAIN | BIF_EDITBOX | BIF_NEWDIALOGSTYLE;
static_assert(kBrowseFlags == 0x53);

// An item identifier list the browser handed out, freed through the shell's allocator.
struct ItemIdListTraits {
    using pointer = PIDLIST_ABSOLUTE;
    static pointer invalid() noexcept { return nullptr; }
    static void close(pointer list) noexcept {
        unique_com<IMalloc> allocator;
        if (SUCCEEDED(SHGetMalloc(allocator.put()))) {
            allocator.get()->Free(list);
        }
    }
};
using unique_item_id_list = unique_handle<ItemIdListTraits>;

}  // namespace

std::optional<std::wstring> BrowseForFolder(HWND owner, const std::wstring& title) {
    // The new-style browser hosts OLE controls: the thread needs OLE while it is open.
    OleScope ole;
    // The browser's display name.
    std::array<wchar_t, MAX_PATH> buffer{};
    BROWSEINFOW request{};
    request.hwndOwner = owner;
    request.pidlRoot = nullptr;  // the desktop
    request.pszDisplayName = buffer.data();
    request.lpszTitle = title.c_str();
    request.ulFlags = kBrowseFlags;

    unique_item_id_list chosen(SHBrowseForFolderW(&request));
    if (!chosen) {
        return std::nullopt;
    }
    // The display name buffer still holds "Documents", which would pass for a
    // relative path: a folder without a path of its own gives "". The path is
    // read whole, also beyond MAX_PATH, so that a long one is never cut.
    std::vector<wchar_t> path(32768, L'\0');
    if (!SHGetPathFromIDListEx(chosen.get(), path.data(), static_cast<DWORD>(path.size()),
                               GPFIDL_DEFAULT)) {
        return std::wstring();
    }
    path.back() = L'\0';
    return std::wstring(path.data());
}

}  // namespace korvane
