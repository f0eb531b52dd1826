// A copy of korvane.exe in a folder where a msimg32.dll, a uxtheme.dll and an
// mpr.dll have been planted, started with the search order Windows has for DLLs that are
// not KnownDLLs (the program's folder first; under Wine, WINEDLLOVERRIDES
// "n,b" does the same). Neither the elevated entry point nor the window may
// load a planted DLL. A control program that imports msimg32 does load its
// plant, which shows that the search order is in force.
#include <windows.h>
#include <psapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/startup_store.h"
#include "platform/elevation.h"
#include "platform/handles.h"
#include "tests/platform/built_files.h"
#include "tests/platform/remembered_connection.h"
#include "tests/platform/test_guards.h"

using namespace korvane;

using korvane::testing::BuiltFile;
using korvane::testing::FreeLetter;
using korvane::testing::OwnedLetter;
using korvane::testing::RememberedConnectionRecord;
using korvane::testing::StartedProcess;

namespace {

constexpr wchar_t kSearchOrder[] = L"msimg32,uxtheme,mpr=n,b";
constexpr wchar_t kMainWindowTitle[] = L"Korvane v 2.0 Vista";
constexpr DWORD kPollMs = 50;
constexpr DWORD kStartLimitMs = 60000;
constexpr DWORD kExitLimitMs = 30000;

std::wstring Lower(std::wstring text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    return text;
}

bool RunValueExists(const std::wstring& name) {
    return korvane::testing::StartupValueExists(RunKeyPath, name);
}

// The visible window of that process with that title, or null.
HWND WindowOf(DWORD processId, const wchar_t* title) {
    struct Search {
        DWORD processId;
        const wchar_t* title;
        HWND found;
    } search{processId, title, nullptr};
    EnumWindows(
        [](HWND window, LPARAM context) -> BOOL {
            auto* s = reinterpret_cast<Search*>(context);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            wchar_t text[128] = {};
            GetWindowTextW(window, text, 128);
            if (owner == s->processId && IsWindowVisible(window) &&
                std::wstring(text) == s->title) {
                s->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

class PlantedDlls : public ::testing::Test {
  protected:
    void SetUp() override {
        // A program that crashes on a planted DLL ends at once: Wine's
        // debugger writes its report without a crash dialog waiting for a click.
        HKEY debugger = nullptr;
        debuggerKeyExisted_ =
            RegOpenKeyExW(HKEY_CURRENT_USER, kDebuggerKey, 0, KEY_READ, &debugger) == ERROR_SUCCESS;
        unique_hkey opened(debugger);
        crashDialog_ = ReadCrashDialogSetting();
        WriteCrashDialogSetting(0);
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        folder_ = std::wstring(temp) + L"korvane-planted-" +
                  std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount64());
        ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr)) << GetLastError();
        Copy(BuiltFile(KORVANE_EXE_PATH), L"korvane.exe");
        Copy(BuiltFile(CONTROL_PROGRAM_PATH), L"control_program.exe");
        Copy(BuiltFile(PLANTED_MSIMG32_PATH), L"msimg32.dll");
        Copy(BuiltFile(PLANTED_UXTHEME_PATH), L"uxtheme.dll");
        Copy(BuiltFile(PLANTED_MPR_PATH), L"mpr.dll");
        // Wine takes it from the environment its processes start with, not
        // from a Windows environment block: CTest sets it for this test.
        wchar_t order[64] = {};
        GetEnvironmentVariableW(L"WINEDLLOVERRIDES", order, 64);
        ASSERT_EQ(std::wstring(order), kSearchOrder) << "WINEDLLOVERRIDES is not set";
    }

    void TearDown() override {
        process_.End();
        // A program that crashed may hold its files a little longer, while
        // the debugger writes its report.
        for (DWORD waited = 0; !RemoveFolder() && waited < kExitLimitMs; waited += kPollMs) {
            Sleep(kPollMs);
        }
        EXPECT_EQ(FilesOfFolder(L"*"), std::vector<std::wstring>{});
        EXPECT_EQ(GetFileAttributesW(folder_.c_str()), INVALID_FILE_ATTRIBUTES);
        WriteCrashDialogSetting(crashDialog_);
        if (!debuggerKeyExisted_) {
            RegDeleteKeyW(HKEY_CURRENT_USER, kDebuggerKey);
        }
    }

    static constexpr wchar_t kDebuggerKey[] = L"Software\\Wine\\WineDbg";
    static constexpr wchar_t kCrashDialog[] = L"ShowCrashDialog";

    // The setting, or nothing where it is not set.
    static std::optional<DWORD> ReadCrashDialogSetting() {
        DWORD value = 0;
        DWORD size = sizeof value;
        if (RegGetValueW(HKEY_CURRENT_USER, kDebuggerKey, kCrashDialog, RRF_RT_REG_DWORD, nullptr,
                         &value, &size) != ERROR_SUCCESS) {
            return std::nullopt;
        }
        return value;
    }

    static void WriteCrashDialogSetting(std::optional<DWORD> value) {
        if (value) {
            RegSetKeyValueW(HKEY_CURRENT_USER, kDebuggerKey, kCrashDialog, REG_DWORD, &*value,
                            sizeof *value);
        } else {
            RegDeleteKeyValueW(HKEY_CURRENT_USER, kDebuggerKey, kCrashDialog);
        }
    }

    bool RemoveFolder() const {
        for (const std::wstring& name : FilesOfFolder(L"*")) {
            DeleteFileW((folder_ + L"\\" + name).c_str());
        }
        return RemoveDirectoryW(folder_.c_str()) != FALSE;
    }

    void Copy(const std::wstring& from, const wchar_t* name) {
        ASSERT_TRUE(CopyFileW(from.c_str(), (folder_ + L"\\" + name).c_str(), TRUE))
            << "copying " << ::testing::PrintToString(from) << ": " << GetLastError();
    }

    std::vector<std::wstring> FilesOfFolder(const wchar_t* pattern) const {
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW found{};
        HANDLE search = FindFirstFileW((folder_ + L"\\" + pattern).c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) {
            return names;
        }
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
                names.emplace_back(found.cFileName);
            }
        } while (FindNextFileW(search, &found));
        FindClose(search);
        std::sort(names.begin(), names.end());
        return names;
    }

    // The planted DLLs that were loaded: their markers, each naming who loaded it.
    std::vector<std::wstring> Markers() const {
        std::vector<std::wstring> markers;
        for (const std::wstring& name : FilesOfFolder(L"*.loaded")) {
            markers.push_back(name + L" by " + MarkerText(name));
        }
        return markers;
    }

    std::wstring MarkerText(const std::wstring& name) const {
        unique_file file(CreateFileW((folder_ + L"\\" + name).c_str(), GENERIC_READ,
                                     FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        wchar_t text[MAX_PATH] = {};
        DWORD read = 0;
        if (file) {
            ReadFile(file.get(), text, sizeof text - sizeof(wchar_t), &read, nullptr);
        }
        return text;
    }

    // Starts a program of the folder, with the folder as its working folder too.
    void Start(const std::wstring& program, const std::wstring& arguments) {
        std::wstring commandLine = L"\"" + folder_ + L"\\" + program + L"\"";
        if (!arguments.empty()) {
            commandLine += L" " + arguments;
        }
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started{};
        ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                   folder_.c_str(), &startup, &started))
            << GetLastError();
        CloseHandle(started.hThread);
        process_ = StartedProcess(started.hProcess);
        processId_ = started.dwProcessId;
    }

    // The started program's exit code, once it has ended by itself.
    DWORD ExitCode() {
        EXPECT_TRUE(process_.WaitForEnd(kExitLimitMs)) << "the program did not end";
        DWORD code = STILL_ACTIVE;
        GetExitCodeProcess(process_.get(), &code);
        process_.End();
        return code;
    }

    HWND WaitForWindow(const wchar_t* title) {
        for (DWORD waited = 0; waited < kStartLimitMs; waited += kPollMs) {
            if (HWND window = WindowOf(processId_, title)) {
                return window;
            }
            if (WaitForSingleObject(process_.get(), kPollMs) == WAIT_OBJECT_0) {
                return nullptr;  // ended without it
            }
        }
        return nullptr;
    }

    // The files of the modules the started program has loaded, in lower case.
    std::vector<std::wstring> LoadedModules() const {
        std::vector<HMODULE> modules(512);
        DWORD needed = 0;
        if (!EnumProcessModules(process_.get(), modules.data(),
                                static_cast<DWORD>(modules.size() * sizeof(HMODULE)), &needed)) {
            return {};
        }
        modules.resize(std::min<size_t>(modules.size(), needed / sizeof(HMODULE)));
        std::vector<std::wstring> files;
        for (HMODULE module : modules) {
            wchar_t file[MAX_PATH] = {};
            if (GetModuleFileNameExW(process_.get(), module, file, MAX_PATH)) {
                files.push_back(Lower(file));
            }
        }
        return files;
    }

    std::wstring folder_;
    StartedProcess process_;
    DWORD processId_ = 0;
    bool debuggerKeyExisted_ = false;
    std::optional<DWORD> crashDialog_;
};

TEST_F(PlantedDlls, ControlProgramImportingMsimg32LoadsThePlantedCopy) {
    Start(L"control_program.exe", L"");
    EXPECT_EQ(ExitCode(), 0u) << "drawing through the planted msimg32 failed";
    ASSERT_EQ(FilesOfFolder(L"msimg32.dll.loaded").size(), 1u)
        << "the search order of Windows is not in force; markers: "
        << ::testing::PrintToString(Markers());
    EXPECT_TRUE(Lower(MarkerText(L"msimg32.dll.loaded")).ends_with(L"\\control_program.exe"))
        << ::testing::PrintToString(MarkerText(L"msimg32.dll.loaded"));
}

TEST_F(PlantedDlls, ElevatedEntryPointLoadsNoPlantedDll) {
    // A letter of the test's own, with an entry it made: the run deletes
    // that entry, which shows the request was carried out.
    const OwnedLetter owned;
    if (owned.empty()) {
        GTEST_SKIP() << owned.WhyNone();
    }
    const std::wstring& letter = *owned;
    const std::wstring command = L"subst " + letter + L": C:\\windows";
    ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, std::wstring(RunKeyPath).c_str(), letter.c_str(),
                              REG_SZ, command.c_str(),
                              static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    Start(L"korvane.exe", L"/delete-startup-entry " + letter + L" \"" + command + L"\"");
    EXPECT_EQ(ExitCode(), static_cast<DWORD>(kRequestDone));
    EXPECT_EQ(Markers(), std::vector<std::wstring>{});
    EXPECT_FALSE(RunValueExists(letter)) << "the request was not carried out";
}

TEST_F(PlantedDlls, WindowLoadsNoPlantedDll) {
    // The window is drawn with the common controls and the visual styles; its
    // free names leave out the remembered network drives, read through mpr
    // when the profile records any. Whatever it loads comes from the
    // system's folders.
    // The record is made for a letter no drive and no record of the user's has.
    struct Case {
        const char* profile;
        bool connectionRemembered;
    };
    for (const Case& c :
         {Case{"a network drive remembered", true}, Case{"no network drive remembered", false}}) {
        SCOPED_TRACE(c.profile);
        std::optional<RememberedConnectionRecord> record;
        if (c.connectionRemembered) {
            const wchar_t letter = FreeLetter();
            ASSERT_NE(letter, 0);
            record.emplace(std::wstring{letter});
        } else if (RememberedConnectionRecord::AnyRecorded()) {
            GTEST_SKIP() << "the profile remembers network drives of the user's: without any, "
                            "mpr's staying unloaded cannot be seen";
        }
        Start(L"korvane.exe", L"");
        const HWND window = WaitForWindow(kMainWindowTitle);
        ASSERT_NE(window, nullptr) << "the main window did not come up; planted DLLs loaded: "
                                   << ::testing::PrintToString(Markers());
        const std::vector<std::wstring> modules = LoadedModules();
        const auto loaded = [&](const wchar_t* library) {
            return std::any_of(modules.begin(), modules.end(),
                               [&](const std::wstring& file) { return file.ends_with(library); });
        };
        EXPECT_TRUE(loaded(L"\\comctl32.dll"));
        EXPECT_TRUE(loaded(L"\\uxtheme.dll"));
        EXPECT_EQ(loaded(L"\\mpr.dll"), c.connectionRemembered);
        const std::wstring ownFolder = Lower(folder_) + L"\\";
        for (const std::wstring& file : modules) {
            EXPECT_TRUE(!file.starts_with(ownFolder) || file == ownFolder + L"korvane.exe")
                << ::testing::PrintToString(file) << " was loaded from the program's folder";
        }
        PostMessageW(window, WM_CLOSE, 0, 0);
        EXPECT_EQ(ExitCode(), 0u);
        EXPECT_EQ(Markers(), std::vector<std::wstring>{});
    }
}

}  // namespace
