// korvane.exe started from outside with arguments, as Explorer starts it for a
// folder dropped onto it or for its context-menu command: a folder comes up
// in the folder window's path box in its full form; anything that is not
// exactly a start-up request of the elevated run starts the program as usual,
// with nothing in the path box. Every start is closed (or ended) again.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/command_line.h"
#include "core/elevated_run.h"
#include "core/startup_store.h"
#include "platform/handles.h"
#include "tests/platform/built_files.h"
#include "tests/platform/test_guards.h"

using namespace korvane;

using korvane::testing::BuiltFile;
using korvane::testing::OwnedLetter;
using korvane::testing::StartedProcess;
using korvane::testing::TempFolder;

namespace {

constexpr wchar_t kMainTitle[] = L"Korvane v 2.0 Vista";
constexpr wchar_t kFolderTitle[] = L"Выбор директории";
constexpr DWORD kPollMs = 50;
constexpr DWORD kLimitMs = 30000;

std::wstring TextOf(HWND window) {
    const auto length = static_cast<int>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0));
    std::wstring text(length + 1, L'\0');
    SendMessageW(window, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()));
    text.resize(length);
    return text;
}

bool RunValueExists(const std::wstring& name) {
    return korvane::testing::StartupValueExists(RunKeyPath, name);
}

// The visible top-level window of a process with that title, or null.
HWND WindowOf(DWORD processId, const std::wstring& title) {
    struct Search {
        DWORD processId;
        const std::wstring* title;
        HWND found;
    } search{processId, &title, nullptr};
    EnumWindows(
        [](HWND window, LPARAM context) -> BOOL {
            auto* s = reinterpret_cast<Search*>(context);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner == s->processId && IsWindowVisible(window) && TextOf(window) == *s->title) {
                s->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The first child window of a class that matches, or null.
HWND ChildOf(HWND parent, const wchar_t* className, LONG_PTR withStyle = 0) {
    struct Search {
        const wchar_t* className;
        LONG_PTR style;
        HWND found;
    } search{className, withStyle, nullptr};
    EnumChildWindows(
        parent,
        [](HWND child, LPARAM context) -> BOOL {
            auto* s = reinterpret_cast<Search*>(context);
            wchar_t name[64] = {};
            GetClassNameW(child, name, 64);
            if (_wcsicmp(name, s->className) == 0 &&
                (GetWindowLongPtrW(child, GWL_STYLE) & s->style) == s->style) {
                s->found = child;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Folders of the test's own, one with a space and Russian letters in its name.
class ArgumentsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const std::wstring& folder : {root_, photos_, music_}) {
            ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr) ||
                        GetLastError() == ERROR_ALREADY_EXISTS);
        }
        unique_file file(CreateFileW(file_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(file);
    }

    void TearDown() override {
        End();
        DeleteFileW(file_.c_str());
        RemoveDirectoryW(music_.c_str());
        RemoveDirectoryW(photos_.c_str());
        RemoveDirectoryW(root_.c_str());
    }

    // Starts korvane.exe with the arguments, in a working folder of the test's;
    // one started before and still running is ended first.
    void Start(const std::vector<std::wstring>& arguments, const std::wstring& workingFolder) {
        std::wstring line = QuoteArgument(BuiltFile(KORVANE_EXE_PATH));
        if (!arguments.empty()) {
            line += L" " + JoinArguments(arguments);
        }
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started{};
        ASSERT_TRUE(CreateProcessW(BuiltFile(KORVANE_EXE_PATH).c_str(), line.data(), nullptr,
                                   nullptr, FALSE, 0, nullptr, workingFolder.c_str(), &startup,
                                   &started))
            << GetLastError();
        CloseHandle(started.hThread);
        process_ = StartedProcess(started.hProcess);
        processId_ = started.dwProcessId;
    }

    // A window of the started program, once it shows; null when the program
    // ended without it or the time ran out.
    HWND WaitForWindow(const wchar_t* title) {
        for (DWORD waited = 0; waited < kLimitMs; waited += kPollMs) {
            if (HWND window = WindowOf(processId_, title)) {
                return window;
            }
            if (WaitForSingleObject(process_.get(), kPollMs) == WAIT_OBJECT_0) {
                return nullptr;
            }
        }
        return nullptr;
    }

    // Ticks the first free name in its tick box, as a click there does, and
    // returns what the path box of the folder window then holds.
    std::wstring TickAndReadPath(HWND main) {
        // The free names are the list whose items draw their tick boxes.
        HWND names = ChildOf(main, L"ListBox", LBS_OWNERDRAWFIXED);
        EXPECT_NE(names, nullptr) << "no list of free names";
        if (!names) {
            return L"(no list)";
        }
        const auto itemHeight = static_cast<int>(SendMessageW(names, LB_GETITEMHEIGHT, 0, 0));
        const LPARAM tickBox = MAKELPARAM(itemHeight / 2, itemHeight / 2);
        PostMessageW(names, WM_LBUTTONDOWN, MK_LBUTTON, tickBox);
        PostMessageW(names, WM_LBUTTONUP, 0, tickBox);
        HWND folderWindow = WaitForWindow(kFolderTitle);
        EXPECT_NE(folderWindow, nullptr) << "ticking a name opened no folder window";
        if (!folderWindow) {
            return L"(no folder window)";
        }
        HWND path = ChildOf(folderWindow, L"Edit");
        EXPECT_NE(path, nullptr);
        return path ? TextOf(path) : L"(no path box)";
    }

    // Closes the program as its close box does; it ends by itself.
    void Close(HWND main) {
        PostMessageW(main, WM_CLOSE, 0, 0);
        ASSERT_TRUE(process_.WaitForEnd(kLimitMs)) << "the program did not end";
        DWORD code = STILL_ACTIVE;
        GetExitCodeProcess(process_.get(), &code);
        EXPECT_EQ(code, 0u);
        process_.End();
    }

    void End() { process_.End(); }

    // The program started with the arguments shows its main window, and a
    // ticked name finds the path box holding what is expected.
    void ExpectPathBoxAfterStart(const std::vector<std::wstring>& arguments,
                                 const std::wstring& expected,
                                 const std::wstring& workingFolder = TempFolder()) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        Start(arguments, workingFolder);
        HWND main = WaitForWindow(kMainTitle);
        ASSERT_NE(main, nullptr) << "no main window";
        EXPECT_EQ(TickAndReadPath(main), expected);
        Close(main);
        End();
    }

    const std::wstring root_ = TempFolder() + L"korvane arguments";
    const std::wstring photos_ = root_ + L"\\Мои фото";
    const std::wstring music_ = root_ + L"\\Music";
    const std::wstring file_ = root_ + L"\\notes.txt";
    StartedProcess process_;
    DWORD processId_ = 0;
};

TEST_F(ArgumentsTest, AFolderIsInThePathBoxInItsFullForm) {
    const struct {
        std::wstring argument;
        std::wstring workingFolder;
        std::wstring folder;
    } cases[] = {
        {photos_, TempFolder(), photos_},
        {photos_ + L"\\", TempFolder(), photos_},
        {L"\"" + photos_ + L"\"", TempFolder(), photos_},  // quotes of its own ("Copy as path")
        {L"Мои фото", root_, photos_},
        {L"..\\Music\\", photos_, music_},
    };
    for (const auto& c : cases) {
        ExpectPathBoxAfterStart({c.argument}, c.folder, c.workingFolder);
    }
}

TEST_F(ArgumentsTest, AnythingElseStartsTheProgramWithAnEmptyPathBox) {
    // The requests name a letter of the test's own: one carried out by mistake
    // writes an entry that is seen, and goes again.
    const OwnedLetter owned;
    if (owned.empty()) {
        GTEST_SKIP() << owned.WhyNone();
    }
    const std::wstring& letter = *owned;
    const std::vector<std::wstring> cases[] = {
        {L"/nonsense"},
        {file_},
        {root_ + L"\\missing"},
        {photos_, music_},
        {L""},
        {L"set-startup-entry", letter, L"calc.exe"},  // no switch
        {photos_, L"/delete-startup-entry", letter},  // the switch not first
    };
    for (const auto& arguments : cases) {
        ExpectPathBoxAfterStart(arguments, L"");
    }
    EXPECT_FALSE(RunValueExists(letter)) << "no start-up entry was written";
}

// Meant as a request but not exactly one: the program ends at once with the
// refusal's code, changes nothing and opens no window, elevated least of all.
TEST_F(ArgumentsTest, AMalformedRequestEndsAtOnceWithoutAWindow) {
    const OwnedLetter owned;
    if (owned.empty()) {
        GTEST_SKIP() << owned.WhyNone();
    }
    const std::wstring& letter = *owned;
    const std::vector<std::wstring> cases[] = {
        {L"/set-startup-entry", letter, L"subst " + letter + L": R:Work"},
        {L"/set-startup-entry", letter, L"calc.exe"},
        {L"/set-startup-entry", letter, L"subst " + letter + L": \"" + photos_ + L"\"", L"extra"},
        {L"/delete-startup-entry"},
        {L"/delete-startup-entry", letter},  // without the data listed
        {L"/delete-startup-entry", letter + letter, L"subst " + letter + L": C:\\x"},
        {L"/DELETE-STARTUP-ENTRY", letter, L"subst " + letter + L": C:\\x"},
        {L"/for-administrators"},
    };
    for (const auto& arguments : cases) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        Start(arguments, TempFolder());
        EXPECT_EQ(WaitForWindow(kMainTitle), nullptr) << "a window opened";
        ASSERT_TRUE(process_.WaitForEnd(kLimitMs)) << "the program did not end";
        DWORD code = STILL_ACTIVE;
        GetExitCodeProcess(process_.get(), &code);
        EXPECT_EQ(code, static_cast<DWORD>(korvane::kRequestRefused));
        End();
    }
    EXPECT_FALSE(RunValueExists(letter)) << "no start-up entry was written";
}

}  // namespace
