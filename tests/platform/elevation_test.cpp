// The elevated side of a start-up change, run as the real program: the forms
// it carries out, the ones it refuses, and the arguments that reach it intact.
// Each test works on drive letters it owns (free, with no entry, mapping or
// log-on task of anyone's), beside the entries, tasks and drives already
// there; as what a killed run leaves would start at every log-on, the tests
// that write entries or register tasks run only in the throwaway prefix.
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
#include "saved_run_key.h"
#include "test_guards.h"
#include "tests/core/startup_request_forms.h"
#include "tests/platform/built_files.h"
#include "tests/platform/fake_task_scheduler.h"

using namespace korvane;

using korvane::testing::BuiltFile;
using korvane::testing::DescendantsEnded;
using korvane::testing::OwnedLetter;
using korvane::testing::ScopedEnvironmentVariable;
using korvane::testing::ScratchFolder;
using korvane::testing::StartedProcess;
using korvane::testing::TempFolder;
using korvane::testing::TestDrive;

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
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, std::wstring(RunKeyPath).c_str(), 0, KEY_SET_VALUE,
                            key.put()),
              ERROR_SUCCESS);
    RegDeleteValueW(key.get(), name.c_str());
}

// Starts the program with the arguments and returns its exit code; one that
// has not ended in time is ended.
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
    const StartedProcess process(started.hProcess);
    const unique_kernel_handle thread(started.hThread);
    if (!process.WaitForEnd(30000)) {
        ADD_FAILURE() << "korvane.exe did not end";
        return 0xFFFFFFFF;
    }
    DWORD exitCode = 0xFFFFFFFF;
    GetExitCodeProcess(process.get(), &exitCode);
    return exitCode;
}

// The folder the elevated runs' drives and entries stand for: the test's own.
std::wstring ElevatedFolder() {
    return TempFolder() + L"korvane elevated";
}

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

// Two letters of the test's own, its folders, and the log of the subst the
// elevated runs start. Whatever it leaves goes when it ends, in this order:
// the programs still running, then the letters' entries, tasks and drives,
// then the folders.
class ElevatedRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!korvane::testing::InThrowawayEnvironment()) {
            GTEST_SKIP() << korvane::testing::kWritesTheMachinesStartup;
        }
        if (first_.empty() || second_.empty()) {
            GTEST_SKIP() << (first_.empty() ? first_ : second_).WhyNone();
        }
        std::filesystem::create_directories(std::filesystem::path(cyrillic_));
        std::filesystem::create_directories(std::filesystem::path(chinese_));
        // Each subst the elevated runs start writes its command line here.
        DeleteFileW(substLog_.c_str());
        substLogNamed_.emplace(L"KORVANE_SUBST_LOG", substLog_);
    }
    void TearDown() override { DeleteFileW(substLog_.c_str()); }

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

    const ScratchFolder scratch_{ElevatedFolder()};
    const std::wstring folder_ = scratch_.Path();
    const std::wstring cyrillic_ = folder_ + L"\\Фото";
    const std::wstring chinese_ = folder_ + L"\\照片";
    const std::wstring substLog_ = TempFolder() + L"korvane-elevated-subst.log";
    const OwnedLetter first_{folder_};
    const OwnedLetter second_{folder_, *first_};
    std::optional<ScopedEnvironmentVariable> substLogNamed_;
    const DescendantsEnded started_;
};

bool LetterDefined(const std::wstring& letter) {
    return (GetLogicalDrives() >> (letter[0] - L'A')) & 1u;
}

// A set for the administrators too, made and undone as the unelevated run asks
// for them: the entry, the log-on task and the drive in the elevated run's own
// session (under Wine the one session there is), subst run without a console.
TEST_F(ElevatedRunTest, ForAdministratorsTheTaskAndTheSessionsDriveComeAndGoWithTheEntry) {
    const std::wstring& letter = *first_;
    const std::wstring command = MapCommand(letter, cyrillic_);
    const std::wstring korvane = BuiltFile(KORVANE_EXE_PATH);

    EXPECT_EQ(RunElevated(nullptr, korvane, SetEntryArguments(letter, command, true), WaitBlocking),
              ElevationOutcome::Succeeded);
    EXPECT_EQ(ReadRunValue(letter), command);
    EXPECT_TRUE(ProgramTaskExists(letter));
    EXPECT_TRUE(DriveStandsFor(letter, cyrillic_));
    EXPECT_EQ(ReadSubstLog(), std::vector<std::wstring>{command});

    // The entry removed by hand, and set again: the task is replaced, the
    // drive there already kept. With the entry there, a set changes nothing.
    EXPECT_EQ(RunElevated(nullptr, korvane, SetEntryArguments(letter, command, true), WaitBlocking),
              ElevationOutcome::AlreadyRecorded);
    ASSERT_NO_FATAL_FAILURE(DeleteRunValue(letter));
    EXPECT_EQ(RunElevated(nullptr, korvane, SetEntryArguments(letter, command, true), WaitBlocking),
              ElevationOutcome::Succeeded);
    EXPECT_TRUE(ProgramTaskExists(letter));
    EXPECT_EQ(ReadSubstLog(), std::vector<std::wstring>{command}) << "no second subst";

    EXPECT_EQ(
        RunElevated(nullptr, korvane, DeleteEntryArguments(letter, command, true), WaitBlocking),
        ElevationOutcome::Succeeded);
    EXPECT_EQ(ReadRunValue(letter), L"(none)");
    EXPECT_FALSE(ProgramTaskExists(letter));
    EXPECT_FALSE(LetterDefined(letter));
    EXPECT_EQ(ReadSubstLog(), (std::vector<std::wstring>{command, UnmapCommand(letter)}));

    // The entry is gone already: said so, and nothing run.
    EXPECT_EQ(
        RunElevated(nullptr, korvane, DeleteEntryArguments(letter, command, true), WaitBlocking),
        ElevationOutcome::ChangedMeanwhile);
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
    const std::wstring& letter = *first_;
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
    ASSERT_NO_FATAL_FAILURE(DeleteRunValue(letter));
    EXPECT_EQ(RunElevated(nullptr, BuiltFile(KORVANE_EXE_PATH),
                          SetEntryArguments(letter, command, true), WaitBlocking),
              ElevationOutcome::SucceededLetterTakenForAdministrators);

    // Removed: the other program's drive is not the one the entry recorded.
    EXPECT_EQ(RunKorvane(DeleteEntryArguments(letter, command, true)),
              static_cast<DWORD>(kRequestDone));
    EXPECT_EQ(ReadRunValue(letter), L"(none)");
    EXPECT_FALSE(ProgramTaskExists(letter));
    EXPECT_TRUE(DriveStandsFor(letter, chinese_));
    EXPECT_TRUE(ReadSubstLog().empty()) << "subst was never run for a letter held here";
}

// A folder whose name the task's definition cannot carry: the entry and the
// session's drive are made, the task is not, the task of the folder recorded
// before goes, and the exit code says so.
TEST_F(ElevatedRunTest, AFolderTheTaskCannotCarryIsReportedWithoutATask) {
    const std::wstring& letter = *first_;
    ASSERT_NO_FATAL_FAILURE(PlantEntryAndTask(letter, chinese_));
    ASSERT_NO_FATAL_FAILURE(DeleteRunValue(letter));  // the task left without its entry
    const std::wstring folder = folder_ + L"\\%TEMP%";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    const std::wstring command = MapCommand(letter, folder);
    EXPECT_EQ(RunKorvane(SetEntryArguments(letter, command, true)),
              static_cast<DWORD>(kRequestDoneFolderNotForAdministrators));
    EXPECT_EQ(ReadRunValue(letter), command);
    EXPECT_FALSE(ProgramTaskExists(letter)) << "the old folder's task is not left";
    EXPECT_TRUE(DriveStandsFor(letter, folder));
    EXPECT_EQ(RunKorvane(DeleteEntryArguments(letter, command, true)),
              static_cast<DWORD>(kRequestDone));
    EXPECT_FALSE(LetterDefined(letter));
    EXPECT_EQ(ReadRunValue(letter), L"(none)");
    RemoveDirectoryW(folder.c_str());
}

TEST_F(ElevatedRunTest, TheShellsRunasStartsItAndItWritesAndDeletesTheEntry) {
    const std::wstring& letter = *first_;
    const std::wstring korvane = BuiltFile(KORVANE_EXE_PATH);
    const std::wstring command = MapCommand(letter, cyrillic_);
    EXPECT_EQ(RunElevated(nullptr, korvane, SetEntryArguments(letter, command), WaitBlocking),
              ElevationOutcome::Succeeded);
    EXPECT_EQ(ReadRunValue(letter), command);

    // An entry is never replaced, even by the elevated run: whatever was
    // written while the consent prompt stood open is someone's.
    const std::wstring chinese = MapCommand(letter, chinese_);
    EXPECT_EQ(RunElevated(nullptr, korvane, SetEntryArguments(letter, chinese), WaitBlocking),
              ElevationOutcome::AlreadyRecorded);
    EXPECT_EQ(ReadRunValue(letter), command) << "not replaced";

    // A delete carries what was listed: anything else there stays.
    EXPECT_EQ(RunElevated(nullptr, korvane, DeleteEntryArguments(letter, chinese), WaitBlocking),
              ElevationOutcome::ChangedMeanwhile);
    EXPECT_EQ(ReadRunValue(letter), command);
    EXPECT_EQ(RunElevated(nullptr, korvane, DeleteEntryArguments(letter, command), WaitBlocking),
              ElevationOutcome::Succeeded);
    EXPECT_EQ(ReadRunValue(letter), L"(none)");
    EXPECT_EQ(RunElevated(nullptr, korvane, DeleteEntryArguments(letter, command), WaitBlocking),
              ElevationOutcome::ChangedMeanwhile)
        << "nothing to delete any more";
}

// The elevated run may belong to another logon session, with other drives:
// it takes the map command of any full folder path without looking for the
// folder, the user's session having checked it. The folders the parser
// takes (tests/core) are carried out as the elevated run carries them out;
// one on a letter this session lacks goes through the shell's runas too.
TEST_F(ElevatedRunTest, AFullFolderPathIsTakenWhetherOrNotTheElevatedRunSeesIt) {
    const std::wstring& letter = *first_;
    const std::wstring& absent = *second_;  // no drive here, as the test owns it
    const std::wstring onAbsentLetter = MapCommand(letter, absent + L":\\Shared Work");
    EXPECT_EQ(RunElevated(nullptr, BuiltFile(KORVANE_EXE_PATH),
                          SetEntryArguments(letter, onAbsentLetter), WaitBlocking),
              ElevationOutcome::Succeeded);
    EXPECT_EQ(ReadRunValue(letter), onAbsentLetter);
    ASSERT_NO_FATAL_FAILURE(DeleteRunValue(letter));

    const std::wstring longShare = L"\\\\server\\share\\";
    std::vector<std::wstring> folders = korvane::testing::AcceptedRequestFolders(absent);
    folders.push_back(
        longShare +
        std::wstring(kMaxStartupCommandLength - MapCommand(letter, longShare).size(), L'x'));
    folders.push_back(folder_ + L"\\missing");
    for (const std::wstring& folder : folders) {
        const std::wstring command = MapCommand(letter, folder);
        Win32Registry registry;
        EXPECT_EQ(RunStartupRequest(SetEntryArguments(letter, command), registry), kRequestDone)
            << ::testing::PrintToString(folder);
        EXPECT_EQ(ReadRunValue(letter), command);
        EXPECT_EQ(RunStartupRequest(DeleteEntryArguments(letter, command), registry), kRequestDone)
            << ::testing::PrintToString(folder);
    }
}

// HKEY_LOCAL_MACHINE of this process redirected to a scratch key of the
// test's, holding an empty Run key: what the program's own code, called in
// this process, writes there reaches no entry of anyone's, whatever name it
// writes. Put back, and the scratch key removed, when it goes.
class RedirectedLocalMachine {
  public:
    RedirectedLocalMachine() {
        RegDeleteTreeW(HKEY_CURRENT_USER, kScratch);
        unique_hkey scratch;
        unique_hkey run;
        EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kScratch, 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, scratch.put(), nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(RegCreateKeyExW(scratch.get(), std::wstring(RunKeyPath).c_str(), 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, run.put(), nullptr),
                  ERROR_SUCCESS);
        redirected_ = scratch && run &&
                      RegOverridePredefKey(HKEY_LOCAL_MACHINE, scratch.get()) == ERROR_SUCCESS;
        EXPECT_TRUE(redirected_) << "HKEY_LOCAL_MACHINE could not be redirected";
    }
    ~RedirectedLocalMachine() {
        if (redirected_) {
            EXPECT_EQ(RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr), ERROR_SUCCESS);
        }
        RegDeleteTreeW(HKEY_CURRENT_USER, kScratch);
        RegDeleteKeyW(HKEY_CURRENT_USER, kParent);  // only when nothing else is in it
    }
    RedirectedLocalMachine(const RedirectedLocalMachine&) = delete;
    RedirectedLocalMachine& operator=(const RedirectedLocalMachine&) = delete;
    bool Redirected() const { return redirected_; }

    // The names of the values in the redirected Run key.
    static std::vector<std::wstring> RunValueNames() {
        Win32Registry registry;
        registry.SetRootKey(RootKey::LocalMachine);
        registry.OpenKey(RunKeyPath, false, KeyAccess::Read);
        return registry.GetValueNames();
    }

  private:
    static constexpr wchar_t kParent[] = L"Software\\Korvane Tests";
    static constexpr wchar_t kScratch[] = L"Software\\Korvane Tests\\Local machine";
    bool redirected_ = false;
};

// Refused by the elevated side itself, and by the program started with any of
// these: it ends at once with the refusal's code, no window opened. The forms are the parser's own
// table (tests/core), and those that only the system's completion of a path
// tells apart.
TEST_F(ElevatedRunTest, EveryOtherFormIsRefusedWithoutAChange) {
    const std::wstring& letter = *first_;
    const std::wstring& other = *second_;
    const std::wstring before = MapCommand(letter, L"C:\\before");
    std::vector<korvane::testing::RequestForm> forms =
        korvane::testing::RefusedRequestForms(letter, other);
    const std::wstring set(kSetStartupEntryVerb);
    forms.push_back({"a device name", {set, letter, MapCommand(letter, L"C:\\windows\\con")}});
    {
        const RedirectedLocalMachine machine;
        ASSERT_TRUE(machine.Redirected());
        ASSERT_NO_FATAL_FAILURE(PutRunValue(letter, before));
        for (const auto& form : forms) {
            EXPECT_FALSE(StartupRequestOf(form.arguments)) << form.why;
            Win32Registry registry;
            EXPECT_EQ(RunStartupRequest(form.arguments, registry), kRequestRefused) << form.why;
            if (BeginsWithRequestSwitch(form.arguments)) {
                EXPECT_EQ(RunKorvane(form.arguments), static_cast<DWORD>(kRequestRefused))
                    << form.why;
            }
            EXPECT_EQ(RedirectedLocalMachine::RunValueNames(), std::vector<std::wstring>{letter})
                << form.why;
            EXPECT_EQ(ReadRunValue(letter), before) << form.why;
        }
    }
    EXPECT_EQ(RunValue(letter), std::nullopt) << "the entry went to the real key";
    EXPECT_FALSE(ProgramTaskExists(letter));
    EXPECT_FALSE(ProgramTaskExists(other));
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

// The lock refuses every change of the key: only where the key is the tests' own.
TEST_F(ElevatedRunTest, AKeyThatRefusesEvenTheElevatedRunIsAFailure) {
    KORVANE_REQUIRE_THROWAWAY_ENVIRONMENT();
    const std::wstring& alone = *second_;
    korvane::testing::RunKeyLock lock;
    ASSERT_TRUE(korvane::testing::RunKeyLock::Refuses());
    EXPECT_EQ(RunKorvane(SetEntryArguments(alone, MapCommand(alone, folder_))),
              static_cast<DWORD>(kRequestFailed));
    // For the administrators too: without the entry, no task and no drive.
    const std::wstring& letter = *first_;
    EXPECT_EQ(RunKorvane(SetEntryArguments(letter, MapCommand(letter, folder_), true)),
              static_cast<DWORD>(kRequestFailed));
    lock.Lift();
    EXPECT_EQ(ReadRunValue(alone), L"(none)");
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
        const OwnedLetter owned(folder_);
        if (owned.empty()) {
            GTEST_SKIP() << owned.WhyNone();
        }
        const std::wstring& letter = *owned;
        const std::wstring before = MapCommand(letter, chinese_);
        if (c.taskBefore) {
            ASSERT_NO_FATAL_FAILURE(PlantEntryAndTask(letter, chinese_));
        } else if (!c.set) {
            ASSERT_NO_FATAL_FAILURE(PutRunValue(letter, before));
        }
        if (c.set) {
            ASSERT_NO_FATAL_FAILURE(DeleteRunValue(letter));  // a set takes a letter without one
        }
        const std::wstring command = MapCommand(letter, cyrillic_);
        EXPECT_EQ(RunKorvane(c.set ? SetEntryArguments(letter, command, c.forAdministrators)
                                   : DeleteEntryArguments(letter, before, c.forAdministrators)),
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
        const OwnedLetter owned(folder_);
        if (owned.empty()) {
            GTEST_SKIP() << owned.WhyNone();
        }
        const std::wstring& letter = *owned;
        ASSERT_NO_FATAL_FAILURE(PlantEntryAndTask(letter, chinese_));
        const ReadOnlyTaskFile stuck(letter);
        ASSERT_TRUE(stuck.Made()) << "the task's file is not at "
                                  << ::testing::PrintToString(TaskFile(letter));
        const std::wstring command = MapCommand(letter, cyrillic_);
        if (c.set) {
            ASSERT_NO_FATAL_FAILURE(DeleteRunValue(letter));
        }
        EXPECT_EQ(RunKorvane(c.set ? SetEntryArguments(letter, command, c.forAdministrators)
                                   : DeleteEntryArguments(letter, MapCommand(letter, chinese_),
                                                          c.forAdministrators)),
                  static_cast<DWORD>(kRequestDoneWithoutAdministrators));
        EXPECT_EQ(RunValue(letter), c.set ? std::optional(command) : std::nullopt);
        EXPECT_TRUE(ProgramTaskExists(letter));
    }
}

// The folder \Korvane goes with the last task in it, and only then.
TEST_F(ElevatedRunTest, TheTaskFolderGoesWithItsLastTask) {
    const std::wstring& first = *first_;
    const std::wstring& second = *second_;
    // Nothing to delete for the letter: an empty folder left from before goes.
    EXPECT_NE(DeleteProgramTask(first), TaskRemoval::Failed);
    if (ProgramFolderExists()) {
        std::error_code unread;
        ASSERT_FALSE(std::filesystem::is_empty(
            std::filesystem::path(SystemFolderPath()) / L"Tasks" / kTaskFolderName, unread))
            << "the empty folder stays";
        GTEST_SKIP() << "\\Korvane holds tasks of the user's: its going cannot be seen";
    }
    for (const std::wstring& letter : {first, second}) {
        const bool definedBefore = LetterDefined(letter);
        EXPECT_EQ(RunKorvane(SetEntryArguments(letter, MapCommand(letter, cyrillic_), true)),
                  static_cast<DWORD>(kRequestDone))
            << "letter " << letter << (definedBefore ? " was" : " was not")
            << " defined before; subst runs: " << ::testing::PrintToString(ReadSubstLog());
    }
    EXPECT_TRUE(ProgramFolderExists());

    EXPECT_EQ(RunKorvane(DeleteEntryArguments(first, MapCommand(first, cyrillic_))),
              static_cast<DWORD>(kRequestDone));
    EXPECT_FALSE(ProgramTaskExists(first));
    EXPECT_TRUE(ProgramTaskExists(second));
    EXPECT_TRUE(ProgramFolderExists()) << "it still holds a task";

    EXPECT_EQ(RunKorvane(DeleteEntryArguments(second, MapCommand(second, cyrillic_), true)),
              static_cast<DWORD>(kRequestDone));
    EXPECT_FALSE(ProgramTaskExists(second));
    EXPECT_FALSE(ProgramFolderExists());
}

// Without the Task Scheduler, the store on disk tells whether a drive's task
// is left: no file, nothing to say; a file, a task that could not be deleted.
TEST(TaskStoreTest, TheStoreOnDiskTellsWhetherATaskIsLeft) {
    const ScratchFolder store(std::filesystem::path(TempFolder()) / L"korvane task store");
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
// start, or whose principal may not log on as a batch job, is a failure, and
// so is one refused: each leaves no task of the drive, not even the one an
// older definition left, which would bring an old folder back at log-on. The
// Task Scheduler is the test's own, answering with each result in turn.
TEST(TaskRegistrationTest, ARegistrationThatWillNotStartTheTaskIsAFailure) {
    const struct {
        const char* why;
        HRESULT result;
        bool registered;
    } cases[] = {
        {"registered", S_OK, true},
        {"registered, some triggers failed", static_cast<HRESULT>(0x0004131B), false},
        {"registered, the principal may not log on as a batch job",
         static_cast<HRESULT>(0x0004131C), false},
        {"refused", E_ACCESSDENIED, false},
        {"a definition not taken", E_INVALIDARG, false},
    };
    const auto definition =
        LogonTaskDefinition(SystemProgramPath(L"subst"), MapCommand(L"K", L"C:\\Data"));
    ASSERT_TRUE(definition);
    for (const auto& c : cases) {
        for (const bool older : {false, true}) {
            SCOPED_TRACE(std::string(c.why) + (older ? ", over an older task" : ""));
            korvane::testing::FakeTaskScheduler scheduler(c.result);
            ASSERT_TRUE(scheduler.Serves()) << "the machine's Task Scheduler would be used";
            if (older) {
                scheduler.Add(L"K");
            }
            EXPECT_EQ(RegisterProgramTask(L"K", *definition), c.registered);
            EXPECT_EQ(scheduler.Registrations(), 1);
            EXPECT_EQ(scheduler.Holds(L"K"), c.registered) << "the task left";
        }
    }
}

// A full token (every process's under Wine, an elevated one's on Windows):
// the question that leads to the administrators' drive is answered no, and
// nothing is asked of them. A filtered or plain token tells nothing here.
TEST(TokenTest, AFullTokenIsNoFilteredHalf) {
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    TOKEN_ELEVATION_TYPE type{};
    DWORD size = 0;
    ASSERT_TRUE(GetTokenInformation(token, TokenElevationType, &type, sizeof type, &size));
    CloseHandle(token);
    if (type != TokenElevationTypeFull) {
        GTEST_SKIP() << "needs a full token: run under Wine, or as administrator on Windows";
    }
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

// Administrators asked for credentials (ConsentPromptBehaviorAdmin 1 on the
// secure desktop, 3 without it) log on anew at each elevation, and under
// Administrator protection (TypeOfAdminApprovalMode 2) each elevation runs as
// a separate account: a logon session no log-on task reaches. Consent
// prompts, or no prompt at all, elevate to the linked full token.
TEST(TokenTest, CredentialPromptsAndAdministratorProtectionAreLogonsOfTheirOwn) {
    const std::optional<DWORD> unset;
    const struct {
        const char* why;
        std::optional<DWORD> prompt;
        std::optional<DWORD> approvalMode;
        bool newLogon;
    } cases[] = {
        {"nothing set: Windows' default, consent for other programs", unset, unset, false},
        {"elevate without prompting", 0, unset, false},
        {"credentials on the secure desktop", 1, unset, true},
        {"consent on the secure desktop", 2, unset, false},
        {"credentials", 3, unset, true},
        {"consent", 4, unset, false},
        {"consent for programs not of Windows", 5, unset, false},
        {"a value no policy gives", 6, unset, false},
        {"Administrator protection", 5, 2, true},
        {"Administrator protection, no prompt set", unset, 2, true},
        {"the legacy Admin Approval Mode", 5, 1, false},
        {"the legacy mode, credentials", 1, 1, true},
        {"an approval mode no policy gives", 5, 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ElevationIsNewLogon({.consentPromptBehaviorAdmin = c.prompt,
                                       .typeOfAdminApprovalMode = c.approvalMode}),
                  c.newLogon)
            << c.why;
    }
}

// The policy is read where User Account Control keeps it, as DWORD values
// only; read here from a local machine key of the test's own.
TEST(TokenTest, ThePolicyIsReadFromUserAccountControlsKey) {
    const RedirectedLocalMachine machine;
    ASSERT_TRUE(machine.Redirected());
    EXPECT_FALSE(ReadElevationPolicy().consentPromptBehaviorAdmin) << "no key";
    unique_hkey policies;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                              L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System", 0,
                              nullptr, 0, KEY_SET_VALUE, nullptr, policies.put(), nullptr),
              ERROR_SUCCESS);
    const auto putNumber = [&](const wchar_t* name, DWORD number) {
        EXPECT_EQ(RegSetValueExW(policies.get(), name, 0, REG_DWORD,
                                 reinterpret_cast<const BYTE*>(&number), sizeof number),
                  ERROR_SUCCESS);
    };
    ElevationPolicy read = ReadElevationPolicy();
    EXPECT_FALSE(read.consentPromptBehaviorAdmin) << "not set";
    EXPECT_FALSE(read.typeOfAdminApprovalMode) << "not set";
    putNumber(L"ConsentPromptBehaviorAdmin", 3);
    putNumber(L"TypeOfAdminApprovalMode", 2);
    read = ReadElevationPolicy();
    EXPECT_EQ(read.consentPromptBehaviorAdmin, std::optional<DWORD>(3));
    EXPECT_EQ(read.typeOfAdminApprovalMode, std::optional<DWORD>(2));
    const std::wstring text = L"1";
    ASSERT_EQ(RegSetValueExW(policies.get(), L"ConsentPromptBehaviorAdmin", 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    EXPECT_FALSE(ReadElevationPolicy().consentPromptBehaviorAdmin) << "text is no policy value";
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
// parser splits into that name only; and the lines that surely are the name
// alone are taken for it, or the parser would be loaded at every start.
TEST(CommandLineRoundTripTest, ALineTakenForTheNameAloneHasNoArgumentsForTheParserEither) {
    const struct {
        std::wstring line;
        bool nameAlone;
    } cases[] = {
        {L"korvane.exe", true},
        {L"korvane.exe \t ", true},
        {L"\"C:\\Program Files\\Korvane\\korvane.exe\"", true},
        {L"\"C:\\Program Files\\Korvane\\korvane.exe\" ", true},
        {L"C:\\Program Files\\Korvane\\korvane.exe", false},
        {L"\"korvane.exe\" /delete-startup-entry G", false},
        {L"\"korvane.exe\"x", false},
        {L"korvane.exe \"\"", false},
        {L"\"korvane.exe", false},
        {L"kor\"vane\".exe /x", false},
        {L"", true},  // the parser gives the program's own path alone
    };
    for (const auto& c : cases) {
        int count = 0;
        wchar_t** parsed = CommandLineToArgvW(c.line.c_str(), &count);
        ASSERT_NE(parsed, nullptr);
        LocalFree(parsed);
        EXPECT_EQ(MayHoldArguments(c.line), !c.nameAlone) << ::testing::PrintToString(c.line);
        if (c.nameAlone) {
            EXPECT_EQ(count, 1) << ::testing::PrintToString(c.line);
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
        const TestDrive drive(c.target);
        ASSERT_NE(drive.Letter(), 0);
        EXPECT_EQ(DriveStandsFor(drive.Name(), c.folder), c.standsFor)
            << ::testing::PrintToString(c.target) << " " << ::testing::PrintToString(c.folder);
    }
    const wchar_t free = korvane::testing::FreeLetter();
    ASSERT_NE(free, 0);
    EXPECT_FALSE(DriveStandsFor(std::wstring{free}, L"\\\\server\\share\\Folder")) << "no drive";
}

}  // namespace
