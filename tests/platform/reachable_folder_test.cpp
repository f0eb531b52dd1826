#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/drives.h"
#include "test_guards.h"

using namespace korvane;

using korvane::testing::FreeLetter;
using korvane::testing::TestDrive;

namespace {

// Wine has no network provider, so a mapped network drive (read through
// WNetGetConnectionW) cannot be made here; the core's table covers it. A
// subst drive standing for a network folder is a device target like any.
TEST(ReachableFolderTest, AFolderOnASubstDriveIsTheFolderTheDriveStandsFor) {
    const struct {
        std::wstring target;
        std::wstring folder;  // "" for a drive that stands for no folder
    } cases[] = {
        {L"\\??\\C:\\Users\\Public\\Фото", L"C:\\Users\\Public\\Фото"},
        {L"\\??\\C:\\", L"C:\\"},
        {L"\\??\\UNC\\server\\share\\Folder", L"\\\\server\\share\\Folder"},
        {L"\\??\\UNC\\server\\share", L"\\\\server\\share"},
        {L"\\Device\\Null", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.target));
        const TestDrive drive(c.target);
        ASSERT_NE(drive.Letter(), 0);
        EXPECT_EQ(FolderOrShareOfDrive(drive.Letter()).value_or(L""), c.folder);
        if (c.folder.empty()) {
            EXPECT_EQ(ReachableFolderOf(drive.Path(L"\\sub")), drive.Path(L"\\sub"));
            continue;
        }
        const std::wstring separator = c.folder.back() == L'\\' ? L"" : L"\\";
        EXPECT_EQ(ReachableFolderOf(drive.Path(L"\\sub")), c.folder + separator + L"sub");
        EXPECT_EQ(ReachableFolderOf(drive.Path(L"\\sub\\Мои файлы")),
                  c.folder + separator + L"sub\\Мои файлы");
        EXPECT_EQ(ReachableFolderOf(drive.Path(L"\\")), c.folder);
        EXPECT_EQ(ReachableFolderOf(drive.Path(L"")), c.folder);
    }
}

// A subst drive whose folder is on another subst drive, itself on a network
// folder: followed to the end, as the system reports each.
TEST(ReachableFolderTest, SubstDrivesOnSubstDrivesAreFollowedToTheEnd) {
    const TestDrive network(L"\\??\\UNC\\server\\share\\Base");
    ASSERT_NE(network.Letter(), 0);
    const TestDrive middle(L"\\??\\" + network.Path(L"\\Middle"));
    ASSERT_NE(middle.Letter(), 0);
    const TestDrive top(L"\\??\\" + middle.Path(L"\\Top"));
    ASSERT_NE(top.Letter(), 0);
    EXPECT_EQ(ReachableFolderOf(top.Path(L"\\Work")),
              L"\\\\server\\share\\Base\\Middle\\Top\\Work");
    EXPECT_EQ(ReachableFolderOf(middle.Path(L"\\")), L"\\\\server\\share\\Base\\Middle");
}

// Folders on a drive of its own, on a letter nothing stands for, or on a
// network path already stay as they are.
TEST(ReachableFolderTest, OtherFoldersStayAsTheyAre) {
    wchar_t windows[MAX_PATH];
    ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH), 0u);
    EXPECT_EQ(ReachableFolderOf(windows), windows);
    EXPECT_EQ(ReachableFolderOf(L"C:\\"), L"C:\\");
    EXPECT_FALSE(FolderOrShareOfDrive(L'C'));
    EXPECT_EQ(ReachableFolderOf(L"\\\\server\\share\\Folder"), L"\\\\server\\share\\Folder");
    const wchar_t letter = FreeLetter();
    ASSERT_NE(letter, 0);
    const std::wstring folder = std::wstring{letter, L':', L'\\'} + L"Work";
    EXPECT_FALSE(FolderOrShareOfDrive(letter));
    EXPECT_EQ(ReachableFolderOf(folder), folder);
}

}  // namespace
