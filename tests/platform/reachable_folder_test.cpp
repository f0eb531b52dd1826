#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/drives.h"

using namespace korvane;

namespace {

bool LetterInUse(wchar_t letter) {
    wchar_t target[MAX_PATH];
    const wchar_t device[] = {letter, L':', L'\0'};
    return ((GetLogicalDrives() >> (letter - L'A')) & 1u) ||
           QueryDosDeviceW(device, target, MAX_PATH) != 0;
}

// A drive of a letter free when it is made, standing for a device target in
// the object manager's form ("\??\C:\Folder"), as subst records one. Only
// that very definition is removed again, also when a test fails; a letter
// that existed is never touched.
class TestDrive {
  public:
    explicit TestDrive(std::wstring target) : target_(std::move(target)) {
        // Letters in the middle: the other tests take the last free ones.
        for (wchar_t letter = L'K'; letter <= L'Y'; ++letter) {
            if (letter != L'Q' && !LetterInUse(letter)) {
                const std::wstring device{letter, L':'};
                if (DefineDosDeviceW(kFlags, device.c_str(), target_.c_str())) {
                    letter_ = letter;
                }
                break;
            }
        }
    }
    ~TestDrive() {
        if (!letter_) {
            return;
        }
        const std::wstring device{letter_, L':'};
        EXPECT_TRUE(DefineDosDeviceW(kFlags | DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE,
                                     device.c_str(), target_.c_str()));
        EXPECT_FALSE(LetterInUse(letter_)) << "drive left behind";
    }
    TestDrive(const TestDrive&) = delete;
    TestDrive& operator=(const TestDrive&) = delete;

    // 0 when no letter was free or the drive could not be made.
    wchar_t Letter() const { return letter_; }
    // "X:" followed by the rest ("\\sub", "\\", "").
    std::wstring Path(const std::wstring& rest) const { return std::wstring{letter_, L':'} + rest; }

  private:
    static constexpr DWORD kFlags = DDD_RAW_TARGET_PATH | DDD_NO_BROADCAST_SYSTEM;
    std::wstring target_;
    wchar_t letter_ = 0;
};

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
    for (wchar_t letter = L'K'; letter <= L'Y'; ++letter) {
        if (!LetterInUse(letter)) {
            const std::wstring folder = std::wstring{letter, L':', L'\\'} + L"Work";
            EXPECT_FALSE(FolderOrShareOfDrive(letter));
            EXPECT_EQ(ReachableFolderOf(folder), folder);
            break;
        }
    }
}

}  // namespace
