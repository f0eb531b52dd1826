// What a change leaves, as the window tells it: a drive subst could not drop,
// a letter a remembered network drive holds, an entry another window removed
// meanwhile, and listed drives that are not what their entries make.
#include <windows.h>

#include <map>

#include "core/commands.h"
#include "core/drive_changes.h"
#include "core/listing_lines.h"
#include "core/drive_names.h"
#include "platform/drives.h"
#include "ui/Unit1.h"
#include "disk_test_support.h"
#include "ui_test_support.h"

namespace korvane::ui::testing {
namespace {

// Makes the subst stand-in fail every removal, as for a drive in use, while
// it lives.
class RemovalsFail {
  public:
    RemovalsFail() { SetEnvironmentVariableW(L"KORVANE_SUBST_REMOVAL", L"fail"); }
    ~RemovalsFail() { SetEnvironmentVariableW(L"KORVANE_SUBST_REMOVAL", nullptr); }
    RemovalsFail(const RemovalsFail&) = delete;
    RemovalsFail& operator=(const RemovalsFail&) = delete;
};

class DriveChangeTest : public ApplicationTest {
  protected:
    void Start() {
        CreateForms(LogicalDriveMask());
        ShowMainForm();
    }
    // A click on the first characters of a listing line, then the remove button.
    static void RemoveLine(int line) {
        const LRESULT position =
            SendMessageW(Form1->Memo1.Handle(), EM_POSFROMCHAR, Form1->Memo1.LineStart(line), 0);
        ClickAt(Form1->Memo1.Handle(), {LOWORD(position) + 3, HIWORD(position) + 3});
        Press(Form1->BitBtn1);
    }
    static bool Offered(const std::wstring& letter) {
        return Form1->CheckListBox1.IndexOf(letter) >= 0;
    }
    static bool Installed(const std::wstring& letter) {
        return Form1->ListBox1.IndexOf(letter) >= 0;
    }
    // Defines the drive for the folder as subst does.
    static void DefineSubstDrive(const std::wstring& letter, const std::wstring& folder) {
        const std::wstring drive = letter + L":";
        const std::wstring target = L"\\??\\" + folder;
        ASSERT_TRUE(DefineDosDeviceW(DDD_RAW_TARGET_PATH, drive.c_str(), target.c_str()));
    }
};

// subst could not drop the drive: the entry is gone, the window says the
// drive stays, and its letter stays installed, not offered.
TEST_F(DriveChangeTest, ADriveSubstCouldNotDropIsSaidAndItsLetterKept) {
    ScratchFolder scratch;
    const std::wstring folder = scratch.Folder(L"In use");
    SubstRuns subst;
    const std::wstring letter = RealFreeNames().back();
    ASSERT_NO_FATAL_FAILURE(DefineSubstDrive(letter, folder));
    runKey_->PutString(letter, ExpectedMapCommand(letter, folder));
    Start();
    ASSERT_EQ(Form1->Memo1.LineCount(), 1);
    {
        const RemovalsFail inUse;
        RemoveLine(0);
        ASSERT_TRUE(SubstRuns::WaitUntilIdle());
    }
    const auto boxes = boxes_->Take();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(L"отключить не удалось"), std::wstring::npos)
        << ::testing::PrintToString(boxes[0].text);
    EXPECT_EQ(RunKey::ReadString(letter), L"") << "the entry is removed";
    EXPECT_EQ(Form1->Memo1.LineCount(), 0);
    EXPECT_TRUE(DriveDefined(letter)) << "the drive is still there";
    EXPECT_TRUE(Installed(letter));
    EXPECT_FALSE(Offered(letter)) << "the user's own drive is not offered as free";
    EXPECT_EQ(subst.Commands(), std::vector<std::wstring>{UnmapCommand(letter)});
}

// The same rule for a free letter after a removal as at the start: a
// remembered network drive keeps its letter.
TEST_F(DriveChangeTest, ARememberedNetworkLetterStaysTakenAfterARemoval) {
    const std::wstring letter = NameWithoutAnyDrive();
    ASSERT_FALSE(letter.empty()) << "no letter is free of every drive here";
    SubstRuns subst;
    runKey_->PutString(letter, ExpectedMapCommand(letter, L"C:\\Gone"));
    const RememberedNetworkDrive remembered(letter);
    Start();
    ASSERT_FALSE(Offered(letter));
    RemoveLine(0);
    const auto boxes = boxes_->Take();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(L"другой диск"), std::wstring::npos)
        << "the network drive holds the letter";
    EXPECT_EQ(RunKey::ReadString(letter), L"");
    EXPECT_FALSE(Offered(letter)) << "a remembered network drive's letter was offered";
    EXPECT_TRUE(subst.Commands().empty());
}

// Another window removed an entry since the listing: the window says so and
// brings every list up to date, not only the line in hand.
TEST_F(DriveChangeTest, AnEntryRemovedElsewhereBringsEveryListUpToDate) {
    ScratchFolder scratch;
    const std::wstring gone = scratch.Folder(L"Gone");
    const std::wstring kept = scratch.Folder(L"Kept");
    SubstRuns subst;
    const std::vector<std::wstring> free = RealFreeNames();
    const std::wstring first = free[free.size() - 2];
    const std::wstring second = free.back();
    ASSERT_NO_FATAL_FAILURE(DefineSubstDrive(first, gone));
    runKey_->PutString(first, ExpectedMapCommand(first, gone));
    runKey_->PutString(second, ExpectedMapCommand(second, kept));
    Start();
    ASSERT_EQ(Form1->Memo1.LineCount(), 2);
    ASSERT_TRUE(Installed(first));

    // The other window's removal: the entry and the drive go.
    runKey_->Delete(first);
    const std::wstring drive = first + L":";
    ASSERT_TRUE(DefineDosDeviceW(DDD_REMOVE_DEFINITION, drive.c_str(), nullptr));

    RemoveLine(0);
    const auto boxes = boxes_->Take();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(L"изменилась"), std::wstring::npos);
    ASSERT_EQ(Form1->Memo1.LineCount(), 1) << "the entry still recorded is listed";
    EXPECT_EQ(LetterOfLine(Form1->Memo1.Line(0)), second);
    EXPECT_FALSE(Installed(first)) << "its drive is gone";
    EXPECT_TRUE(Offered(first));
    EXPECT_FALSE(Offered(second));
    EXPECT_EQ(RunKey::ReadString(second), ExpectedMapCommand(second, kept));
    EXPECT_TRUE(subst.Commands().empty());
}

// A listed drive that is absent, or whose letter stands for another folder,
// is noted after its folder; the letter is still the line's third character.
TEST_F(DriveChangeTest, AListedDriveThatIsNotThereIsNoted) {
    ScratchFolder scratch;
    const std::wstring recorded = scratch.Folder(L"Recorded");
    const std::wstring other = scratch.Folder(L"Renamed");
    SubstRuns subst;
    const std::vector<std::wstring> free = RealFreeNames();
    const std::wstring there = free[free.size() - 3];
    const std::wstring another = free[free.size() - 2];
    const std::wstring absent = free.back();
    ASSERT_NO_FATAL_FAILURE(DefineSubstDrive(there, recorded));
    ASSERT_NO_FATAL_FAILURE(DefineSubstDrive(another, other));
    for (const std::wstring& letter : {there, another, absent}) {
        runKey_->PutString(letter, L"subst " + letter + L": " + recorded);
    }
    Start();
    std::map<std::wstring, std::wstring> lines;
    for (const std::wstring& line : Form1->Memo1.Lines()) {
        lines[LetterOfLine(line)] = line;
    }
    const std::wstring base = L"  <=> " + recorded;
    EXPECT_EQ(lines[there], L"  " + there + base);
    EXPECT_EQ(lines[another], L"  " + another + base + std::wstring(kLetterOfAnotherDriveNote));
    EXPECT_EQ(lines[absent], L"  " + absent + base + std::wstring(kDriveAbsentNote));
}

// A line that maps nothing shows a letter as its third character all the
// same; it neither hides that drive's own line nor removes it.
TEST_F(DriveChangeTest, ALineThatMapsNothingNeverStandsForAnotherLinesDrive) {
    const std::vector<std::wstring> free = RealFreeNames();
    const std::wstring letter = free.back();
    const std::wstring other = free[free.size() - 2];
    const std::wstring real = L"subst " + letter + L": C:\\Real";
    runKey_->PutString(other, L"subst " + letter + L":");  // cut as a line of the letter
    runKey_->PutString(letter, real);
    Start();
    ASSERT_EQ(Form1->Memo1.LineCount(), 2) << "the drive's own line is not hidden";
    const int nothing = LetterOfLine(Form1->Memo1.Line(0)) == letter &&
                                Form1->Memo1.Line(0).find(L"Real") == std::wstring::npos
                            ? 0
                            : 1;
    ASSERT_EQ(LetterOfLine(Form1->Memo1.Line(nothing)), letter);
    RemoveLine(nothing);
    const auto boxes = boxes_->Take();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"В этой строке нет имени диска: удалять нечего.");
    EXPECT_EQ(RunKey::ReadString(letter), real) << "the real entry of the letter was removed";
    EXPECT_EQ(RunKey::ReadString(other), L"subst " + letter + L":");
    EXPECT_EQ(Form1->Memo1.LineCount(), 2);
}

}  // namespace
}  // namespace korvane::ui::testing
