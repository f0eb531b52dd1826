// The elevated side of a start-up change, run as the real program: the forms
// it carries out, the ones it refuses, and the arguments that reach it intact.
#include "platform/elevation.h"

#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/command_line.h"
#include "core/commands.h"
#include "core/drive_names.h"
#include "core/folder_path.h"
#include "core/startup_request.h"
#include "platform/drives.h"
#include "platform/folders.h"
#include "platform/registry.h"
#include "platform/task_scheduler.h"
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
        DeleteProgramTask(L"G");
        DeleteProgramTask(L"H");
        // Each subst the elevated runs start writes its command line here.
        DeleteFileW(substLog_.c_str());
        SetEnvironmentVariableW(L"KORVANE_SUBST_LOG", substLog_.c_str());
    }
    void TearDown() override {
        SetEnvironmentVariableW(L"KORVANE_SUBST_LOG", nullptr);
        DeleteFileW(substLog_.c_str());
        DeleteProgramTask(L"G");
        DeleteProgramTask(L"H");
        DeleteRunValue(L"G");
        DeleteRunValue(L"H");
        RemoveDirectoryW(chinese_.c_str());
        RemoveDirectoryW(cyrillic_.c_str());
        RemoveDirectoryW(folder_.c_str());
    }

    // The command lines subst was started with, one per line.
    std::vector<std::wstring> ReadSubstLog() const {
        std::ifstream in{std::filesystem::path(substLog_), std::ios::binary};
        std::stringstream text;
        text << in.rdbuf();
        const std::string utf8 = text.str();
        std::vector<std::wstring> lines;
        std::size_t start = 0;
        for (std::size_t end; (end = utf8.find('\n', start)) != std::string::npos;
             start = end + 1) {
            const std::string line = utf8.substr(start, end - start);
            std::wstring wide(line.size(), L'\0');
            wide.resize(MultiByteToWideChar(CP_UTF8, 0, line.data(), static_cast<int>(line.size()),
                                            wide.data(), static_cast<int>(wide.size())));
            lines.push_back(wide);
        }
        return lines;
    }

    const std::wstring folder_ = TempFolder() + L"korvane elevated";
    const std::wstring cyrillic_ = folder_ + L"\\Фото";
    const std::wstring chinese_ = folder_ + L"\\照片";
    const std::wstring substLog_ = TempFolder() + L"korvane-elevated-subst.log";
};

// A free letter of this session, far from those the other tests use.
std::wstring FreeLetter() {
    const std::vector<std::wstring> free = FreeNames(InstalledLetters(GetLogicalDrives()));
    return free.empty() ? L"" : free.back();
}

bool LetterDefined(const std::wstring& letter) {
    return (GetLogicalDrives() >> (letter[0] - L'A')) & 1u;
}

// A set for the administrators too, made and undone as the unelevated run asks
// for them: the entry, the log-on task and the drive in the elevated run's own
// session (under Wine the one session there is), subst run without a console.
TEST_F(ElevatedRunTest, ForAdministratorsTheTaskAndTheSessionsDriveComeAndGoWithTheEntry) {
    const std::wstring letter = FreeLetter();
    ASSERT_FALSE(letter.empty());
    DeleteProgramTask(letter);
    const std::wstring command = MapCommand(letter, cyrillic_);
    const std::wstring korvane = BuiltFile(KORVANE_EXE_PATH);

    EXPECT_EQ(RunElevated(nullptr, korvane, SetEntryArguments(letter, command, true), WaitBlocking),
              ElevationOutcome::Succeeded);
    EXPECT_EQ(ReadRunValue(letter), command);
    EXPECT_TRUE(ProgramTaskExists(letter));
    EXPECT_TRUE(DriveStandsFor(letter, cyrillic_));
    EXPECT_EQ(ReadSubstLog(), std::vector<std::wstring>{command});

    // Again: the task is replaced, the drive there already kept.
    EXPECT_EQ(RunElevated(nullptr, korvane, SetEntryArguments(letter, command, true), WaitBlocking),
              ElevationOutcome::Succeeded);
    EXPECT_TRUE(ProgramTaskExists(letter));
    EXPECT_EQ(ReadSubstLog(), std::vector<std::wstring>{command}) << "no second subst";

    EXPECT_EQ(RunElevated(nullptr, korvane, DeleteEntryArguments(letter, true), WaitBlocking),
              ElevationOutcome::Succeeded);
    EXPECT_EQ(ReadRunValue(letter), L"(none)");
    EXPECT_FALSE(ProgramTaskExists(letter));
    EXPECT_FALSE(LetterDefined(letter));
    EXPECT_EQ(ReadSubstLog(), (std::vector<std::wstring>{command, UnmapCommand(letter)}));

    // No task and no drive (made before, or by another user): no failure.
    EXPECT_EQ(RunElevated(nullptr, korvane, DeleteEntryArguments(letter, true), WaitBlocking),
              ElevationOutcome::Succeeded);
    EXPECT_EQ(ReadSubstLog().size(), 2u);

    // Without the flag, as for a standard user: the entry alone.
    EXPECT_EQ(RunElevated(nullptr, korvane, SetEntryArguments(letter, command), WaitBlocking),
              ElevationOutcome::Succeeded);
    EXPECT_EQ(ReadRunValue(letter), command);
    EXPECT_FALSE(ProgramTaskExists(letter));
    EXPECT_FALSE(LetterDefined(letter));
    EXPECT_EQ(ReadSubstLog().size(), 2u);
    DeleteRunValue(letter);
}

// A letter something else holds in the elevated session is left alone, on
// both ways; the entry is still changed, and the exit code tells the rest.
TEST_F(ElevatedRunTest, ALetterHeldByAnotherDriveThereIsLeftAloneAndReported) {
    const std::wstring letter = FreeLetter();
    ASSERT_FALSE(letter.empty());
    const std::wstring drive = letter + L":";
    const std::wstring other = L"\\??\\" + chinese_;
    ASSERT_TRUE(DefineDosDeviceW(DDD_RAW_TARGET_PATH, drive.c_str(), other.c_str()));
    const std::wstring command = MapCommand(letter, cyrillic_);

    EXPECT_EQ(RunKorvane(SetEntryArguments(letter, command, true)),
              static_cast<DWORD>(kRequestDoneWithoutAdministrators));
    EXPECT_EQ(ReadRunValue(letter), command);
    EXPECT_TRUE(ProgramTaskExists(letter)) << "the task is made all the same";
    EXPECT_TRUE(DriveStandsFor(letter, chinese_));
    // The unelevated run reads that code as done, with the administrators' part missing.
    EXPECT_EQ(RunElevated(nullptr, BuiltFile(KORVANE_EXE_PATH),
                          SetEntryArguments(letter, command, true), WaitBlocking),
              ElevationOutcome::SucceededWithoutAdministrators);

    // Removed: the other program's drive is not the one the entry recorded.
    EXPECT_EQ(RunKorvane(DeleteEntryArguments(letter, true)), static_cast<DWORD>(kRequestDone));
    EXPECT_EQ(ReadRunValue(letter), L"(none)");
    EXPECT_FALSE(ProgramTaskExists(letter));
    EXPECT_TRUE(DriveStandsFor(letter, chinese_));
    EXPECT_TRUE(ReadSubstLog().empty()) << "subst was never run for a letter held here";
    DefineDosDeviceW(DDD_REMOVE_DEFINITION, drive.c_str(), nullptr);
    DeleteProgramTask(letter);
}

// A folder whose name the task's definition cannot carry: the entry and the
// session's drive are made, the task is not, and the exit code says so.
TEST_F(ElevatedRunTest, AFolderTheTaskCannotCarryIsReportedWithoutATask) {
    const std::wstring letter = FreeLetter();
    ASSERT_FALSE(letter.empty());
    const std::wstring folder = folder_ + L"\\%TEMP%";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    const std::wstring command = MapCommand(letter, folder);
    EXPECT_EQ(RunKorvane(SetEntryArguments(letter, command, true)),
              static_cast<DWORD>(kRequestDoneWithoutAdministrators));
    EXPECT_EQ(ReadRunValue(letter), command);
    EXPECT_FALSE(ProgramTaskExists(letter));
    EXPECT_TRUE(DriveStandsFor(letter, folder));
    EXPECT_EQ(RunKorvane(DeleteEntryArguments(letter, true)), static_cast<DWORD>(kRequestDone));
    EXPECT_FALSE(LetterDefined(letter));
    EXPECT_EQ(ReadRunValue(letter), L"(none)");
    RemoveDirectoryW(folder.c_str());
}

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
    const std::wstring flag(kForAdministratorsFlag);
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
        {"for administrators, another program", {set, L"H", L"calc.exe", flag}},
        {"for administrators, a second command", {set, L"H", L"subst H: C:\\w & calc", flag}},
        {"for administrators, a path with ..", {set, L"H", L"subst H: C:\\w\\..", flag}},
        {"for administrators twice", {set, L"H", L"subst H: C:\\windows", flag, flag}},
        {"for administrators twice to delete", {del, L"H", flag, flag}},
        {"for administrators first", {flag, del, L"H"}},
        {"for administrators before the command", {set, L"H", flag, L"subst H: C:\\windows"}},
        {"for administrators in capitals", {del, L"H", L"/FOR-ADMINISTRATORS"}},
        {"for administrators and more", {del, L"H", flag, L"extra"}},
        {"for administrators alone", {flag}},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(StartupRequestOf(c.arguments)) << c.why;
        Win32Registry registry;
        EXPECT_EQ(RunStartupRequest(c.arguments, registry), kRequestRefused) << c.why;
        EXPECT_EQ(ReadRunValue(L"H"), L"subst H: C:\\before") << c.why;
        EXPECT_FALSE(ProgramTaskExists(L"H")) << c.why;
        EXPECT_FALSE(ProgramTaskExists(L"G")) << c.why;
    }
    EXPECT_TRUE(ReadSubstLog().empty()) << "no subst for a refused request";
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
    // For the administrators too: without the entry, no task and no drive.
    const std::wstring letter = FreeLetter();
    ASSERT_FALSE(letter.empty());
    EXPECT_EQ(RunKorvane(SetEntryArguments(letter, MapCommand(letter, folder_), true)),
              static_cast<DWORD>(kRequestFailed));
    lock.Lift();
    EXPECT_EQ(ReadRunValue(L"G"), L"(none)");
    EXPECT_EQ(ReadRunValue(letter), L"(none)");
    EXPECT_FALSE(ProgramTaskExists(letter));
    EXPECT_FALSE(LetterDefined(letter));
    EXPECT_TRUE(ReadSubstLog().empty());
}

// Under Wine every process has a full token: the question that leads to the
// administrators' drive is answered no, and nothing is asked of them.
TEST(TokenTest, WinesFullTokenIsNoFilteredHalf) {
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    TOKEN_ELEVATION_TYPE type{};
    DWORD size = 0;
    ASSERT_TRUE(GetTokenInformation(token, TokenElevationType, &type, sizeof type, &size));
    CloseHandle(token);
    ASSERT_EQ(type, TokenElevationTypeFull);
    EXPECT_FALSE(ElevatesToOwnFullToken());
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
