// Commands started as the program starts subst, on letters the tests found
// free; whatever drive or subst a test leaves goes when it ends.
#include <windows.h>

#include "platform/process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/commands.h"
#include "core/drive_names.h"
#include "platform/drives.h"
#include "platform/handles.h"
#include "test_guards.h"
#include "tests/platform/built_files.h"

using namespace korvane;

using korvane::testing::DescendantsEnded;
using korvane::testing::DrivesForFolder;
using korvane::testing::FreeLetter;
using korvane::testing::RunningDescendants;
using korvane::testing::ScopedEnvironmentVariable;
using korvane::testing::ScratchFolder;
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
    const std::wstring letter{FreeLetter()};
    ASSERT_NE(letter[0], 0);
    const ScratchFolder scratch(TempFolder() + L"korvane process test");
    const ScratchFolder logs(TempFolder() + L"korvane process test log");
    const std::wstring folder = scratch.Path();
    const std::wstring log = logs.Path() + L"\\subst.log";
    const ScopedEnvironmentVariable logNamed(L"KORVANE_SUBST_LOG", log);
    const DrivesForFolder drives(letter[0], folder);
    const DescendantsEnded started;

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
}

}  // namespace

namespace {

// A mapping made and awaited: subst's exit code, and the drive then standing
// for exactly that folder; a taken letter is refused and changes nothing.
TEST(ProcessTest, AnAwaitedMapCommandTellsWhetherTheDriveStandsForTheFolder) {
    const std::wstring letter{FreeLetter()};
    ASSERT_NE(letter[0], 0);
    const ScratchFolder scratch(TempFolder() + L"korvane awaited");
    const ScratchFolder scratchOther(TempFolder() + L"korvane other");
    const std::wstring folder = scratch.Path();
    const std::wstring other = scratchOther.Path();
    const DrivesForFolder drives(letter[0], folder);
    const DrivesForFolder drivesOfOther(letter[0], other);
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
}

}  // namespace

// A command that does not end in time is stopped before the caller goes on:
// it cannot change anything after it has been judged failed.
TEST(ProcessTest, ACommandThatRunsOutOfTimeIsStopped) {
    const std::wstring letter{FreeLetter()};
    ASSERT_NE(letter[0], 0);
    const ScratchFolder scratch(TempFolder() + L"korvane slow");
    const std::wstring folder = scratch.Path();
    const DrivesForFolder drives(letter[0], folder);
    const DescendantsEnded started;  // a subst the product failed to stop

    std::optional<DWORD> exitCode;
    {
        const ScopedEnvironmentVariable hang(L"KORVANE_SUBST_AFTER_MAPPING", L"hang");
        exitCode =
            RunCommandAndWait(MapCommand(letter, folder), std::chrono::seconds(3), WaitBlocking);
    }
    EXPECT_FALSE(exitCode) << "ran out of time";
    EXPECT_TRUE(RunningDescendants(L"subst.exe").empty()) << "left running";

    if (DrivePresent(letter)) {  // mapped before it was stopped
        RunCommandAndWait(UnmapCommand(letter), std::chrono::seconds(30), WaitBlocking);
    }
    EXPECT_FALSE(DrivePresent(letter));
}
