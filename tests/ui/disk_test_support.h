// Helpers of the tests that create and remove drives: ticking names, typing
// paths, pressing buttons, a scratch folder tree and the expected commands.
#pragma once

#include <windows.h>
#include <winnetwk.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "tests/platform/remembered_connection.h"
#include "ui_test_support.h"

namespace korvane::ui::testing {

inline std::vector<std::wstring> ListItems(const TListBox& list) {
    std::vector<std::wstring> items;
    for (int index = 0; index < list.Count(); ++index) {
        items.push_back(list.Item(index));
    }
    return items;
}

inline std::vector<std::wstring> TickedItems(const TCheckListBox& list) {
    std::vector<std::wstring> ticked;
    for (int index = 0; index < list.Count(); ++index) {
        if (list.Checked(index)) {
            ticked.push_back(list.Item(index));
        }
    }
    return ticked;
}

// Clicks into the tick box of a name in the free-name list, as the user does
// once the name is scrolled into view.
inline void TickName(const std::wstring& name) {
    TCheckListBox& list = Form1->CheckListBox1;
    const int index = list.IndexOf(name);
    ASSERT_GE(index, 0) << "no free name " << ::testing::PrintToString(name);
    SendMessageW(list.Handle(), LB_SETTOPINDEX, static_cast<WPARAM>(index), 0);
    const RECT box = list.TickBoxRect(index);
    ClickAt(list.Handle(), {(box.left + box.right) / 2, (box.top + box.bottom) / 2});
}

// Replaces a text box's text by typing, character by character.
inline void TypeInto(HWND edit, const std::wstring& text) {
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SendMessageW(edit, WM_CHAR, VK_BACK, 0);
    for (wchar_t character : text) {
        SendMessageW(edit, WM_CHAR, character, 1);
    }
}

inline void Press(const TControl& button) {
    ClickAt(button.Handle(), ClientCentre(button.Handle()));
}

// A network drive the user's profile remembers but has not reconnected (its
// record under HKCU\Network). The program looks there only to see whether
// any is recorded; it reads the remembered drives through the network's
// enumeration (WNetOpenEnum with RESOURCE_REMEMBERED), and Listed() says
// whether that lists this one: Wine 8's mpr has no network provider and
// answers ERROR_NO_NETWORK, so under Wine it lists none and a test can only
// say so.
class RememberedNetworkDrive {
  public:
    explicit RememberedNetworkDrive(const std::wstring& letter)
        : letter_(letter), record_(letter) {}

    // Whether the system's enumeration of remembered connections lists it.
    bool Listed() const {
        HANDLE enumeration = nullptr;
        if (WNetOpenEnumW(RESOURCE_REMEMBERED, RESOURCETYPE_DISK, 0, nullptr, &enumeration) !=
            NO_ERROR) {
            return false;
        }
        bool listed = false;
        std::vector<NETRESOURCEW> entries(256);
        DWORD count = 0xFFFFFFFF;
        auto size = static_cast<DWORD>(entries.size() * sizeof(NETRESOURCEW));
        while (!listed &&
               WNetEnumResourceW(enumeration, &count, entries.data(), &size) == NO_ERROR) {
            for (DWORD index = 0; index < count; ++index) {
                const wchar_t* local = entries[index].lpLocalName;
                listed = listed || (local && letter_ + L":" == local);
            }
            count = 0xFFFFFFFF;
            size = static_cast<DWORD>(entries.size() * sizeof(NETRESOURCEW));
        }
        WNetCloseEnum(enumeration);
        return listed;
    }
    static constexpr char kNotListedHere[] =
        "this system's network lists no remembered drive (Wine 8's mpr has no network "
        "provider: WNetOpenEnum answers ERROR_NO_NETWORK); checked on Windows only";

  private:
    std::wstring letter_;
    korvane::testing::RememberedConnectionRecord record_;
};

// The command a mapping starts and records: the path in quotes exactly when
// it holds a space.
inline std::wstring ExpectedMapCommand(const std::wstring& letter, const std::wstring& path) {
    const bool quoted = path.find(L' ') != std::wstring::npos;
    return L"subst " + letter + L": " + (quoted ? L"\"" + path + L"\"" : path);
}

struct FindTraits {
    using pointer = HANDLE;
    static pointer invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void close(pointer search) noexcept { FindClose(search); }
};

// A folder tree of the test's own under the prefix's temporary folder,
// removed with everything in it when the test ends.
class ScratchFolder {
  public:
    explicit ScratchFolder(std::wstring root = InTemp(L"korvane-disk-test"))
        : root_(std::move(root)) {
        Remove();
        CreateDirectoryW(Long(root_).c_str(), nullptr);  // its parent is there
    }
    ~ScratchFolder() { Remove(); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::wstring& Root() const noexcept { return root_; }
    // Makes a folder below the root (of any length) and returns its path.
    std::wstring Folder(const std::wstring& relative) const {
        const std::wstring path = root_ + L"\\" + relative;
        std::filesystem::create_directories(Long(path));
        return path;
    }
    std::wstring File(const std::wstring& relative) const {
        const std::wstring path = root_ + L"\\" + relative;
        HANDLE file = CreateFileW(Long(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(file, INVALID_HANDLE_VALUE);
        if (file != INVALID_HANDLE_VALUE) {
            unique_kernel_handle closed(file);
        }
        return path;
    }

    static std::wstring InTemp(const std::wstring& name) {
        wchar_t temp[MAX_PATH + 1] = {};
        GetTempPathW(MAX_PATH + 1, temp);
        return std::wstring(temp) + name;
    }

  private:
    // The long-path form, so that folders beyond MAX_PATH can be made and removed.
    static std::wstring Long(const std::wstring& path) { return L"\\\\?\\" + path; }
    void Remove() const { RemoveTree(Long(root_)); }
    static void RemoveTree(const std::wstring& path) {
        WIN32_FIND_DATAW found{};
        const unique_handle<FindTraits> search(FindFirstFileW((path + L"\\*").c_str(), &found));
        if (search) {
            do {
                const std::wstring name = found.cFileName;
                if (name == L"." || name == L"..") {
                    continue;
                }
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    RemoveTree(path + L"\\" + name);
                } else {
                    DeleteFileW((path + L"\\" + name).c_str());
                }
            } while (FindNextFileW(search.get(), &found));
        }
        RemoveDirectoryW(path.c_str());
    }

    std::wstring root_;
};

}  // namespace korvane::ui::testing
