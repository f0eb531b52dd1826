// Removing a disk: a click selects a listing line and shows its drive name;
// the remove button takes out the line of the drive the letter box shows,
// frees the name, drops the drive when it stands for the recorded folder and
// deletes the start-up entry it was listed from, or warns when no drive is
// picked. Nothing else is touched.
#include <windows.h>

#include <algorithm>

#include "core/listing_lines.h"
#include "core/task_definition.h"
#include "platform/process.h"
#include "platform/drives.h"
#include "platform/task_scheduler.h"
#include "disk_test_support.h"

namespace korvane::ui::testing {
namespace {

constexpr wchar_t kSelectALine[] =
    L"Для удаления диска из системы выделите курсором мыши соответствующую диску строку!";

std::uint32_t BitOf(const std::wstring& letter) {
    return 1u << (letter[0] - L'A');
}

class RemovalTest : public ApplicationTest {
  protected:
    static int Scaled(int designPixels) { return Form1->Scale(designPixels); }

    void Start(std::uint32_t mask) {
        CreateForms(mask);
        ShowMainForm();
    }

    // A click on the first characters of a listing line.
    static void ClickLine(int line) {
        const LRESULT position =
            SendMessageW(Form1->Memo1.Handle(), EM_POSFROMCHAR, Form1->Memo1.LineStart(line), 0);
        ClickAt(Form1->Memo1.Handle(), {LOWORD(position) + 3, HIWORD(position) + 3});
    }
    // A click in the empty part of the listing, below its lines.
    static void ClickBelowTheLines() {
        RECT client{};
        GetClientRect(Form1->Memo1.Handle(), &client);
        ClickAt(Form1->Memo1.Handle(), {client.right / 2, client.bottom - 8});
    }
    static void PressRemove() { Press(Form1->BitBtn1); }

    void ExpectWarning() {
        const auto boxes = boxes_->Take();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, kSelectALine);
        EXPECT_EQ(boxes[0].caption, L"Korvane v 2.0 Vista");
        EXPECT_EQ(boxes[0].buttons, std::vector<std::wstring>{L"OK"});
        EXPECT_FALSE(boxes[0].anyIcon);
    }

    static std::wstring Line(const std::wstring& name, const std::wstring& path) {
        return StoredListingLine(ExpectedMapCommand(name, path));
    }
};

TEST_F(RemovalTest, RemovingLinesTakesEachMappingOutEverywhereAndEndsInTheNarrowView) {
    ScratchFolder scratch;
    const std::wstring photos = scratch.Folder(L"Photo");
    const std::wstring music = scratch.Folder(L"My Music");
    SubstRuns subst;
    const std::vector<std::wstring> free = RealFreeNames();
    const std::wstring mapped = free[free.size() - 2];  // a drive that is there
    const std::wstring absent = free.back();            // listed, but its drive is not there
    const std::wstring drive = mapped + L":";
    ASSERT_TRUE(DefineDosDeviceW(0, drive.c_str(), photos.c_str()));
    runKey_->PutString(mapped, ExpectedMapCommand(mapped, photos));
    runKey_->PutString(absent, ExpectedMapCommand(absent, music));
    Start(LogicalDriveMask());
    ASSERT_EQ(Form1->Memo1.Lines(),
              (std::vector<std::wstring>{Line(mapped, photos), Absent(Line(absent, music))}));
    const std::vector<std::wstring> installed = ListItems(Form1->ListBox1);
    ASSERT_NE(Form1->ListBox1.IndexOf(mapped), -1);
    EXPECT_EQ(Form1->CheckListBox1.IndexOf(absent), -1)
        << "recorded: not offered, though its drive is not there";

    ClickLine(0);
    EXPECT_EQ(Form1->Edit1.Text(), L"    " + mapped);
    EXPECT_EQ(SelectedLetter, mapped);
    EXPECT_EQ(Form1->Memo1.SelectionStart(), 0) << "the whole line is selected";
    EXPECT_EQ(Form1->Memo1.SelectionEnd(), static_cast<int>(Line(mapped, photos).size()));

    PressRemove();
    EXPECT_EQ(Form1->Memo1.Lines(), std::vector<std::wstring>{Absent(Line(absent, music))});
    EXPECT_EQ(Form1->ListBox1.IndexOf(mapped), -1);
    std::vector<std::wstring> freeNow = ListItems(Form1->CheckListBox1);
    EXPECT_TRUE(std::is_sorted(freeNow.begin(), freeNow.end()));
    EXPECT_EQ(std::count(freeNow.begin(), freeNow.end(), mapped), 1) << "free again";
    EXPECT_TRUE(TickedItems(Form1->CheckListBox1).empty());
    EXPECT_EQ(subst.Commands(), std::vector<std::wstring>{L"subst " + mapped + L": /D"});
    EXPECT_TRUE(PumpUntil([&] { return !DriveDefined(mapped); })) << "the drive is gone";
    EXPECT_EQ(RunKey::ReadString(mapped), L"");
    EXPECT_EQ(RunKey::ReadString(absent), ExpectedMapCommand(absent, music));
    EXPECT_EQ(Form1->Edit1.Text(), L"");
    EXPECT_EQ(Form1->Width(), Scaled(619)) << "a line is left";

    // The caret now stands at the start of the following line, but nothing is
    // picked: a second press removes nothing.
    PressRemove();
    ExpectWarning();
    EXPECT_EQ(Form1->Memo1.Lines(), std::vector<std::wstring>{Absent(Line(absent, music))});
    EXPECT_EQ(RunKey::ReadString(absent), ExpectedMapCommand(absent, music));

    ClickLine(0);
    PressRemove();
    EXPECT_EQ(Form1->Memo1.LineCount(), 0);
    EXPECT_EQ(Form1->Memo1.Text(), L"");
    EXPECT_EQ(Form1->Width(), Scaled(270));
    EXPECT_EQ(Form1->ReactiveLabel1.Caption(), L">>");
    freeNow = ListItems(Form1->CheckListBox1);
    EXPECT_EQ(std::count(freeNow.begin(), freeNow.end(), absent), 1);
    std::vector<std::wstring> installedNow = installed;
    std::erase(installedNow, mapped);
    EXPECT_EQ(ListItems(Form1->ListBox1), installedNow);
    EXPECT_EQ(RunKey::ReadString(absent), L"");
    EXPECT_EQ(subst.Commands(), std::vector<std::wstring>{L"subst " + mapped + L": /D"})
        << "no drive of the absent entry to drop";

    // Nothing is left to remove.
    PressRemove();
    ExpectWarning();
    EXPECT_EQ(Form1->Width(), Scaled(270));
}

TEST_F(RemovalTest, WithTheCaretOnNoLineTheButtonOnlyWarns) {
    SubstRuns subst;
    const std::wstring name = RealFreeNames().back();
    const std::wstring command = L"subst " + name + L": C:\\Data";

    // An empty listing.
    Start((1u << 2) | (1u << 3));
    const std::vector<std::wstring> installed = ListItems(Form1->ListBox1);
    const std::vector<std::wstring> free = ListItems(Form1->CheckListBox1);
    PressRemove();
    ExpectWarning();
    EXPECT_EQ(Form1->Width(), Scaled(270));
    EXPECT_EQ(ListItems(Form1->ListBox1), installed);
    EXPECT_EQ(ListItems(Form1->CheckListBox1), free);
    EXPECT_EQ(Form1->Edit1.Text(), L"");

    // Right after the listing nothing is picked.
    RestartApplication();
    runKey_->PutString(name, command);
    Start((1u << 2) | (1u << 3));
    ASSERT_EQ(Form1->Memo1.LineCount(), 1);
    PressRemove();
    ExpectWarning();
    EXPECT_EQ(Form1->Edit1.Text(), L"");
    EXPECT_EQ(Form1->Memo1.LineCount(), 1);
    EXPECT_EQ(RunKey::ReadString(name), command);

    // A click below the last line selects nothing and takes an empty name.
    ClickLine(0);
    ClickBelowTheLines();
    EXPECT_EQ(Form1->Edit1.Text(), L"    ");
    EXPECT_EQ(SelectedLetter, L"");
    EXPECT_EQ(Form1->Memo1.SelectionStart(), Form1->Memo1.SelectionEnd());
    PressRemove();
    ExpectWarning();
    EXPECT_EQ(Form1->Memo1.LineCount(), 1);
    EXPECT_EQ(RunKey::ReadString(name), command);
    EXPECT_EQ(Form1->Width(), Scaled(619));
    EXPECT_TRUE(subst.Commands().empty()) << "nothing started";
}

TEST_F(RemovalTest, TheDriveTheLetterBoxShowsIsTheOneRemoved) {
    SubstRuns subst;
    const std::vector<std::wstring> free = RealFreeNames();
    const std::wstring names[] = {free[free.size() - 3], free[free.size() - 2], free.back()};
    for (const std::wstring& name : names) {
        runKey_->PutString(name, L"subst " + name + L": C:\\" + name);
    }
    Start((1u << 2) | (1u << 3));
    ASSERT_EQ(Form1->Memo1.LineCount(), 3);
    const std::vector<std::wstring> lines = Form1->Memo1.Lines();

    // The letter box follows the caret moved on with the keyboard.
    ClickLine(0);
    ASSERT_EQ(Form1->Edit1.Text(), L"    " + names[0]);
    SetFocus(Form1->Memo1.Handle());
    PressKey(VK_DOWN);
    EXPECT_EQ(Form1->Memo1.CaretLine(), 1);
    EXPECT_EQ(Form1->Edit1.Text(), L"    " + names[1]);
    // Pressed twice in a row: the first removes the drive picked, the second
    // finds nothing picked and removes nothing (the caret now stands on the
    // line after).
    const int answeredBefore = boxes_->Answered();
    PostMessageW(Form1->BitBtn1.Handle(), BM_CLICK, 0, 0);
    PostMessageW(Form1->BitBtn1.Handle(), BM_CLICK, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return boxes_->Answered() > answeredBefore; }));
    ExpectWarning();
    EXPECT_EQ(Form1->Memo1.Lines(), (std::vector<std::wstring>{lines[0], lines[2]}));
    EXPECT_EQ(RunKey::ReadString(names[1]), L"");
    EXPECT_EQ(RunKey::ReadString(names[0]), L"subst " + names[0] + L": C:\\" + names[0]);
    EXPECT_EQ(RunKey::ReadString(names[2]), L"subst " + names[2] + L": C:\\" + names[2]);

    // A selection made by no click or key of the user's picks nothing either.
    Form1->Memo1.Select(Form1->Memo1.LineStart(1), Form1->Memo1.LineStart(1) + 4);
    PressRemove();
    ExpectWarning();
    EXPECT_EQ(Form1->Memo1.LineCount(), 2);
    EXPECT_TRUE(subst.Commands().empty()) << "none of the drives was there";
}

// Remove looks before it acts: what changed since the line was listed is
// not removed, and a drive that stands for another folder is not dropped.
TEST_F(RemovalTest, WhatChangedSinceTheListingIsLeftAndTheLineBroughtUpToDate) {
    ScratchFolder scratch;
    const std::wstring recorded = scratch.Folder(L"Recorded");
    const std::wstring theirs = scratch.Folder(L"Theirs");
    SubstRuns subst;
    const std::wstring name = RealFreeNames().back();
    const std::wstring command = ExpectedMapCommand(name, recorded);
    const std::wstring changedMeanwhile = L"Запись диска " + name +
                                          L": в списке автозагрузки изменилась с тех пор, как её "
                                          L"строка была показана (другим окном Korvane, другой "
                                          L"программой или вручную). Ничего не удалено; строка "
                                          L"списка обновлена.";

    // Rewritten for another folder by another window or program.
    runKey_->PutString(name, command);
    Start((1u << 2) | (1u << 3));
    runKey_->PutString(name, ExpectedMapCommand(name, theirs));
    ClickLine(0);
    PressRemove();
    auto boxes = boxes_->Take();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, changedMeanwhile);
    EXPECT_EQ(RunKey::ReadString(name), ExpectedMapCommand(name, theirs));
    EXPECT_EQ(Form1->Memo1.Lines(), std::vector<std::wstring>{Absent(Line(name, theirs))});
    EXPECT_EQ(Form1->CheckListBox1.IndexOf(name), -1);

    // Gone meanwhile: its line goes, and its name is free again.
    RunKey::Delete(name);
    ClickLine(0);
    PressRemove();
    boxes = boxes_->Take();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, changedMeanwhile);
    EXPECT_EQ(Form1->Memo1.LineCount(), 0);
    EXPECT_NE(Form1->CheckListBox1.IndexOf(name), -1);
    EXPECT_TRUE(subst.Commands().empty());

    // The entry as listed, but the drive now stands for another folder: the
    // entry goes, the drive stays, and the user is told.
    RestartApplication();
    runKey_->PutString(name, command);
    const std::wstring drive = name + L":";
    ASSERT_TRUE(DefineDosDeviceW(0, drive.c_str(), theirs.c_str()));
    Start(LogicalDriveMask());
    ClickLine(0);
    PressRemove();
    boxes = boxes_->Take();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"Диск " + name + L": удалён из списка автозагрузки, но сам диск " +
                                 name +
                                 L": оставлен: сейчас под этой буквой другой диск, а не "
                                 L"записанная папка.");
    EXPECT_EQ(RunKey::ReadString(name), L"");
    EXPECT_TRUE(DriveStandsFor(name, theirs));
    EXPECT_TRUE(subst.Commands().empty());
    EXPECT_NE(Form1->ListBox1.IndexOf(name), -1) << "still installed";
    EXPECT_EQ(Form1->CheckListBox1.IndexOf(name), -1) << "not offered";
}

// Entries written by hand that Windows runs as mappings are listed as the
// drive they map and removed as the value they came from; the value named by
// the drive is never deleted for another's line.
TEST_F(RemovalTest, AnEntryIsRemovedAsTheValueItCameFrom) {
    SubstRuns subst;
    const std::vector<std::wstring> free = RealFreeNames();
    const std::wstring mapped = free.back();
    const std::wstring other = free[free.size() - 2];
    std::wstring lower = mapped;
    lower[0] = static_cast<wchar_t>(lower[0] - L'A' + L'a');
    const std::wstring byHand = L"SUBST  " + lower + L":   C:\\Hand";
    runKey_->PutString(other, L"subst " + mapped + L": C:\\FromOther");
    runKey_->PutString(lower, byHand);
    Start((1u << 2) | (1u << 3));
    // One line for the drive: the entry named by it.
    ASSERT_EQ(Form1->Memo1.Lines(),
              std::vector<std::wstring>{Absent(L"  " + mapped + L"  <=> C:\\Hand")});
    EXPECT_EQ(Form1->CheckListBox1.IndexOf(mapped), -1);
    EXPECT_EQ(Form1->CheckListBox1.IndexOf(other), -1) << "its value holds the letter too";

    ClickLine(0);
    PressRemove();
    EXPECT_TRUE(boxes_->Take().empty());
    EXPECT_EQ(RunKey::ReadString(mapped), L"");
    EXPECT_EQ(RunKey::ReadString(other), L"subst " + mapped + L": C:\\FromOther");
    // The other entry of the drive comes up in its place.
    ASSERT_EQ(Form1->Memo1.Lines(),
              std::vector<std::wstring>{Absent(L"  " + mapped + L"  <=> C:\\FromOther")});
    EXPECT_EQ(Form1->CheckListBox1.IndexOf(mapped), -1);

    ClickLine(0);
    PressRemove();
    EXPECT_TRUE(boxes_->Take().empty());
    EXPECT_EQ(RunKey::ReadString(other), L"");
    EXPECT_EQ(Form1->Memo1.LineCount(), 0);
    EXPECT_NE(Form1->CheckListBox1.IndexOf(mapped), -1);
    EXPECT_NE(Form1->CheckListBox1.IndexOf(other), -1);
    EXPECT_TRUE(subst.Commands().empty());
}

// A key that refuses the user's own change: the entry goes first, through
// one elevated run, whole or nothing. A declined consent or a failed elevated
// run changes nothing at all (entry, listing, lists, log-on task), each with
// its own message, and the line can be removed when asked again; an accepted
// one removes everything. An administrator under
// consent has the run remove the drive of the programs run as administrator
// too, and its log-on task goes; when the run could not, the entry goes all
// the same and one box says what is left for them.
TEST_F(RemovalTest, UnderARefusingKeyTheRemovalWaitsForConsentAndIsWholeOrNothing) {
    using Answer = ElevatorDouble::Answer;
    struct Case {
        const char* name;
        Answer answer;
        bool administrator;  // under consent: the run is asked for their drive too
        bool withTask;       // the drive has its log-on task for the administrators
        const wchar_t* box;  // what the box says after "Диск L"; none when null
        bool removed;
    };
    const Case cases[] = {
        {"declined", Answer::Decline, false, true,
         L": не удалён из списка автозагрузки, потому что не получены права администратора. "
         L"Диск оставлен как есть.",
         false},
        {"the elevated run failed", Answer::FailElevatedRun, false, false,
         L": не удалён из списка автозагрузки: запуск с правами администратора не удался. Диск "
         L"оставлен как есть.",
         false},
        {"accepted", Answer::Accept, false, false, nullptr, true},
        {"accepted by an administrator", Answer::Accept, true, true, nullptr, true},
        {"accepted, but not the administrators' part", Answer::AcceptWithoutAdministrators, true,
         false,
         L": удалён, но программы, запущенные от имени администратора, могут по-прежнему его "
         L"видеть: не удалось удалить его задание в планировщике заданий или сам диск в их "
         L"сеансе. Задание можно удалить в библиотеке планировщика заданий, папка Korvane.",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RestartApplication();
        ResetRunKey();
        SubstRuns subst;
        const std::wstring name = FreeNameWithoutTask();
        ASSERT_FALSE(name.empty()) << "every free name has a log-on task";
        const TestLogonTask task(name);
        ASSERT_TRUE(task.Free()) << "a log-on task of the user's has that letter";
        const std::wstring command = L"subst " + name + L": C:\\Data";
        runKey_->PutString(name, command);
        if (c.withTask) {
            ASSERT_TRUE(RegisterProgramTask(
                name, *LogonTaskDefinition(SystemProgramPath(L"subst"), command)));
        }
        elevatesToOwnFullToken_ = nullptr;
        if (c.administrator) {
            elevatesToOwnFullToken_ = [] { return true; };
        }
        Start((1u << 2) | (1u << 3) | BitOf(name));
        LockRunKey();
        elevator_.answer = c.answer;
        const std::vector<std::wstring> installed = ListItems(Form1->ListBox1);
        const std::vector<std::wstring> free = ListItems(Form1->CheckListBox1);

        ClickLine(0);
        PressRemove();
        const auto boxes = boxes_->Take();
        if (c.box) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, L"Диск " + name + c.box);
            EXPECT_FALSE(boxes[0].anyIcon);
        } else {
            EXPECT_TRUE(boxes.empty());
        }
        // The delete carries what was listed, for the elevated run to look at.
        std::vector<std::wstring> request{L"/delete-startup-entry", name, command};
        if (c.administrator) {
            request.emplace_back(L"/for-administrators");
        }
        EXPECT_EQ(elevator_.Take(), std::vector<std::vector<std::wstring>>{request});
        if (c.removed) {
            EXPECT_EQ(RunKey::ReadString(name), L"");
            EXPECT_EQ(Form1->Memo1.LineCount(), 0);
            EXPECT_EQ(Form1->ListBox1.IndexOf(name), -1);
            EXPECT_NE(Form1->CheckListBox1.IndexOf(name), -1) << "free again";
            EXPECT_EQ(Form1->Width(), Scaled(270));
        } else {
            EXPECT_EQ(RunKey::ReadString(name), command);
            EXPECT_EQ(Form1->Memo1.Lines(),
                      std::vector<std::wstring>{Absent(Line(name, L"C:\\Data"))});
            EXPECT_EQ(ListItems(Form1->ListBox1), installed);
            EXPECT_EQ(ListItems(Form1->CheckListBox1), free);
            EXPECT_EQ(Form1->Width(), Scaled(619));
        }
        if (c.withTask) {
            EXPECT_EQ(ProgramTaskExists(name), !c.removed) << "the log-on task follows the entry";
        }
        if (!c.removed) {
            // Asked again, and given: the line left as it was is removed now.
            elevator_.answer = Answer::Accept;
            ClickLine(0);
            PressRemove();
            EXPECT_TRUE(boxes_->Take().empty());
            EXPECT_EQ(elevator_.Take(), std::vector<std::vector<std::wstring>>{request});
            EXPECT_EQ(RunKey::ReadString(name), L"");
            EXPECT_EQ(Form1->Memo1.LineCount(), 0);
            EXPECT_NE(Form1->CheckListBox1.IndexOf(name), -1);
        }
        EXPECT_TRUE(subst.Commands().empty()) << "no drive of the entry's folder was there";
    }
}

// A hand-made value such as "D = subst" lists a line without a drive name.
TEST_F(RemovalTest, ALineThatNamesNoDriveIsNotRemoved) {
    SubstRuns subst;
    runKey_->PutString(L"D", L"subst");
    Start((1u << 2) | (1u << 3));
    ASSERT_EQ(Form1->Memo1.Lines(), std::vector<std::wstring>{L"  <=> "});
    const std::vector<std::wstring> free = ListItems(Form1->CheckListBox1);

    ClickLine(0);
    PressRemove();
    const auto boxes = boxes_->Take();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"В этой строке нет имени диска: удалять нечего.");
    EXPECT_EQ(Form1->Memo1.Lines(), std::vector<std::wstring>{L"  <=> "});
    EXPECT_EQ(ListItems(Form1->CheckListBox1), free) << "no \"<\" among the free names";
    EXPECT_EQ(RunKey::ReadString(L"D"), L"subst");
    EXPECT_TRUE(subst.Commands().empty());
}

TEST_F(RemovalTest, ARemovalWhileTheFolderWindowIsOpenLeavesOkMappingTheTickedName) {
    ScratchFolder scratch;
    const std::wstring folder = scratch.Folder(L"Проект");
    SubstRuns subst;
    const std::vector<std::wstring> free = RealFreeNames();
    const std::wstring removed = free[free.size() - 2];  // sorts before the ticked name
    const std::wstring ticked = free.back();
    runKey_->PutString(removed, L"subst " + removed + L": C:\\Old");
    Start(LogicalDriveMask() | BitOf(removed));  // the removed name counts as installed

    TickName(ticked);
    ASSERT_TRUE(Form2->Visible());
    const int tickedIndex = SelectedIndex;
    ClickLine(0);
    PressRemove();
    ASSERT_TRUE(SubstRuns::WaitUntilIdle());
    ASSERT_EQ(SelectedLetter, removed);
    ASSERT_EQ(Form1->CheckListBox1.IndexOf(ticked), tickedIndex + 1) << "the ticked name moved";
    EXPECT_EQ(TickedItems(Form1->CheckListBox1), std::vector<std::wstring>{ticked});

    TypeInto(Form2->Edit1.Handle(), folder);
    Press(Form2->BitBtn2);
    const std::wstring command = ExpectedMapCommand(ticked, folder);
    EXPECT_EQ(Form1->Memo1.Lines(),
              std::vector<std::wstring>{L"  " + ticked + L"  <=>  " + folder});
    EXPECT_EQ(RunKey::ReadString(ticked), command);
    EXPECT_EQ(RunKey::ReadString(removed), L"");
    EXPECT_EQ(Form1->CheckListBox1.IndexOf(ticked), -1);
    EXPECT_NE(Form1->CheckListBox1.IndexOf(removed), -1) << "the freed name stays free";
    EXPECT_NE(Form1->ListBox1.IndexOf(ticked), -1);
    EXPECT_EQ(Form1->ListBox1.IndexOf(removed), -1);
    EXPECT_TRUE(Form1->CheckListBox1.Enabled());
    EXPECT_TRUE(TickedItems(Form1->CheckListBox1).empty());
    EXPECT_EQ(subst.Commands(), std::vector<std::wstring>{command});
}

}  // namespace
}  // namespace korvane::ui::testing
