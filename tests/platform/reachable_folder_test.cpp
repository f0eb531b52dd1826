#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/drives.h"
#include "remembered_connection.h"
#include "test_guards.h"

using namespace korvane;

using korvane::testing::FreeLetter;
using korvane::testing::RememberedConnectionRecord;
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

// A network drive the profile remembers stands for the share it records
// whenever the network does not name one: connected, the connection's share;
// remembered but not connected now, the profile's; anything else tells
// nothing. (The answers Wine's network cannot give, stood in for.)
TEST(ReachableFolderTest, ARememberedDriveNotConnectedIsTheShareTheProfileRecords) {
    const std::wstring connected = L"\\\\server\\share\\Folder";
    const std::wstring remembered = L"\\\\server\\share";
    const struct {
        const char* why;
        DWORD answer;
        std::optional<std::wstring> connected;
        std::optional<std::wstring> remembered;
        std::optional<std::wstring> share;
    } cases[] = {
        {"connected", NO_ERROR, connected, remembered, connected},
        {"connected, nothing remembered", NO_ERROR, connected, std::nullopt, connected},
        {"remembered, not connected", ERROR_CONNECTION_UNAVAIL, std::nullopt, remembered,
         remembered},
        {"not connected, nothing remembered", ERROR_CONNECTION_UNAVAIL, std::nullopt, std::nullopt,
         std::nullopt},
        {"no network drive", ERROR_NOT_CONNECTED, std::nullopt, remembered, std::nullopt},
        {"no network", ERROR_NO_NETWORK, std::nullopt, remembered, std::nullopt},
        {"not a device", ERROR_BAD_DEVICE, std::nullopt, remembered, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShareOfNetworkDrive(c.answer, c.connected, c.remembered), c.share) << c.why;
    }
}

// Under Wine no network drive is ever there, remembered or not: a letter the
// profile remembers a connection for, with no drive of it in this session,
// is the share Windows reconnects there at log-on; so is a folder on it, and
// one on a subst drive standing for a folder on it.
TEST(ReachableFolderTest, AFolderOnARememberedLetterIsOnTheShareTheProfileRecords) {
    const wchar_t letter = FreeLetter();
    ASSERT_NE(letter, 0);
    const std::wstring share = L"\\\\korvane-server\\share";  // the record's RemotePath
    {
        const RememberedConnectionRecord record(std::wstring{letter});
        ASSERT_TRUE(RememberedConnectionRecord::Recorded(std::wstring{letter}));
        EXPECT_EQ(FolderOrShareOfDrive(letter).value_or(L""), share);
        const std::wstring drive{letter, L':'};
        EXPECT_EQ(ReachableFolderOf(drive + L"\\Docs\\Фото"), share + L"\\Docs\\Фото");
        EXPECT_EQ(ReachableFolderOf(drive + L"\\"), share);
        const TestDrive onIt(L"\\??\\" + drive + L"\\Docs");
        ASSERT_NE(onIt.Letter(), 0);
        EXPECT_EQ(ReachableFolderOf(onIt.Path(L"\\Work")), share + L"\\Docs\\Work");
    }
    EXPECT_FALSE(FolderOrShareOfDrive(letter)) << "nothing remembered any more";
}

}  // namespace
