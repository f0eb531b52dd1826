// Helpers of the tests that create and remove drives: ticking names, typing
// paths, pressing buttons, a scratch folder tree and the expected commands.
#pragma once

#include <windows.h>
#include <winnetwk.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/drive_changes.h"
#include "core/drive_names.h"
#include "platform/drives.h"
#include "platform/task_scheduler.h"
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

// A network drive the user's profile remembers but has not reconnected: its
// record under HKCU\Network, made for the test and removed again (a user's
// own record is never touched). The program takes the letter from the
// network's enumeration, and from the record itself when the enumeration
// fails, as it does under Wine 8, whose mpr has no network provider.
class RememberedNetworkDrive {
  public:
    explicit RememberedNetworkDrive(const std::wstring& letter) : record_(letter) {}

  private:
    korvane::testing::RememberedConnectionRecord record_;
};

// The last name of the table that nothing takes: no drive, no network drive
// the user's profile remembers, nor a record of one there; "" when there is
// none. For a test that makes such a record of its own, never over a user's.
inline std::wstring NameWithoutAnyDrive() {
    const std::vector<std::wstring> free = FreeNames(InstalledLetters(TakenDriveMask()));
    for (auto name = free.rbegin(); name != free.rend(); ++name) {
        if (!korvane::testing::RememberedConnectionRecord::Recorded(*name)) {
            return *name;
        }
    }
    return {};
}

// The last free name that has no log-on task (\Korvane\<name>); "" when
// every one has. A test whose changes make or delete log-on tasks takes it,
// so that it never meets a task of the user's.
inline std::wstring FreeNameWithoutTask() {
    const std::vector<std::wstring> free = RealFreeNames();
    for (auto name = free.rbegin(); name != free.rend(); ++name) {
        if (!ProgramTaskExists(*name)) {
            return *name;
        }
    }
    return {};
}

// The log-on task of a letter that the test makes, or has the program make.
// The letter must have none when the guard is made (Free() tells): a task
// of the user's is never touched. Whatever task of the letter is there when
// the guard goes is the test's, and is deleted, on every path.
class TestLogonTask {
  public:
    explicit TestLogonTask(std::wstring letter)
        : letter_(std::move(letter)), free_(!letter_.empty() && !ProgramTaskExists(letter_)) {}
    ~TestLogonTask() {
        if (free_ && ProgramTaskExists(letter_)) {
            EXPECT_NE(DeleteProgramTask(letter_), TaskRemoval::Failed)
                << "the test's log-on task stayed";
        }
    }
    TestLogonTask(const TestLogonTask&) = delete;
    TestLogonTask& operator=(const TestLogonTask&) = delete;

    bool Free() const noexcept { return free_; }

  private:
    std::wstring letter_;
    bool free_;
};

// A listing line as the window shows it while its drive is not there.
inline std::wstring Absent(const std::wstring& line) {
    return line + std::wstring(kDriveAbsentNote);
}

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
