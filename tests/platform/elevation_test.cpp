// The elevated side of a start-up change, run as the real program: the forms
// it carries out, the ones it refuses, and the arguments that reach it intact.
#include "platform/elevation.h"

#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/command_line.h"
#include "core/commands.h"
#include "core/drive_names.h"
#include "core/folder_path.h"
#include "core/startup_request.h"
#include "platform/drives.h"
#include "platform/folders.h"
#include "platform/registry.h"
#include "run_key_lock.h"
#include "tests/platform/built_files.h"

using namespace korvane;

using korvane::testing::BuiltFile;
using korvane::testing::TempFolder;

namespace {

std::wstring ReadRunValue(const std::wstring& name) {
    wchar_t data[1024] = {};
    DWORD size = sizeof data - sizeof(wchar_t);
    if (RegGetValueW(HKEY_LOCAL_MACHINE, std::wstring(RunKeyPath).c_str(), name.c_str(),
                     RRF_RT_REG_SZ, nullptr, data, &size) != ERROR_SUCCESS) {
        return L"(none)";
    }
    return data;
}

void PutRunValue(const std::wstring& name, const std::wstring& data) {
    unique_hkey key;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, std::wstring(RunKeyPath).c_str(), 0, KEY_SET_VALUE,
                            key.put()),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key.get(), name.c_str(), 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(data.c_str()),
                             static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

void DeleteRunValue(const std::wstring& name) {
    unique_hkey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, std::wstring(RunKeyPath).c_str(), 0, KEY_SET_VALUE,
                      key.put()) == ERROR_SUCCESS) {
        RegDeleteValueW(key.get(), name.c_str());
    }
}

// Starts the program with the arguments and returns its exit code.
DWORD RunKorvane(const std::vector<std::wstring>& arguments) {
    std::wstring line =
        QuoteArgument(BuiltFile(KORVANE_EXE_PATH)) + L" " + JoinArguments(arguments);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(BuiltFile(KORVANE_EXE_PATH).c_str(), line.data(), nullptr, nullptr, FALSE,
                        0, nullptr, nullptr, &startup, &started)) {
        ADD_FAILURE() << "korvane.exe did not start: " << GetLastError();
        return 0xFFFFFFFF;
    }
    unique_kernel_handle process(started.hProcess);
    unique_kernel_handle thread(started.hThread);
    EXPECT_EQ(WaitForSingleObject(process.get(), 30000), WAIT_OBJECT_0);
    DWORD exitCode = 0xFFFFFFFF;
    GetExitCodeProcess(process.get(), &exitCode);
    return exitCode;
}

class ElevatedRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        CreateDirectoryW(folder_.c_str(), nullptr);
        CreateDirectoryW(cyrillic_.c_str(), nullptr);
        CreateDirectoryW(chinese_.c_str(), nullptr);
        DeleteRunValue(L"G");
        DeleteRunValue(L"H");
    }
    void TearDown() override {
        DeleteRunValue(L"G");
        DeleteRunValue(L"H");
        RemoveDirectoryW(chinese_.c_str());
        RemoveDirectoryW(cyrillic_.c_str());
        RemoveDirectoryW(folder_.c_str());
    }

    const std::wstring folder_ = TempFolder() + L"korvane elevated";
    const std::wstring cyrillic_ = folder_ + L"\\Фото";
    const std::wstring chinese_ = folder_ + L"\\照片";
};

TEST_F(ElevatedRunTest, TheShellsRunasStartsItAndItWritesAndDeletesTheEntry) {
    const std::wstring command = MapCommand(L"G", cyrillic_);
    EXPECT_EQ(RunElevated(nullptr, BuiltFile(KORVANE_EXE_PATH), SetEntryArguments(L"G", command),
                          WaitBlocking),
              ElevationOutcome::Succeeded);
    EXPECT_EQ(ReadRunValue(L"G"), command);

    const std::wstring chinese = MapCommand(L"G", chinese_);
    EXPECT_EQ(RunElevated(nullptr, BuiltFile(KORVANE_EXE_PATH), SetEntryArguments(L"G", chinese),
                          WaitBlocking),
              ElevationOutcome::Succeeded);
    EXPECT_EQ(ReadRunValue(L"G"), chinese) << "replaced";

    EXPECT_EQ(
        RunElevated(nullptr, BuiltFile(KORVANE_EXE_PATH), DeleteEntryArguments(L"G"), WaitBlocking),
        ElevationOutcome::Succeeded);
    EXPECT_EQ(ReadRunValue(L"G"), L"(none)");
    EXPECT_EQ(
        RunElevated(nullptr, BuiltFile(KORVANE_EXE_PATH), DeleteEntryArguments(L"G"), WaitBlocking),
        ElevationOutcome::Succeeded)
        << "nothing to delete is no failure";
}

// The elevated run may belong to another logon session, with other drives:
// it takes the map command of any full folder path without looking for the
// folder, the user's session having checked it.
TEST_F(ElevatedRunTest, AFullFolderPathIsTakenWhetherOrNotTheElevatedRunSeesIt) {
    ASSERT_FALSE((GetLogicalDrives() >> (L'Q' - L'A')) & 1u) << "Q: must be absent here";
    const std::wstring longShare = L"\\\\server\\share\\";
    const std::wstring longest =
        longShare +
        std::wstring(kMaxStartupCommandLength - MapCommand(L"G", longShare).size(), L'x');
    for (const std::wstring& folder : {
             std::wstring(L"Q:\\Shared Work"),
             std::wstring(L"\\\\server\\share\\folder"),
             std::wstring(L"\\\\fileserver\\Общая папка"),
             folder_ + L"\\missing",
             longest,
         }) {
        const std::wstring command = MapCommand(L"G", folder);
        EXPECT_EQ(RunElevated(nullptr, BuiltFile(KORVANE_EXE_PATH),
                              SetEntryArguments(L"G", command), WaitBlocking),
                  ElevationOutcome::Succeeded)
            << ::testing::PrintToString(folder);
        EXPECT_EQ(ReadRunValue(L"G"), command);
    }
}

// Refused by the elevated side itself; the program started with any of these
// shows its window instead (tests/arguments).
TEST_F(ElevatedRunTest, EveryOtherFormIsRefusedWithoutAChange) {
    PutRunValue(L"H", L"subst H: C:\\before");
    const std::wstring set(kSetStartupEntryVerb);
    const std::wstring del(kDeleteStartupEntryVerb);
    const struct {
        const char* why;
        std::vector<std::wstring> arguments;
    } cases[] = {
        {"another program", {set, L"H", L"calc.exe"}},
        {"a command for another letter", {set, L"H", MapCommand(L"G", folder_)}},
        {"a second command after &", {set, L"H", L"subst H: C:\\windows & calc"}},
        {"quotes closed early", {set, L"H", L"subst H: \"C:\\windows\" & calc \""}},
        {"a path with ..", {set, L"H", MapCommand(L"H", cyrillic_ + L"\\..")}},
        {"a relative path", {set, L"H", L"subst H: windows"}},
        {"a drive-relative path", {set, L"H", L"subst H: C:windows"}},
        {"a trailing backslash", {set, L"H", L"subst H: C:\\windows\\"}},
        {"quotes round a path without a space", {set, L"H", L"subst H: \"C:\\windows\""}},
        {"a path the system completes otherwise", {set, L"H", L"subst H: C:\\windows."}},
        {"a device name", {set, L"H", L"subst H: C:\\windows\\con"}},
        {"the long-path form", {set, L"H", L"subst H: \\\\?\\C:\\windows"}},
        {"a device path", {set, L"H", L"subst H: \\\\.\\C:\\windows"}},
        {"a server without a share", {set, L"H", L"subst H: \\\\server"}},
        {"a share with a trailing backslash", {set, L"H", L"subst H: \\\\server\\share\\"}},
        {"a share above itself", {set, L"H", L"subst H: \\\\server\\share\\.."}},
        {"too long to run at log-on",
         {set, L"H", L"subst H: \\\\server\\share\\" + std::wstring(250, L'x')}},
        {"another letter", {set, L"H", L"subst G: C:\\windows"}},
        {"a two-letter name", {set, L"HH", L"subst HH: C:\\windows"}},
        {"an extra argument", {set, L"H", L"subst H: C:\\windows", L"extra"}},
        {"an extra argument to delete", {del, L"H", L"extra"}},
        {"a name outside the table", {del, L"A"}},
        {"another verb", {L"/delete", L"H"}},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(StartupRequestOf(c.arguments)) << c.why;
        Win32Registry registry;
        EXPECT_EQ(RunStartupRequest(c.arguments, registry), kRequestRefused) << c.why;
        EXPECT_EQ(ReadRunValue(L"H"), L"subst H: C:\\before") << c.why;
    }
}

// An elevated run that ends with a refusal or a failure is a failure.
TEST_F(ElevatedRunTest, AnElevatedRunEndingWithAnotherCodeFailed) {
    wchar_t system[MAX_PATH] = {};
    ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
    const std::wstring cmd = std::wstring(system) + L"\\cmd.exe";
    for (const int code : {kRequestRefused, kRequestFailed}) {
        EXPECT_EQ(RunElevated(nullptr, cmd, {L"/c", L"exit", std::to_wstring(code)}, WaitBlocking),
                  ElevationOutcome::Failed)
            << code;
    }
    EXPECT_EQ(RunElevated(nullptr, cmd, {L"/c", L"exit", L"0"}, WaitBlocking),
              ElevationOutcome::Succeeded);
}

TEST_F(ElevatedRunTest, AKeyThatRefusesEvenTheElevatedRunIsAFailure) {
    korvane::testing::RunKeyLock lock;
    ASSERT_TRUE(korvane::testing::RunKeyLock::Refuses());
    EXPECT_EQ(RunKorvane(SetEntryArguments(L"G", MapCommand(L"G", folder_))),
              static_cast<DWORD>(kRequestFailed));
    lock.Lift();
    EXPECT_EQ(ReadRunValue(L"G"), L"(none)");
}

// What the caller joins into one parameter string, the program's parser gives
// back argument by argument.
TEST(CommandLineRoundTripTest, EveryArgumentComesBackIntact) {
    const std::vector<std::wstring> arguments = {
        L"/set-startup-entry",
        L"G",
        L"subst G: \"C:\\My Folder\"",
        L"C:\\My Folder\\",
        L"ends with a quote\"",
        L"backslashes before a quote \\\\\" and at the end \\\\",
        L"\\\\server\\share",
        L"Фотографии и музыка",
        L"照片 文件夹",
        L"",
        L"tab\tand  two spaces",
    };
    const std::wstring line = L"korvane.exe " + JoinArguments(arguments);
    int count = 0;
    wchar_t** parsed = CommandLineToArgvW(line.c_str(), &count);
    ASSERT_NE(parsed, nullptr);
    std::vector<std::wstring> back(parsed + 1, parsed + count);
    LocalFree(parsed);
    EXPECT_EQ(back, arguments);
}

// A line the start takes for the program's name alone is one the system's
// parser splits into that name only.
TEST(CommandLineRoundTripTest, ALineTakenForTheNameAloneHasNoArgumentsForTheParserEither) {
    const std::wstring lines[] = {
        L"korvane.exe",
        L"korvane.exe \t ",
        L"\"C:\\Program Files\\Korvane\\korvane.exe\"",
        L"\"C:\\Program Files\\Korvane\\korvane.exe\" ",
        L"C:\\Program Files\\Korvane\\korvane.exe",
        L"\"korvane.exe\" /delete-startup-entry G",
        L"\"korvane.exe\"x",
        L"korvane.exe \"\"",
        L"\"korvane.exe",
        L"kor\"vane\".exe /x",
        L"",
    };
    for (const std::wstring& line : lines) {
        int count = 0;
        wchar_t** parsed = CommandLineToArgvW(line.c_str(), &count);
        ASSERT_NE(parsed, nullptr);
        LocalFree(parsed);
        if (!MayHoldArguments(line)) {
            EXPECT_EQ(count, 1) << ::testing::PrintToString(line);
        }
        if (count > 1) {
            EXPECT_TRUE(MayHoldArguments(line)) << ::testing::PrintToString(line);
        }
    }
}

TEST(FolderFromTypedTest, TypedPathsBecomeTheFullFolderTheyMean) {
    const std::wstring root = TempFolder() + L"korvane typed";
    const std::wstring spaced = root + L"\\My Folder";
    CreateDirectoryW(root.c_str(), nullptr);
    CreateDirectoryW(spaced.c_str(), nullptr);
    wchar_t before[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, before);
    SetCurrentDirectoryW(root.c_str());

    const struct {
        std::wstring typed;
        std::wstring folder;
    } cases[] = {
        {spaced, spaced},
        {spaced + L"\\", spaced},
        {L"\"" + spaced + L"\"", spaced},
        {L"  \"" + spaced + L"\\\"  ", spaced},
        {L"My Folder", spaced},
        {L".\\My Folder\\", spaced},
        {spaced + L"\\..\\My Folder", spaced},
        {root.substr(0, 2), root},  // "C:": the current folder of that drive
        {L"C:\\", L"C:\\"},
        {L"C:/windows/", L"C:\\windows"},
        {L"", L""},
        {L"  ", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FolderFromTyped(c.typed), c.folder) << ::testing::PrintToString(c.typed);
    }
    for (const std::wstring& path : {spaced, std::wstring(L"C:\\"), root + L"\\missing",
                                     std::wstring(L"\\\\server\\share\\folder")}) {
        EXPECT_TRUE(IsFullFolderPath(path)) << ::testing::PrintToString(path);
    }
    for (const std::wstring& path :
         {spaced + L"\\", spaced + L"\\..\\My Folder", std::wstring(L"My Folder"), spaced + L".",
          spaced + L"\\con", L"\\\\?\\" + spaced, L"\\\\.\\" + spaced, std::wstring(L"\\\\server"),
          std::wstring(L"\\\\server\\share\\..")}) {
        EXPECT_FALSE(IsFullFolderPath(path)) << ::testing::PrintToString(path);
    }
    SetCurrentDirectoryW(before);
    RemoveDirectoryW(spaced.c_str());
    RemoveDirectoryW(root.c_str());
}

// The elevated copy starts in the system folder, not in the caller's current
// folder, which may lie on a drive the elevated session lacks.
TEST_F(ElevatedRunTest, TheElevatedRunStartsInTheSystemFolder) {
    wchar_t system[MAX_PATH] = {};
    ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
    wchar_t before[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, before);
    ASSERT_TRUE(SetCurrentDirectoryW(folder_.c_str()));
    const std::wstring record = TempFolder() + L"korvane-working-folder.txt";
    DeleteFileW(record.c_str());
    const std::wstring cmd = std::wstring(system) + L"\\cmd.exe";
    const ElevationOutcome outcome =
        RunElevated(nullptr, cmd, {L"/c", L"cd", L">", record}, WaitBlocking);
    SetCurrentDirectoryW(before);
    ASSERT_EQ(outcome, ElevationOutcome::Succeeded);
    std::ifstream file{std::filesystem::path(record)};
    std::string seen;
    std::getline(file, seen);
    file.close();
    DeleteFileW(record.c_str());
    while (!seen.empty() && (seen.back() == '\r' || seen.back() == ' ')) {
        seen.pop_back();
    }
    EXPECT_EQ(std::filesystem::path(seen).wstring(), system);
}

// The program is started by the path its volume or share gives it.
TEST(ReachablePathTest, AProgramIsStartedByItsOwnFullPath) {
    const std::wstring korvane = BuiltFile(KORVANE_EXE_PATH);
    EXPECT_EQ(CompareStringOrdinal(ReachablePath(korvane).c_str(), -1, korvane.c_str(), -1, TRUE),
              CSTR_EQUAL)
        << ::testing::PrintToString(ReachablePath(korvane));
    const std::wstring own = OwnProgramPath();
    EXPECT_FALSE(own.starts_with(L"\\\\?\\")) << ::testing::PrintToString(own);
    EXPECT_NE(GetFileAttributesW(own.c_str()), INVALID_FILE_ATTRIBUTES);
    const std::wstring missing = TempFolder() + L"korvane-missing.exe";
    EXPECT_EQ(ReachablePath(missing), missing) << "what cannot be resolved stays as it is";
}

// A substituted drive stands for a folder on a drive or on a network share,
// as the system reports its target; letter case and a trailing backslash aside.
TEST(DriveStandsForTest, ADrivesTargetIsReadForLocalAndNetworkFolders) {
    const std::vector<std::wstring> free = FreeNames(InstalledLetters(GetLogicalDrives()));
    ASSERT_FALSE(free.empty());
    const std::wstring letter = free.back();
    const std::wstring drive = letter + L":";
    const struct {
        std::wstring target;
        std::wstring folder;
        bool standsFor;
    } cases[] = {
        {L"\\??\\UNC\\server\\share\\Folder", L"\\\\server\\share\\Folder", true},
        {L"\\??\\UNC\\server\\share\\Folder", L"\\\\SERVER\\Share\\folder\\", true},
        {L"\\??\\UNC\\server\\share\\Фото", L"\\\\server\\share\\фото", true},
        {L"\\??\\UNC\\server\\share", L"\\\\server\\share", true},
        {L"\\??\\UNC\\server\\share\\Folder", L"\\\\server\\share\\Other", false},
        {L"\\??\\UNC\\server\\share\\Folder", L"\\\\server\\share", false},
        {L"\\??\\UNC\\server\\share\\Folder", L"C:\\server\\share\\Folder", false},
        {L"\\??\\C:\\Folder", L"c:\\folder", true},
        {L"\\??\\C:\\Folder", L"\\\\server\\share\\Folder", false},
        {L"\\Device\\Null", L"C:\\Folder", false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(DefineDosDeviceW(DDD_RAW_TARGET_PATH, drive.c_str(), c.target.c_str()));
        EXPECT_EQ(DriveStandsFor(letter, c.folder), c.standsFor)
            << ::testing::PrintToString(c.target) << " " << ::testing::PrintToString(c.folder);
        DefineDosDeviceW(DDD_REMOVE_DEFINITION, drive.c_str(), nullptr);
    }
    EXPECT_FALSE((GetLogicalDrives() >> (letter[0] - L'A')) & 1u);
    EXPECT_FALSE(DriveStandsFor(letter, L"\\\\server\\share\\Folder")) << "no drive";
}

}  // namespace
