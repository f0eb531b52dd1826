#include <windows.h>
#include <tlhelp32.h>

#include "platform/process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/commands.h"
#include "core/drive_names.h"
#include "platform/drives.h"
#include "platform/handles.h"
#include "tests/platform/built_files.h"

using namespace korvane;

using korvane::testing::TempFolder;

namespace {

// Polls until the condition holds or the bound passes.
bool WaitFor(const std::function<bool()>& condition,
             std::chrono::milliseconds bound = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

bool DrivePresent(const std::wstring& letter) {
    return (LogicalDriveMask() >> (letter[0] - L'A')) & 1u;
}

TEST(ProcessTest, SubstIsTakenFromTheSystemFolder) {
    wchar_t system[MAX_PATH];
    const UINT length = GetSystemDirectoryW(system, MAX_PATH);
    EXPECT_EQ(SystemProgramPath(L"subst X: /D"), std::wstring(system, length) + L"\\subst.exe");
}

TEST(ProcessTest, MapAndUnmapCommandsChangeTheLogicalDrives) {
    const std::vector<std::wstring> free = FreeNames(InstalledLetters(LogicalDriveMask()));
    ASSERT_FALSE(free.empty());
    const std::wstring letter = free.back();
    const std::wstring folder = TempFolder() + L"korvane process test";
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring log = TempFolder() + L"korvane-subst-process-test.log";
    DeleteFileW(log.c_str());
    SetEnvironmentVariableW(L"KORVANE_SUBST_LOG", log.c_str());

    RunCommand(MapCommand(letter, folder));
    EXPECT_TRUE(WaitFor([&] { return DrivePresent(letter); }));
    RunCommand(UnmapCommand(letter));
    EXPECT_TRUE(WaitFor([&] { return !DrivePresent(letter); }));

    // The double records the command lines it was started with, unchanged.
    std::string recorded;
    EXPECT_TRUE(WaitFor([&] {
        std::ifstream in(std::string(log.begin(), log.end()), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        recorded = text.str();
        return std::count(recorded.begin(), recorded.end(), '\n') >= 2;
    }));
    const std::string narrowLetter(1, static_cast<char>(letter[0]));
    const std::string narrowFolder(folder.begin(), folder.end());
    EXPECT_EQ(recorded, "subst " + narrowLetter + ": \"" + narrowFolder + "\"\nsubst " +
                            narrowLetter + ": /D\n");
    SetEnvironmentVariableW(L"KORVANE_SUBST_LOG", nullptr);
    DeleteFileW(log.c_str());
    RemoveDirectoryW(folder.c_str());
}

}  // namespace

namespace {

// A mapping made and awaited: subst's exit code, and the drive then standing
// for exactly that folder; a taken letter is refused and changes nothing.
TEST(ProcessTest, AnAwaitedMapCommandTellsWhetherTheDriveStandsForTheFolder) {
    const std::vector<std::wstring> free = FreeNames(InstalledLetters(LogicalDriveMask()));
    ASSERT_GE(free.size(), 1u);
    const std::wstring letter = free.back();
    const std::wstring folder = TempFolder() + L"korvane awaited";
    const std::wstring other = TempFolder() + L"korvane other";
    CreateDirectoryW(folder.c_str(), nullptr);
    CreateDirectoryW(other.c_str(), nullptr);
    const auto limit = std::chrono::seconds(30);

    EXPECT_FALSE(DriveStandsFor(letter, folder)) << "not mapped yet";
    EXPECT_EQ(RunCommandAndWait(MapCommand(letter, folder), limit, WaitBlocking), 0u);
    EXPECT_TRUE(DriveStandsFor(letter, folder));
    EXPECT_TRUE(DriveStandsFor(letter, folder + L"\\"))
        << "a trailing backslash is the same folder";
    EXPECT_FALSE(DriveStandsFor(letter, other));

    // The letter is taken now: subst refuses, and the drive keeps its folder.
    EXPECT_EQ(RunCommandAndWait(MapCommand(letter, other), limit, WaitBlocking), 1u);
    EXPECT_TRUE(DriveStandsFor(letter, folder));

    EXPECT_EQ(RunCommandAndWait(UnmapCommand(letter), limit, WaitBlocking), 0u);
    EXPECT_FALSE(DriveStandsFor(letter, folder));
    EXPECT_FALSE(DrivePresent(letter));
    RemoveDirectoryW(other.c_str());
    RemoveDirectoryW(folder.c_str());
}

}  // namespace

namespace {

int RunningSubstProcesses() {
    const unique_file snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    int count = 0;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = snapshot && Process32FirstW(snapshot.get(), &entry); more;
         more = Process32NextW(snapshot.get(), &entry)) {
        count += _wcsicmp(entry.szExeFile, L"subst.exe") == 0;
    }
    return count;
}

}  // namespace

// A command that does not end in time is stopped before the caller goes on:
// it cannot change anything after it has been judged failed.
TEST(ProcessTest, ACommandThatRunsOutOfTimeIsStopped) {
    const std::vector<std::wstring> free = FreeNames(InstalledLetters(LogicalDriveMask()));
    ASSERT_GE(free.size(), 1u);
    const std::wstring letter = free.back();
    const std::wstring folder = TempFolder() + L"korvane slow";
    CreateDirectoryW(folder.c_str(), nullptr);
    ASSERT_EQ(RunningSubstProcesses(), 0);

    SetEnvironmentVariableW(L"KORVANE_SUBST_AFTER_MAPPING", L"hang");
    const auto exitCode =
        RunCommandAndWait(MapCommand(letter, folder), std::chrono::seconds(3), WaitBlocking);
    SetEnvironmentVariableW(L"KORVANE_SUBST_AFTER_MAPPING", nullptr);
    EXPECT_FALSE(exitCode) << "ran out of time";
    EXPECT_EQ(RunningSubstProcesses(), 0) << "left running";

    if (DrivePresent(letter)) {  // mapped before it was stopped
        RunCommandAndWait(UnmapCommand(letter), std::chrono::seconds(30), WaitBlocking);
    }
    EXPECT_FALSE(DrivePresent(letter));
    RemoveDirectoryW(folder.c_str());
}
