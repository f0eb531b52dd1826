// The elevated side of a start-up change, run as the real program: the forms
// it carries out, the ones it refuses, and the arguments that reach it intact.
#include "platform/elevation.h"

#include <windows.h>
#include <sddl.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include "core/command_line.h"
#include "core/commands.h"
#include "core/drive_names.h"
#include "core/folder_path.h"
#include "core/startup_request.h"
#include "core/task_definition.h"
#include "platform/drives.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/task_scheduler.h"
#include "run_key_lock.h"
#include "tests/platform/built_files.h"

using namespace korvane;

using korvane::testing::BuiltFile;
using korvane::testing::TempFolder;

namespace {

std::optional<std::wstring> RunValue(const std::wstring& name) {
    wchar_t data[1024] = {};
    DWORD size = sizeof data - sizeof(wchar_t);
    if (RegGetValueW(HKEY_LOCAL_MACHINE, std::wstring(RunKeyPath).c_str(), name.c_str(),
                     RRF_RT_REG_SZ, nullptr, data, &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return data;
}

std::wstring ReadRunValue(const std::wstring& name) {
    return RunValue(name).value_or(L"(none)");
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

// The drive's target as the program's subst stand-in leaves it, gone.
void RemoveDrive(const std::wstring& letter) {
    const std::wstring drive = letter + L":";
    for (int tries = 0; tries < 8 && ((GetLogicalDrives() >> (letter[0] - L'A')) & 1u); ++tries) {
        DefineDosDeviceW(DDD_REMOVE_DEFINITION, drive.c_str(), nullptr);
    }
}

// A drive letter the test owns: free in this session, with no start-up entry
// and no log-on task \Korvane\<letter> of the user's, and not besides. When
// it ends, whatever the test left for it goes: the entry, the task, the drive.
// Empty when every free letter has an entry or a task of the user's.
class OwnedLetter {
  public:
    explicit OwnedLetter(const std::wstring& besides = L"") {
        std::vector<std::wstring> free = FreeNames(InstalledLetters(GetLogicalDrives()));
        std::reverse(free.begin(), free.end());  // far from those the other tests use
        for (const std::wstring& candidate : free) {
            if (candidate == besides || RunValue(candidate)) {
                continue;
            }
            if (ProgramTaskExists(candidate)) {
                passedOver_ += candidate + L" ";  // the user's: left alone
                continue;
            }
            letter_ = candidate;
            return;
        }
    }
    ~OwnedLetter() {
        if (letter_.empty()) {
            return;
        }
        DeleteProgramTask(letter_);
        DeleteRunValue(letter_);
        RemoveDrive(letter_);
    }
    OwnedLetter(const OwnedLetter&) = delete;
    OwnedLetter& operator=(const OwnedLetter&) = delete;

    const std::wstring& operator*() const { return letter_; }
    bool empty() const { return letter_.empty(); }
    // Why there is none, for the skip.
    std::string WhyNone() const {
        return "no free letter without an entry or a log-on task of the user's (tasks of " +
               ::testing::PrintToString(passedOver_) + " left alone)";
    }

  private:
    std::wstring letter_;
    std::wstring passedOver_;
};

// The file the Task Scheduler keeps a task of the program's in.
std::wstring TaskFile(const std::wstring& letter) {
    return SystemFolderPath() + L"\\Tasks\\" + std::wstring(kTaskFolderName) + L"\\" + letter;
}

// A task's file made read-only, so that the Task Scheduler cannot delete it;
// writable again when the scope ends.
class ReadOnlyTaskFile {
  public:
    explicit ReadOnlyTaskFile(const std::wstring& letter) : path_(TaskFile(letter)) {
        made_ = SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_READONLY);
    }
    ~ReadOnlyTaskFile() {
        if (made_) {
            SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
        }
    }
    ReadOnlyTaskFile(const ReadOnlyTaskFile&) = delete;
    ReadOnlyTaskFile& operator=(const ReadOnlyTaskFile&) = delete;
    bool Made() const { return made_; }

  private:
    std::wstring path_;
    bool made_ = false;
};

// The start-up entry and log-on task an earlier change left for the letter.
void PlantEntryAndTask(const std::wstring& letter, const std::wstring& folder) {
    const std::wstring command = MapCommand(letter, folder);
    ASSERT_NO_FATAL_FAILURE(PutRunValue(letter, command));
    const auto definition = LogonTaskDefinition(SystemProgramPath(L"subst"), command);
    ASSERT_TRUE(definition);
    ASSERT_TRUE(RegisterProgramTask(letter, *definition));
    ASSERT_TRUE(ProgramTaskExists(letter));
}

class ElevatedRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // G and H are the tests' own; what the user has for them comes back.
        for (const std::wstring& name : {L"G", L"H"}) {
            if (ProgramTaskExists(name)) {
                GTEST_SKIP() << "a log-on task \\Korvane\\" << ::testing::PrintToString(name)
                             << " of the user's is there: left alone";
            }
        }
        savedG_ = RunValue(L"G");
        savedH_ = RunValue(L"H");
        owned_ = true;
        DeleteRunValue(L"G");
        DeleteRunValue(L"H");
        CreateDirectoryW(folder_.c_str(), nullptr);
        CreateDirectoryW(cyrillic_.c_str(), nullptr);
        CreateDirectoryW(chinese_.c_str(), nullptr);
        // Each subst the elevated runs start writes its command line here.
        DeleteFileW(substLog_.c_str());
        SetEnvironmentVariableW(L"KORVANE_SUBST_LOG", substLog_.c_str());
    }
    void TearDown() override {
        if (!owned_) {
            return;
        }
        SetEnvironmentVariableW(L"KORVANE_SUBST_LOG", nullptr);
        DeleteFileW(substLog_.c_str());
        DeleteProgramTask(L"G");
        DeleteProgramTask(L"H");
        Restore(L"G", savedG_);
        Restore(L"H", savedH_);
        RemoveDirectoryW(chinese_.c_str());
        RemoveDirectoryW(cyrillic_.c_str());
        RemoveDirectoryW(folder_.c_str());
    }
    static void Restore(const std::wstring& name, const std::optional<std::wstring>& saved) {
        if (saved) {
            PutRunValue(name, *saved);
        } else {
            DeleteRunValue(name);
        }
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
    bool owned_ = false;
    std::optional<std::wstring> savedG_;
    std::optional<std::wstring> savedH_;
};

bool LetterDefined(const std::wstring& letter) {
    return (GetLogicalDrives() >> (letter[0] - L'A')) & 1u;
}

// A set for the administrators too, made and undone as the unelevated run asks
// for them: the entry, the log-on task and the drive in the elevated run's own
// session (under Wine the one session there is), subst run without a console.
TEST_F(ElevatedRunTest, ForAdministratorsTheTaskAndTheSessionsDriveComeAndGoWithTheEntry) {
    const OwnedLetter owned;
    if (owned.empty()) {
        GTEST_SKIP() << owned.WhyNone();
    }
    const std::wstring& letter = *owned;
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
}

// A letter something else holds in the elevated session is left alone, on
// both ways; the entry is still changed, and the exit code tells the rest.
TEST_F(ElevatedRunTest, ALetterHeldByAnotherDriveThereIsLeftAloneAndReported) {
    const OwnedLetter owned;
    if (owned.empty()) {
        GTEST_SKIP() << owned.WhyNone();
    }
    const std::wstring& letter = *owned;
    const std::wstring drive = letter + L":";
    const std::wstring other = L"\\??\\" + chinese_;
    ASSERT_TRUE(DefineDosDeviceW(DDD_RAW_TARGET_PATH, drive.c_str(), other.c_str()));
    const std::wstring command = MapCommand(letter, cyrillic_);

    EXPECT_EQ(RunKorvane(SetEntryArguments(letter, command, true)),
              static_cast<DWORD>(kRequestDoneLetterTakenForAdministrators));
    EXPECT_EQ(ReadRunValue(letter), command);
    EXPECT_TRUE(ProgramTaskExists(letter)) << "the task is made all the same";
    EXPECT_TRUE(DriveStandsFor(letter, chinese_));
    // The unelevated run reads that code as done, with the administrators'
    // drive missing for that reason.
    EXPECT_EQ(RunElevated(nullptr, BuiltFile(KORVANE_EXE_PATH),
                          SetEntryArguments(letter, command, true), WaitBlocking),
              ElevationOutcome::SucceededLetterTakenForAdministrators);

    // Removed: the other program's drive is not the one the entry recorded.
    EXPECT_EQ(RunKorvane(DeleteEntryArguments(letter, true)), static_cast<DWORD>(kRequestDone));
    EXPECT_EQ(ReadRunValue(letter), L"(none)");
    EXPECT_FALSE(ProgramTaskExists(letter));
    EXPECT_TRUE(DriveStandsFor(letter, chinese_));
    EXPECT_TRUE(ReadSubstLog().empty()) << "subst was never run for a letter held here";
}

// A folder whose name the task's definition cannot carry: the entry and the
// session's drive are made, the task is not, the task of the folder recorded
// before goes, and the exit code says so.
TEST_F(ElevatedRunTest, AFolderTheTaskCannotCarryIsReportedWithoutATask) {
    const OwnedLetter owned;
    if (owned.empty()) {
        GTEST_SKIP() << owned.WhyNone();
    }
    const std::wstring& letter = *owned;
    ASSERT_NO_FATAL_FAILURE(PlantEntryAndTask(letter, chinese_));
    const std::wstring folder = folder_ + L"\\%TEMP%";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    const std::wstring command = MapCommand(letter, folder);
    EXPECT_EQ(RunKorvane(SetEntryArguments(letter, command, true)),
              static_cast<DWORD>(kRequestDoneFolderNotForAdministrators));
    EXPECT_EQ(ReadRunValue(letter), command);
    EXPECT_FALSE(ProgramTaskExists(letter)) << "the old folder's task is not left";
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
    const OwnedLetter owned;
    if (owned.empty()) {
        GTEST_SKIP() << owned.WhyNone();
    }
    const std::wstring& letter = *owned;
    EXPECT_EQ(RunKorvane(SetEntryArguments(letter, MapCommand(letter, folder_), true)),
              static_cast<DWORD>(kRequestFailed));
    lock.Lift();
    EXPECT_EQ(ReadRunValue(L"G"), L"(none)");
    EXPECT_EQ(ReadRunValue(letter), L"(none)");
    EXPECT_FALSE(ProgramTaskExists(letter));
    EXPECT_FALSE(LetterDefined(letter));
    EXPECT_TRUE(ReadSubstLog().empty());
}

// The drive's log-on task follows its entry through every elevated change:
// made or replaced for the administrators, and otherwise deleted, whether the
// entry is set for this user alone or deleted with or without them.
TEST_F(ElevatedRunTest, TheLogOnTaskFollowsTheEntryOnEveryPath) {
    const struct {
        const char* why;
        bool taskBefore;  // with the entry of another folder
        bool set;
        bool forAdministrators;
        bool taskAfter;
    } cases[] = {
        {"set for the administrators", false, true, true, true},
        {"set for the administrators over a task left", true, true, true, true},
        {"set for this user alone over a task left", true, true, false, false},
        {"set for this user alone", false, true, false, false},
        {"deleted with the administrators' part", true, false, true, false},
        {"deleted for this user alone", true, false, false, false},
        {"deleted for this user alone, no task left", false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const OwnedLetter owned;
        if (owned.empty()) {
            GTEST_SKIP() << owned.WhyNone();
        }
        const std::wstring& letter = *owned;
        if (c.taskBefore) {
            ASSERT_NO_FATAL_FAILURE(PlantEntryAndTask(letter, chinese_));
        } else if (!c.set) {
            ASSERT_NO_FATAL_FAILURE(PutRunValue(letter, MapCommand(letter, chinese_)));
        }
        const std::wstring command = MapCommand(letter, cyrillic_);
        EXPECT_EQ(RunKorvane(c.set ? SetEntryArguments(letter, command, c.forAdministrators)
                                   : DeleteEntryArguments(letter, c.forAdministrators)),
                  static_cast<DWORD>(kRequestDone));
        EXPECT_EQ(RunValue(letter), c.set ? std::optional(command) : std::nullopt);
        EXPECT_EQ(ProgramTaskExists(letter), c.taskAfter);
    }
}

// A task that stays (its file cannot be deleted) is reported on every path
// that deletes it; the entry is changed all the same. (A registration over it
// is left out: Wine run as root still rewrites a read-only file.)
TEST_F(ElevatedRunTest, ATaskThatCannotBeDeletedIsReported) {
    const struct {
        const char* why;
        bool set;
        bool forAdministrators;
    } cases[] = {
        {"deleted for this user alone", false, false},
        {"deleted with the administrators' part", false, true},
        {"set for this user alone", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const OwnedLetter owned;
        if (owned.empty()) {
            GTEST_SKIP() << owned.WhyNone();
        }
        const std::wstring& letter = *owned;
        ASSERT_NO_FATAL_FAILURE(PlantEntryAndTask(letter, chinese_));
        const ReadOnlyTaskFile stuck(letter);
        ASSERT_TRUE(stuck.Made()) << "the task's file is not at "
                                  << ::testing::PrintToString(TaskFile(letter));
        const std::wstring command = MapCommand(letter, cyrillic_);
        EXPECT_EQ(RunKorvane(c.set ? SetEntryArguments(letter, command, c.forAdministrators)
                                   : DeleteEntryArguments(letter, c.forAdministrators)),
                  static_cast<DWORD>(kRequestDoneWithoutAdministrators));
        EXPECT_EQ(RunValue(letter), c.set ? std::optional(command) : std::nullopt);
        EXPECT_TRUE(ProgramTaskExists(letter));
    }
}

// The folder \Korvane goes with the last task in it, and only then.
TEST_F(ElevatedRunTest, TheTaskFolderGoesWithItsLastTask) {
    const OwnedLetter first;
    const OwnedLetter second(*first);
    if (first.empty() || second.empty()) {
        GTEST_SKIP() << (first.empty() ? first : second).WhyNone();
    }
    // Nothing to delete for the letter: an empty folder left from before goes.
    EXPECT_NE(DeleteProgramTask(*first), TaskRemoval::Failed);
    if (ProgramFolderExists()) {
        std::error_code unread;
        ASSERT_FALSE(std::filesystem::is_empty(
            std::filesystem::path(SystemFolderPath()) / L"Tasks" / kTaskFolderName, unread))
            << "the empty folder stays";
        GTEST_SKIP() << "\\Korvane holds tasks of the user's: its going cannot be seen";
    }
    for (const std::wstring& letter : {*first, *second}) {
        EXPECT_EQ(RunKorvane(SetEntryArguments(letter, MapCommand(letter, cyrillic_), true)),
                  static_cast<DWORD>(kRequestDone));
    }
    EXPECT_TRUE(ProgramFolderExists());

    EXPECT_EQ(RunKorvane(DeleteEntryArguments(*first)), static_cast<DWORD>(kRequestDone));
    EXPECT_FALSE(ProgramTaskExists(*first));
    EXPECT_TRUE(ProgramTaskExists(*second));
    EXPECT_TRUE(ProgramFolderExists()) << "it still holds a task";

    EXPECT_EQ(RunKorvane(DeleteEntryArguments(*second, true)), static_cast<DWORD>(kRequestDone));
    EXPECT_FALSE(ProgramTaskExists(*second));
    EXPECT_FALSE(ProgramFolderExists());
}

// A folder made for the test and removed with everything in it when it ends.
class ScratchStore {
  public:
    ScratchStore() {
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
    }
    ~ScratchStore() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    ScratchStore(const ScratchStore&) = delete;
    ScratchStore& operator=(const ScratchStore&) = delete;
    std::wstring Path() const { return root_.wstring(); }

  private:
    std::filesystem::path root_ = std::filesystem::path(TempFolder()) / L"korvane task store";
};

// Without the Task Scheduler, the store on disk tells whether a drive's task
// is left: no file, nothing to say; a file, a task that could not be deleted.
TEST(TaskStoreTest, TheStoreOnDiskTellsWhetherATaskIsLeft) {
    const ScratchStore store;
    const std::filesystem::path folder = std::filesystem::path(store.Path()) / kTaskFolderName;
    EXPECT_EQ(TaskInStore(store.Path(), L"K"), TaskRemoval::Absent) << "no folder";
    std::filesystem::create_directories(folder / L"L");
    EXPECT_EQ(TaskInStore(store.Path(), L"K"), TaskRemoval::Absent) << "no file";
    EXPECT_EQ(TaskInStore(store.Path(), L"L"), TaskRemoval::Absent) << "a folder is no task";
    std::ofstream(folder / L"K") << "<Task/>";
    EXPECT_EQ(TaskInStore(store.Path(), L"K"), TaskRemoval::Failed) << "a task left";
    EXPECT_EQ(TaskInStore(L"", L"K"), TaskRemoval::Failed) << "no store to read";

    // The Task Scheduler's own store, where it keeps the program's tasks.
    const OwnedLetter owned;
    if (owned.empty()) {
        GTEST_SKIP() << owned.WhyNone();
    }
    const std::wstring tasks = SystemFolderPath() + L"\\Tasks";
    const auto definition =
        LogonTaskDefinition(SystemProgramPath(L"subst"), MapCommand(*owned, L"C:\\Data"));
    ASSERT_TRUE(definition);
    ASSERT_TRUE(RegisterProgramTask(*owned, *definition));
    EXPECT_EQ(TaskInStore(tasks, *owned), TaskRemoval::Failed);
    EXPECT_EQ(DeleteProgramTask(*owned), TaskRemoval::Removed);
    EXPECT_EQ(TaskInStore(tasks, *owned), TaskRemoval::Absent);
    EXPECT_EQ(DeleteProgramTask(*owned), TaskRemoval::Absent);
}

// The folder's owner and access list may let nobody but Administrators and
// SYSTEM change it: what allows anyone else more than reading or running is
// taken for unsafe, and so is what cannot be read.
TEST(TaskFolderSecurityTest, OnlyAdministratorsAndSystemMayChangeTheFolder) {
    const struct {
        const wchar_t* sddl;
        bool safe;
    } cases[] = {
        {kProgramFolderSecurity.data(), true},
        {L"O:BAD:P(A;;FA;;;BA)(A;;FA;;;SY)", true},
        {L"O:SYD:(A;OICI;FA;;;SY)(A;OICI;FRFX;;;AU)(A;;GR;;;WD)", true},
        {L"O:BAD:P", true},                                // no one at all
        {L"O:BAD:(D;;FA;;;WD)(A;;FA;;;BA)", true},         // denying gives nothing
        {L"D:P(A;;FA;;;BA)(A;;FA;;;SY)", false},           // no owner
        {L"O:AUD:P(A;;FA;;;BA)(A;;FA;;;SY)", false},       // owned by anyone
        {L"O:S-1-5-21-1-2-3-1001D:P(A;;FA;;;BA)", false},  // owned by one user
        {L"O:BA", false},                                  // no access list
        {L"O:BAD:(A;;FA;;;BA)(A;;FA;;;AU)", false},        // all for anyone
        {L"O:BAD:(A;;FW;;;AU)", false},                    // writing
        {L"O:BAD:(A;;GW;;;WD)", false},                    // generic writing
        {L"O:BAD:(A;;GA;;;BU)", false},                    // generic all, for users
        {L"O:BAD:(A;;WD;;;AU)", false},                    // the access list itself
        {L"O:BAD:(A;;WO;;;AU)", false},                    // the owner
        {L"O:BAD:(A;;SD;;;AU)", false},                    // deleting
        {L"O:BAD:(A;OICIIO;FA;;;CO)", false},              // for what others make in it
        {L"O:BAD:(A;;FA;;;S-1-5-21-1-2-3-1001)", false},   // one user
        {L"O:BAD:(OA;;FA;;;AU)", false},                   // a kind not read here
        {L"not a descriptor", false},
        {L"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OnlyAdministratorsMayChange(c.sddl), c.safe)
            << ::testing::PrintToString(std::wstring(c.sddl));
    }

    // A null DACL lets anyone do anything; an empty one, no one. (Built here:
    // Wine's SDDL parser reads "D:NO_ACCESS_CONTROL" as an empty list.)
    SECURITY_DESCRIPTOR descriptor{};
    ASSERT_TRUE(InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
    BYTE administrators[SECURITY_MAX_SID_SIZE] = {};
    DWORD size = sizeof administrators;
    ASSERT_TRUE(CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size));
    ASSERT_TRUE(SetSecurityDescriptorOwner(&descriptor, administrators, FALSE));
    EXPECT_FALSE(OnlyAdministratorsMayChangeDescriptor(&descriptor)) << "no DACL";
    ASSERT_TRUE(SetSecurityDescriptorDacl(&descriptor, TRUE, nullptr, FALSE));
    EXPECT_FALSE(OnlyAdministratorsMayChangeDescriptor(&descriptor)) << "a null DACL";
    ACL empty{};
    ASSERT_TRUE(InitializeAcl(&empty, sizeof empty, ACL_REVISION));
    ASSERT_TRUE(SetSecurityDescriptorDacl(&descriptor, TRUE, &empty, FALSE));
    EXPECT_TRUE(OnlyAdministratorsMayChangeDescriptor(&descriptor)) << "an empty DACL";
}

// A registration reported as made, but whose task some trigger will not
// start, or whose principal may not log on as a batch job, is a failure.
TEST(TaskRegistrationTest, ARegistrationThatWillNotStartTheTaskIsAFailure) {
    EXPECT_TRUE(RegisteredToStart(S_OK));
    EXPECT_FALSE(RegisteredToStart(static_cast<HRESULT>(0x0004131B)));  // some triggers failed
    EXPECT_FALSE(RegisteredToStart(static_cast<HRESULT>(0x0004131C)));  // batch logon problem
    EXPECT_FALSE(RegisteredToStart(E_ACCESSDENIED));
    EXPECT_FALSE(RegisteredToStart(E_INVALIDARG));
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

// Windows 11's administrator protection elevates to a separate account: the
// filtered token's linked token belongs to another user. Only a linked token
// of the same account is the user's own full half.
TEST(TokenTest, OnlyALinkedTokenOfTheSameAccountIsTheOwnFullHalf) {
    struct LocalFreeDeleter {
        void operator()(void* memory) const { LocalFree(memory); }
    };
    const auto sid = [](const wchar_t* text) {
        PSID made = nullptr;
        EXPECT_TRUE(ConvertStringSidToSidW(text, &made))
            << ::testing::PrintToString(std::wstring(text));
        return std::unique_ptr<void, LocalFreeDeleter>(made);
    };
    const auto user = sid(L"S-1-5-21-1111-2222-3333-1001");
    const auto sameUser = sid(L"S-1-5-21-1111-2222-3333-1001");
    const auto managedAdministrator = sid(L"S-1-5-21-1111-2222-3333-1002");
    const struct {
        const char* why;
        TOKEN_ELEVATION_TYPE type;
        PSID user;
        PSID linkedUser;
        bool own;
    } cases[] = {
        {"the filtered half of the same account", TokenElevationTypeLimited, user.get(),
         sameUser.get(), true},
        {"linked to another account", TokenElevationTypeLimited, user.get(),
         managedAdministrator.get(), false},
        {"no linked token's user", TokenElevationTypeLimited, user.get(), nullptr, false},
        {"no user", TokenElevationTypeLimited, nullptr, sameUser.get(), false},
        {"already elevated", TokenElevationTypeFull, user.get(), sameUser.get(), false},
        {"no split token", TokenElevationTypeDefault, user.get(), sameUser.get(), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ElevationIsOwnFullToken(c.type, c.user, c.linkedUser), c.own) << c.why;
    }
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
