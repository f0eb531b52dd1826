// Creating a disk: ticking a free name opens the folder window; OK maps the
// folder (listing line, subst started, start-up entry, name moved); the path
// that is no folder, cancel, Esc and the close box release the list; the
// shell's folder browser fills the path.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <thread>

#include "core/drive_names.h"
#include "core/listing_lines.h"
#include "platform/drives.h"
#include "platform/task_scheduler.h"
#include "disk_test_support.h"

namespace korvane::ui::testing {
namespace {

constexpr wchar_t kNoSuchFolder[] = L"директории такой нет!";
constexpr wchar_t kBrowseTitle[] = L"Укажите папку из которой следует создать диск!";
constexpr wchar_t kPathNotSupported[] =
    L"Такой путь к папке не поддерживается. Укажите папку на диске (C:\\Папка) или в сети "
    L"(\\\\сервер\\ресурс\\папка).";

// A network share as Wine finds one: "\\korvane-server\share\..." is looked up
// in the prefix's dosdevices\unc\korvane-server\share, here a folder of the
// test's own. Everything made for it goes again when the test ends.
class NetworkShare {
  public:
    NetworkShare() {
        wchar_t prefix[MAX_PATH] = {};
        EXPECT_GT(GetEnvironmentVariableW(L"WINEPREFIX", prefix, MAX_PATH), 0u)
            << "the share stands in a Wine prefix";
        std::wstring unc = L"Z:" + std::wstring(prefix) + L"\\dosdevices\\unc";
        std::replace(unc.begin(), unc.end(), L'/', L'\\');
        for (const std::wstring& folder : {unc, unc + L"\\korvane-server"}) {
            if (CreateDirectoryW(folder.c_str(), nullptr)) {
                made_.insert(made_.begin(), folder);
            }
        }
        local_.emplace(unc + L"\\korvane-server\\share");
    }
    ~NetworkShare() {
        local_.reset();
        for (const std::wstring& folder : made_) {
            EXPECT_TRUE(RemoveDirectoryW(folder.c_str()));
        }
    }
    NetworkShare(const NetworkShare&) = delete;
    NetworkShare& operator=(const NetworkShare&) = delete;

    static std::wstring Root() { return L"\\\\korvane-server\\share"; }
    // Makes a folder on the share and returns its network path.
    std::wstring Folder(const std::wstring& relative) const {
        local_->Folder(relative);
        return Root() + L"\\" + relative;
    }

  private:
    std::vector<std::wstring> made_;  // innermost first
    std::optional<ScratchFolder> local_;
};

// The process's current folder, set back when the guard goes, on every path:
// the tests after would resolve relative paths against another one, and a
// folder left current cannot be removed.
class CurrentFolderKept {
  public:
    CurrentFolderKept() {
        folder_.resize(GetCurrentDirectoryW(0, nullptr));
        folder_.resize(GetCurrentDirectoryW(static_cast<DWORD>(folder_.size()), folder_.data()));
    }
    ~CurrentFolderKept() { EXPECT_TRUE(SetCurrentDirectoryW(folder_.c_str())); }
    CurrentFolderKept(const CurrentFolderKept&) = delete;
    CurrentFolderKept& operator=(const CurrentFolderKept&) = delete;

    const std::wstring& Folder() const noexcept { return folder_; }

  private:
    std::wstring folder_;
};

// What the system holds for a drive name: its device target.
std::wstring DeviceTarget(const std::wstring& letter) {
    wchar_t target[1024] = {};
    return QueryDosDeviceW((letter + L":").c_str(), target, 1024) ? target : L"";
}

class FolderWindowTest : public ApplicationTest {
  protected:
    static int Scaled(int designPixels) { return Form1->Scale(designPixels); }

    // A start with the real drives, so that the names offered are free indeed.
    void StartWithRealDrives() {
        CreateForms(LogicalDriveMask());
        ShowMainForm();
    }

    // The last free name: far from the drives the prefix and the other tests use.
    static std::wstring FreeName() { return RealFreeNames().back(); }

    void ExpectListReleased() {
        EXPECT_TRUE(Form1->CheckListBox1.Enabled());
        EXPECT_TRUE(TickedItems(Form1->CheckListBox1).empty());
    }

    void ExpectOneBox(const std::wstring& text) {
        const auto boxes = boxes_->Take();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, text);
        EXPECT_EQ(boxes[0].caption, L"Korvane v 2.0 Vista");
        EXPECT_EQ(boxes[0].buttons, std::vector<std::wstring>{L"OK"});
        EXPECT_FALSE(boxes[0].anyIcon);
    }
};

// Where each control lies and how large, at every DPI, is the layout test's
// (tests/dpi/layout_test.cpp); here, what the design gives them besides.
TEST_F(FolderWindowTest, TheFolderWindowHasItsDesignedControlsAndTabOrder) {
    CreateForms();
    TForm2& f = *Form2;
    EXPECT_EQ(f.Caption(), L"Выбор директории");
    const LONG_PTR style = GetWindowLongPtrW(f.Handle(), GWL_STYLE);
    EXPECT_TRUE(style & WS_THICKFRAME) << "sizeable";
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(f.Visible()) << "made hidden";

    struct Expected {
        const TControl& control;
        std::wstring caption;
    };
    const Expected controls[] = {
        {f.Label1, L"Укажите папку для которой следует назначить диск"},
        {f.Edit1, L""},
        {f.BitBtn1, L"Обзор"},
        {f.BitBtn2, L"OK"},
        {f.BitBtn3, L"Отмена "},
    };
    for (const Expected& e : controls) {
        SCOPED_TRACE(e.caption);
        EXPECT_EQ(e.control.ParentWindow(), f.Handle());
        EXPECT_EQ(e.control.Caption(), e.caption);
        const FontStyle& font = e.control.FontStyleOf();
        EXPECT_EQ(font.name, L"Arial");
        EXPECT_TRUE(font.bold);
        EXPECT_EQ(font.charset, RUSSIAN_CHARSET);
    }
    EXPECT_EQ(f.BitBtn1.Kind(), BitBtnKind::Custom);
    EXPECT_EQ(f.BitBtn2.Kind(), BitBtnKind::OK);
    EXPECT_EQ(f.BitBtn3.Kind(), BitBtnKind::Cancel);
    EXPECT_EQ(f.DefaultButton(), &f.BitBtn2);
    EXPECT_EQ(GetWindowLongPtrW(f.Edit1.Handle(), GWL_STYLE) & ES_READONLY, 0) << "editable";
    EXPECT_GT(SendMessageW(f.Edit1.Handle(), EM_GETLIMITTEXT, 0, 0), 0x7FFF0000)
        << "no length limit";

    // Tab walks path, browse, OK and cancel.
    f.Show();
    ASSERT_TRUE(PumpUntil([&] { return GetFocus() == f.Edit1.Handle(); }));
    for (HWND next :
         {f.BitBtn1.Handle(), f.BitBtn2.Handle(), f.BitBtn3.Handle(), f.Edit1.Handle()}) {
        PressKey(VK_TAB);
        EXPECT_EQ(GetFocus(), next) << ClassName(GetFocus());
    }
}

TEST_F(FolderWindowTest, TickingANameWidensTheMainWindowLocksTheListAndOpensTheFolderWindow) {
    CreateForms((1u << 2) | (1u << 4) | (1u << 5));  // C, E, F: D, G, H... are free
    ShowMainForm();
    ASSERT_EQ(Form1->Width(), Scaled(270));

    // A click beside the tick box only selects: the window widens, nothing opens.
    TCheckListBox& list = Form1->CheckListBox1;
    const RECT box = list.TickBoxRect(1);
    ClickAt(list.Handle(), {box.right + Scaled(12), (box.top + box.bottom) / 2});
    EXPECT_EQ(Form1->Width(), Scaled(619));
    EXPECT_EQ(Form1->ReactiveLabel1.Caption(), L"<<");
    EXPECT_FALSE(Form2->Visible());
    EXPECT_TRUE(list.Enabled());
    EXPECT_TRUE(SelectedLetter.empty());

    // Back in the narrow view, a click into the box of G opens the folder window.
    Form1->ShowNarrowView();
    TickName(L"G");
    EXPECT_EQ(Form1->Width(), Scaled(619));
    EXPECT_EQ(Form1->ReactiveLabel1.Caption(), L"<<");
    EXPECT_EQ(SelectedLetter, L"G");
    EXPECT_EQ(SelectedIndex, 1);  // D, G, H, ...
    EXPECT_EQ(Form2->ChosenName(), L"G");
    EXPECT_TRUE(Form2->Visible());
    EXPECT_FALSE(list.Enabled()) << "greyed until the folder window is done";
    EXPECT_EQ(TickedItems(list), std::vector<std::wstring>{L"G"});
    EXPECT_EQ(Form2->Left(), (GetSystemMetrics(SM_CXSCREEN) - Form2->Width()) / 2);
    EXPECT_EQ(Form2->Top(), (GetSystemMetrics(SM_CYSCREEN) - Form2->Height()) / 2);
    EXPECT_EQ(Form2->Edit1.Text(), L"");
    EXPECT_TRUE(IsWindowEnabled(Form1->Handle())) << "the main window stays usable";

    // A wider window keeps its width.
    Form2->BitBtn3.Click();
    const int wide = Scaled(560);
    Form1->SetWidth(wide);
    TickName(L"H");
    EXPECT_EQ(Form1->Width(), wide);
    EXPECT_EQ(Form2->ChosenName(), L"H");
    Form2->BitBtn3.Click();
}

TEST_F(FolderWindowTest, OkMapsAFolderWithASpaceAndTheNextStartListsIt) {
    ScratchFolder scratch;
    const std::wstring folder = scratch.Folder(L"Мои документы\\old disk");
    SubstRuns subst;
    StartWithRealDrives();
    const std::wstring name = FreeName();
    std::vector<std::wstring> installed = ListItems(Form1->ListBox1);

    TickName(name);
    ASSERT_TRUE(Form2->Visible());
    TypeInto(Form2->Edit1.Handle(), folder);
    Press(Form2->BitBtn2);

    const std::wstring command = L"subst " + name + L": \"" + folder + L"\"";
    EXPECT_EQ(Form1->Memo1.Lines(), std::vector<std::wstring>{L"  " + name + L"  <=>  " + folder})
        << "the listing line holds the path without quotes";
    EXPECT_EQ(RunKey::ReadString(name), command);
    EXPECT_EQ(subst.Commands(), std::vector<std::wstring>{command})
        << "the entry is the very command that was started";
    EXPECT_TRUE(PumpUntil([&] { return DriveDefined(name); })) << "the drive is there";

    installed.push_back(name);
    std::sort(installed.begin(), installed.end());
    EXPECT_EQ(ListItems(Form1->ListBox1), installed) << "the name moved, in alphabetical order";
    EXPECT_EQ(Form1->CheckListBox1.IndexOf(name), -1);
    ExpectListReleased();
    EXPECT_FALSE(Form2->Visible());
    EXPECT_EQ(Form1->Width(), Scaled(619));
    EXPECT_EQ(Form1->Memo1.CaretLine(), 1) << "the caret stands after the new line";

    // The next start lists exactly what the start-up store holds.
    application_.reset();
    application_ = std::make_unique<TApplication>();
    Application->Initialize();
    Application->SetTitle(kApplicationTitle);
    StartWithRealDrives();
    EXPECT_EQ(Form1->Memo1.Lines(), std::vector<std::wstring>{StoredListingLine(command)});
    EXPECT_EQ(Form1->Memo1.Lines()[0], L"  " + name + L"  <=> " + folder);
    EXPECT_EQ(Form1->Width(), Scaled(619));
}

TEST_F(FolderWindowTest, APathThatIsNoFolderIsRefusedAndEnterActsAsOk) {
    ScratchFolder scratch;
    SubstRuns subst;
    StartWithRealDrives();
    const std::wstring name = FreeName();
    TickName(name);
    TypeInto(Form2->Edit1.Handle(), scratch.Root() + L"\\missing");
    PressKey(VK_RETURN);

    ExpectOneBox(kNoSuchFolder);
    EXPECT_FALSE(Form2->Visible());
    ExpectListReleased();
    EXPECT_NE(Form1->CheckListBox1.IndexOf(name), -1) << "the name stays free";
    EXPECT_EQ(Form1->ListBox1.IndexOf(name), -1);
    EXPECT_EQ(Form1->Memo1.LineCount(), 0);
    EXPECT_EQ(RunKey::ReadString(name), L"");
    EXPECT_TRUE(subst.Commands().empty()) << "nothing started";
    EXPECT_EQ(Form2->Edit1.Text(), scratch.Root() + L"\\missing") << "the path is kept";
}

TEST_F(FolderWindowTest, CancelEscAndTheCloseBoxReleaseTheListAndKeepThePathAndPlace) {
    StartWithRealDrives();
    const std::wstring name = FreeName();
    struct Way {
        const char* name;
        std::function<void()> leave;
    };
    const Way ways[] = {
        {"cancel", [] { Press(Form2->BitBtn3); }},
        {"Esc",
         [] {
             SetFocus(Form2->Edit1.Handle());
             PressKey(VK_ESCAPE);
         }},
        {"close box", [] { SendMessageW(Form2->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0); }},
    };
    POINT place{};
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        TickName(name);
        ASSERT_TRUE(Form2->Visible());
        if (&way == &ways[0]) {
            TypeInto(Form2->Edit1.Handle(), L"C:\\Путь пользователя");
            SetWindowPos(Form2->Handle(), nullptr, 40, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
            place = {Form2->Left(), Form2->Top()};
        }
        EXPECT_EQ(Form2->Edit1.Text(), L"C:\\Путь пользователя") << "kept from the last showing";
        EXPECT_EQ(Form2->Left(), place.x) << "centred on the first showing only";
        EXPECT_EQ(Form2->Top(), place.y);
        way.leave();
        EXPECT_FALSE(Form2->Visible());
        ExpectListReleased();
        EXPECT_NE(Form1->CheckListBox1.IndexOf(name), -1);
        EXPECT_EQ(Form1->Memo1.LineCount(), 0);
        EXPECT_EQ(RunKey::ReadString(name), L"");
    }
}

// A key that refuses the user's own change: the drive is made, then its
// entry asks for consent through one elevated run. Declined, or the run
// failed, the drive goes again and nothing is listed or moved, each with its
// own message; the name stays in hand with the window open, so OK can ask
// again, and cancel gives it back. An administrator under consent has the
// run make the drive of the programs run as administrator too, with its
// log-on task; when that part could not be made, or the task could not carry
// the folder, the user's drive is made and recorded all the same and one box
// names the reason.
TEST_F(FolderWindowTest, UnderARefusingKeyCreationIsRecordedOnlyWithConsent) {
    using Answer = ElevatorDouble::Answer;
    enum class Then { Nothing, AskAgainAndAccept, Cancel };
    struct Case {
        const char* name;
        Answer answer;
        bool administrator;     // under consent: the run is asked for their drive too
        const wchar_t* folder;  // made in the scratch folder
        const wchar_t* box;     // what the box says after "Диск L"; none when null
        bool recorded;
        bool taskMade;
        Then then = Then::Nothing;
    };
    const Case cases[] = {
        {"declined", Answer::Decline, false, L"My data",
         L": не записан в список автозагрузки, потому что не получены права администратора. "
         L"Диск не создан.",
         false, false, Then::AskAgainAndAccept},
        {"the elevated run failed", Answer::FailElevatedRun, false, L"data",
         L": не записан в список автозагрузки: запуск с правами администратора не удался. Диск "
         L"не создан.",
         false, false, Then::Cancel},
        {"accepted by an administrator", Answer::Accept, true, L"Tom & Jerry's", nullptr, true,
         true},
        {"accepted, but not the administrators' part", Answer::AcceptWithoutAdministrators, true,
         L"data",
         L": создан, но программы, запущенные от имени администратора, его не увидят: не удалось "
         L"создать его задание в планировщике заданий (папка Korvane) — возможно, служба "
         L"планировщика отключена или запрещена.",
         true, false},
        {"a folder the log-on task cannot carry", Answer::Accept, true, L"100% и 50%",
         L": создан, но программы, запущенные от имени администратора, не увидят его после "
         L"следующего входа в систему: в пути к папке два знака «%», и планировщик заданий "
         L"прочёл бы его как переменную среды.",
         true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RestartApplication();
        ResetRunKey();
        ScratchFolder scratch;
        const std::wstring folder = scratch.Folder(c.folder);
        SubstRuns subst;
        elevatesToOwnFullToken_ = nullptr;  // Wine's own token: nothing for administrators
        if (c.administrator) {
            elevatesToOwnFullToken_ = [] { return true; };
        }
        StartWithRealDrives();
        LockRunKey();
        elevator_.answer = c.answer;
        const std::wstring name = FreeNameWithoutTask();
        ASSERT_FALSE(name.empty()) << "every free name has a log-on task";
        const TestLogonTask task(name);
        ASSERT_TRUE(task.Free()) << "a log-on task of the user's has that letter";
        const std::wstring command = ExpectedMapCommand(name, folder);
        const std::vector<std::wstring> installed = ListItems(Form1->ListBox1);
        std::vector<std::wstring> request{L"/set-startup-entry", name, command};
        if (c.administrator) {
            request.emplace_back(L"/for-administrators");
        }
        const auto expectRecorded = [&](const std::vector<std::wstring>& commands) {
            EXPECT_EQ(RunKey::ReadString(name), command);
            EXPECT_TRUE(DriveStandsFor(name, folder));
            EXPECT_EQ(subst.Commands(), commands)
                << "the drive the window made is the one the elevated run finds in its session";
            EXPECT_EQ(Form1->Memo1.Lines(),
                      std::vector<std::wstring>{L"  " + name + L"  <=>  " + folder});
            EXPECT_NE(Form1->ListBox1.IndexOf(name), -1);
            EXPECT_EQ(Form1->CheckListBox1.IndexOf(name), -1);
            EXPECT_FALSE(Form2->Visible());
            ExpectListReleased();
        };

        TickName(name);
        TypeInto(Form2->Edit1.Handle(), folder);
        Press(Form2->BitBtn2);

        if (c.box) {
            ExpectOneBox(L"Диск " + name + c.box);
        } else {
            EXPECT_TRUE(boxes_->Take().empty());
        }
        EXPECT_EQ(elevator_.Take(), std::vector<std::vector<std::wstring>>{request});
        EXPECT_EQ(ProgramTaskExists(name), c.taskMade);
        if (c.recorded) {
            expectRecorded({command});
            continue;
        }
        EXPECT_EQ(subst.Commands(),
                  (std::vector<std::wstring>{command, L"subst " + name + L": /D"}))
            << "the drive made is removed again";
        EXPECT_FALSE(DriveDefined(name));
        EXPECT_EQ(RunKey::ReadString(name), L"");
        EXPECT_EQ(Form1->Memo1.LineCount(), 0);
        EXPECT_EQ(ListItems(Form1->ListBox1), installed);
        EXPECT_EQ(TickedItems(Form1->CheckListBox1), std::vector<std::wstring>{name});
        EXPECT_FALSE(Form1->CheckListBox1.Enabled());
        EXPECT_TRUE(Form2->Visible());

        if (c.then == Then::AskAgainAndAccept) {
            elevator_.answer = Answer::Accept;
            Press(Form2->BitBtn2);
            EXPECT_TRUE(boxes_->Take().empty());
            EXPECT_EQ(elevator_.Take(), std::vector<std::vector<std::wstring>>{request});
            EXPECT_FALSE(ProgramTaskExists(name));
            expectRecorded({command, L"subst " + name + L": /D", command});
        } else if (c.then == Then::Cancel) {
            Press(Form2->BitBtn3);
            ExpectListReleased();
            EXPECT_NE(Form1->CheckListBox1.IndexOf(name), -1) << "the name is free again";
        }
    }
}

// Another Korvane window, another program or a hand recorded the ticked
// letter while the folder window was open: its entry is not replaced, no
// drive is made, and its line is listed.
TEST_F(FolderWindowTest, ALetterRecordedMeanwhileIsNotReplaced) {
    ScratchFolder scratch;
    const std::wstring folder = scratch.Folder(L"mine");
    SubstRuns subst;
    StartWithRealDrives();
    const std::wstring name = FreeName();
    const std::wstring theirs = L"subst " + name + L": C:\\Theirs";

    TickName(name);
    runKey_->PutString(name, theirs);
    TypeInto(Form2->Edit1.Handle(), folder);
    Press(Form2->BitBtn2);
    ExpectOneBox(L"Для диска " + name +
                 L": уже есть запись в списке автозагрузки — её сделали другое окно Korvane, "
                 L"другая программа или кто-то вручную. Она не заменена; выберите другое имя "
                 L"диска.");
    EXPECT_EQ(RunKey::ReadString(name), theirs);
    EXPECT_TRUE(subst.Commands().empty());
    EXPECT_FALSE(DriveDefined(name));
    EXPECT_EQ(Form1->Memo1.Lines(),
              std::vector<std::wstring>{Absent(L"  " + name + L"  <=> C:\\Theirs")});
    EXPECT_EQ(Form1->CheckListBox1.IndexOf(name), -1);
    EXPECT_FALSE(Form2->Visible());
    ExpectListReleased();
    EXPECT_TRUE(elevator_.Take().empty());
}

// The name was free at start, but something took the letter since (a USB
// stick, another subst): that drive is not Korvane's, so subst is not run for
// it (nor, above all, its removal), nothing is recorded or listed, and the
// letter is shown as taken, no longer offered.
TEST_F(FolderWindowTest, ALetterTakenSinceTheStartIsReportedAndNothingIsRecorded) {
    ScratchFolder scratch;
    const std::wstring folder = scratch.Folder(L"data");
    const std::wstring elsewhere = scratch.Folder(L"elsewhere");
    SubstRuns subst;
    StartWithRealDrives();
    const std::wstring name = FreeName();
    const std::vector<std::wstring> installed = ListItems(Form1->ListBox1);
    ASSERT_TRUE(DefineDosDeviceW(0, (name + L":").c_str(), elsewhere.c_str()));

    TickName(name);
    TypeInto(Form2->Edit1.Handle(), folder);
    Press(Form2->BitBtn2);
    ExpectOneBox(L"Диск " + name +
                 L": уже есть в системе — эту букву занял другой диск. Выберите другое имя "
                 L"диска.");
    EXPECT_TRUE(subst.Commands().empty());
    EXPECT_TRUE(DriveStandsFor(name, elsewhere)) << "the other drive is left alone";
    EXPECT_EQ(RunKey::ReadString(name), L"");
    EXPECT_EQ(Form1->Memo1.LineCount(), 0);
    std::vector<std::wstring> installedNow = installed;
    installedNow.push_back(name);
    std::sort(installedNow.begin(), installedNow.end());
    EXPECT_EQ(ListItems(Form1->ListBox1), installedNow);
    EXPECT_EQ(Form1->CheckListBox1.IndexOf(name), -1) << "not offered again";
    EXPECT_FALSE(Form2->Visible());
    ExpectListReleased();
    EXPECT_TRUE(elevator_.Take().empty());
}

// A network drive remembered since the start (connected elsewhere with "Reconnect
// at sign-in", not reconnected here yet): a subst on its letter would keep it
// from coming back, so the letter counts as taken.
TEST_F(FolderWindowTest, ANetworkDriveRememberedSinceTheStartTakesItsLetter) {
    ScratchFolder scratch;
    const std::wstring folder = scratch.Folder(L"data");
    SubstRuns subst;
    StartWithRealDrives();
    // A letter without a record of the user's: the record is the test's own.
    const std::wstring name = NameWithoutAnyDrive();
    ASSERT_FALSE(name.empty());
    TickName(name);
    TypeInto(Form2->Edit1.Handle(), folder);
    RememberedNetworkDrive remembered(name);
    Press(Form2->BitBtn2);
    ExpectOneBox(L"Диск " + name +
                 L": уже есть в системе — эту букву занял другой диск. Выберите другое имя "
                 L"диска.");
    EXPECT_TRUE(subst.Commands().empty()) << "no subst started";
    EXPECT_FALSE(DriveDefined(name));
    EXPECT_EQ(RunKey::ReadString(name), L"");
    EXPECT_EQ(Form1->Memo1.LineCount(), 0);
    EXPECT_NE(Form1->ListBox1.IndexOf(name), -1) << "shown as taken";
    EXPECT_EQ(Form1->CheckListBox1.IndexOf(name), -1) << "no longer offered";
    EXPECT_FALSE(Form2->Visible());
    ExpectListReleased();
    EXPECT_TRUE(elevator_.Take().empty());
}

// A subst that goes wrong after making the drive: it reports success for a
// drive that stands for something else, or it maps the folder and reports a
// failure all the same. Either way the drive its own subst made is dropped
// again, the failure is told, and nothing is recorded or listed.
TEST_F(FolderWindowTest, ADriveMadeByASubstThatWentWrongIsDroppedAgain) {
    ScratchFolder scratch;
    const std::wstring folder = scratch.Folder(L"data");
    const std::wstring elsewhere = scratch.Folder(L"elsewhere");
    const struct {
        const wchar_t* setting;
        std::wstring value;
        std::wstring beforeLetter;
        std::wstring afterLetter;
    } cases[] = {
        {L"KORVANE_SUBST_MAPS_TO", elsewhere, L"Диск ",
         L": не создан: система не назначила его этой папке."},
        // The folder is there and the letter free: no cause to guess at.
        {L"KORVANE_SUBST_AFTER_MAPPING", L"fail", L"Не удалось создать диск ",
         L":: команда subst завершилась с ошибкой, хотя папка на месте и буква свободна."},
    };
    StartWithRealDrives();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        SubstRuns subst;
        const std::wstring name = FreeName();
        TickName(name);
        TypeInto(Form2->Edit1.Handle(), folder);
        SetEnvironmentVariableW(c.setting, c.value.c_str());
        Press(Form2->BitBtn2);
        SetEnvironmentVariableW(c.setting, nullptr);
        ExpectOneBox(c.beforeLetter + name + c.afterLetter);
        EXPECT_EQ(subst.Commands(), (std::vector<std::wstring>{ExpectedMapCommand(name, folder),
                                                               L"subst " + name + L": /D"}));
        EXPECT_FALSE(DriveDefined(name)) << "the drive its own subst made is gone";
        EXPECT_EQ(RunKey::ReadString(name), L"");
        EXPECT_EQ(Form1->Memo1.LineCount(), 0);
        EXPECT_NE(Form1->CheckListBox1.IndexOf(name), -1) << "the name stays free";
        ExpectListReleased();
        EXPECT_TRUE(elevator_.Take().empty());
    }
}

// A network folder goes the whole way a local one does: typed, mapped (the
// drive's target in the system's network form), recorded, listed, listed again
// at the next start, and removed.
TEST_F(FolderWindowTest, ANetworkFolderIsMappedRecordedListedAndRemovedLikeALocalOne) {
    const NetworkShare share;
    const std::wstring folder = share.Folder(L"Отдел\\Отчёты 2024");
    SubstRuns subst;
    StartWithRealDrives();
    const std::wstring name = FreeName();

    TickName(name);
    TypeInto(Form2->Edit1.Handle(), folder + L"\\");
    PressKey(VK_RETURN);

    const std::wstring command = L"subst " + name + L": \"" + folder + L"\"";
    EXPECT_TRUE(boxes_->Take().empty());
    EXPECT_EQ(subst.Commands(), std::vector<std::wstring>{command});
    EXPECT_EQ(DeviceTarget(name), L"\\??\\UNC\\korvane-server\\share\\Отдел\\Отчёты 2024");
    EXPECT_TRUE(DriveStandsFor(name, folder));
    EXPECT_EQ(RunKey::ReadString(name), command);
    EXPECT_EQ(Form1->Memo1.Lines(), std::vector<std::wstring>{L"  " + name + L"  <=>  " + folder});
    EXPECT_NE(Form1->ListBox1.IndexOf(name), -1);
    EXPECT_EQ(Form1->CheckListBox1.IndexOf(name), -1);
    EXPECT_FALSE(Form2->Visible());
    ExpectListReleased();

    // The next start lists it from its entry; the remove button takes it out.
    application_.reset();
    application_ = std::make_unique<TApplication>();
    Application->Initialize();
    Application->SetTitle(kApplicationTitle);
    StartWithRealDrives();
    ASSERT_EQ(Form1->Memo1.Lines(), std::vector<std::wstring>{StoredListingLine(command)});
    const LRESULT first = SendMessageW(Form1->Memo1.Handle(), EM_POSFROMCHAR, 0, 0);
    ClickAt(Form1->Memo1.Handle(), {LOWORD(first) + 3, HIWORD(first) + 3});
    Press(Form1->BitBtn1);
    EXPECT_TRUE(boxes_->Take().empty());
    EXPECT_EQ(Form1->Memo1.LineCount(), 0);
    EXPECT_EQ(RunKey::ReadString(name), L"");
    EXPECT_EQ(subst.Commands(), (std::vector<std::wstring>{command, L"subst " + name + L": /D"}));
    EXPECT_FALSE(DriveDefined(name));
    EXPECT_NE(Form1->CheckListBox1.IndexOf(name), -1) << "the name is free again";
}

// Each typed path either maps whole (listing line, command, start-up entry and
// the drive itself standing for the same full folder) or is refused with a
// message and leaves nothing.
TEST_F(FolderWindowTest, EveryTypedPathMapsTheFolderItMeansOrIsRefused) {
    ScratchFolder scratch;
    const std::wstring plain = scratch.Folder(L"plain");
    const std::wstring spaced = scratch.Folder(L"My Folder");
    std::wstring deep = scratch.Root();
    while (deep.size() <= 300) {
        deep += L"\\папка-с-длинным-именем";
    }
    scratch.Folder(deep.substr(scratch.Root().size() + 1));
    // "subst X: " and the path: 260 characters at most.
    const std::wstring fits = scratch.Folder(std::wstring(250 - scratch.Root().size(), L'f'));
    const std::wstring tooLong = scratch.Folder(std::wstring(251 - scratch.Root().size(), L'g'));
    const CurrentFolderKept startFolder;  // made after the scratch folder: goes before it
    const std::uint32_t mask = LogicalDriveMask();
    const NetworkShare share;
    const std::wstring onShare = share.Folder(L"Общие документы");
    const std::wstring tooLongMessage =
        L"Путь к папке слишком длинный: команда диска в списке автозагрузки может занимать не "
        L"больше 260 символов. Выберите папку с более коротким путём.";

    struct Case {
        const char* name;
        std::wstring typed;
        std::wstring folder;   // what is mapped; "" when refused
        std::wstring message;  // the refusal's message
        bool relative = false;
    };
    const Case cases[] = {
        {"inner spaces", scratch.Folder(L"My Music\\Old  Disk"),
         scratch.Root() + L"\\My Music\\Old  Disk"},
        {"a folder name with a leading space", scratch.Folder(L" lead"),
         scratch.Root() + L"\\ lead"},
        {"spaces round the path", L"  " + plain + L"  ", plain},
        {"Explorer's Copy as path", L"\"" + spaced + L"\"", spaced},
        {"a space and a trailing backslash", spaced + L"\\", spaced},
        {"Cyrillic", scratch.Folder(L"Фотографии"), scratch.Root() + L"\\Фотографии"},
        {"Chinese", scratch.Folder(L"照片"), scratch.Root() + L"\\照片"},
        {"relative", L"plain", plain, L"", true},
        {"relative with a trailing backslash", L"My Folder\\", spaced, L"", true},
        {"drive-relative", scratch.Root().substr(0, 2), scratch.Root(), L"", true},
        {"a drive root", L"C:\\", L"C:\\"},
        {"just fits at log-on", fits, fits},
        {"a network folder", onShare, onShare},
        {"a share's root with its backslash", NetworkShare::Root() + L"\\", NetworkShare::Root()},
        {"a network folder with forward slashes", L"//korvane-server/share/Общие документы",
         onShare},
        {"the long-path form", L"\\\\?\\" + plain, L"", kPathNotSupported},
        {"the long-path form of a share", L"\\\\?\\UNC\\korvane-server\\share", L"",
         kPathNotSupported},
        {"a device path", L"\\\\.\\" + plain, L"", kPathNotSupported},
        {"a server without a share", L"\\\\korvane-server", L"", kPathNotSupported},
        {"a missing network folder", NetworkShare::Root() + L"\\missing", L"", kNoSuchFolder},
        {"empty", L"", L"", kNoSuchFolder},
        {"only quotes", L"\"\"", L"", kNoSuchFolder},
        {"a file", scratch.File(L"notes.txt"), L"", kNoSuchFolder},
        {"missing", scratch.Root() + L"\\missing", L"", kNoSuchFolder},
        {"too long to run at log-on", tooLong, L"", tooLongMessage},
        {"longer than 260 characters", deep, L"", tooLongMessage},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        RestartApplication();
        ResetRunKey();
        ASSERT_TRUE(
            SetCurrentDirectoryW((test.relative ? scratch.Root() : startFolder.Folder()).c_str()));
        SubstRuns subst;
        CreateForms(mask);
        ShowMainForm();
        const std::wstring name = FreeName();

        TickName(name);
        TypeInto(Form2->Edit1.Handle(), test.typed);
        ASSERT_EQ(Form2->Edit1.Text(), test.typed);
        Press(Form2->BitBtn2);

        const auto boxes = boxes_->Take();
        if (!test.folder.empty()) {
            const std::wstring command = ExpectedMapCommand(name, test.folder);
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(Form1->Memo1.Lines(),
                      std::vector<std::wstring>{L"  " + name + L"  <=>  " + test.folder});
            EXPECT_EQ(RunKey::ReadString(name), command);
            EXPECT_EQ(subst.Commands(), std::vector<std::wstring>{command});
            EXPECT_TRUE(DriveStandsFor(name, test.folder));
            EXPECT_NE(Form1->ListBox1.IndexOf(name), -1);
            EXPECT_EQ(Form1->CheckListBox1.IndexOf(name), -1);
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, test.message);
            EXPECT_EQ(RunKey::ReadString(name), L"");
            EXPECT_TRUE(subst.Commands().empty());
            EXPECT_EQ(Form1->ListBox1.IndexOf(name), -1);
            EXPECT_NE(Form1->CheckListBox1.IndexOf(name), -1);
        }
        ExpectListReleased();
        EXPECT_FALSE(Form2->Visible());
    }
}

// Works the shell's folder browser from a thread of its own while the test's
// thread waits in the browse call, and notes what the user saw meanwhile.
class BrowserDriver {
  public:
    explicit BrowserDriver(std::function<void(HWND browser)> act)
        : uiThread_(GetCurrentThreadId()),
          mainWindow_(Form1->Handle()),
          folderWindow_(Form2->Handle()),
          thread_([this, act] { Drive(act); }) {}
    ~BrowserDriver() { Join(); }
    BrowserDriver(const BrowserDriver&) = delete;
    BrowserDriver& operator=(const BrowserDriver&) = delete;

    void Join() {
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    bool found = false;
    // Owned by the main window and its last active popup: what Windows brings
    // back from the taskbar button or Alt+Tab.
    bool lastActivePopupOfMainWindow = false;
    bool mainWindowEnabled = true;
    bool folderWindowEnabled = true;
    std::vector<std::wstring> texts;

  private:
    static BOOL CALLBACK ReadText(HWND child, LPARAM context) {
        reinterpret_cast<std::vector<std::wstring>*>(context)->push_back(WindowText(child));
        return TRUE;
    }

    void Drive(const std::function<void(HWND)>& act) {
        HWND browser = nullptr;
        for (int tries = 0; tries < 1000 && !browser; ++tries) {
            browser = FindFolderBrowser(uiThread_, mainWindow_);
            if (!browser) {
                Sleep(10);
            }
        }
        if (!browser) {
            return;
        }
        found = true;
        for (int tries = 0; tries < 300 && !lastActivePopupOfMainWindow; ++tries) {
            lastActivePopupOfMainWindow = GetLastActivePopup(mainWindow_) == browser;
            if (!lastActivePopupOfMainWindow) {
                Sleep(10);
            }
        }
        mainWindowEnabled = IsWindowEnabled(mainWindow_) != FALSE;
        folderWindowEnabled = IsWindowEnabled(folderWindow_) != FALSE;
        EnumChildWindows(browser, ReadText, reinterpret_cast<LPARAM>(&texts));
        act(browser);
        // Never leave the test's thread stuck in the browser.
        for (int tries = 0; tries < 500 && IsWindow(browser); ++tries) {
            Sleep(10);
        }
        if (IsWindow(browser)) {
            PostMessageW(browser, WM_COMMAND, IDCANCEL, 0);
        }
    }

    DWORD uiThread_;
    HWND mainWindow_;
    HWND folderWindow_;
    std::thread thread_;
};

// In the browser's tree, as the user expands and clicks: the item reached
// through the given names from the desktop.
void SelectInTree(HWND browser, const std::vector<std::wstring>& names) {
    HWND tree = FindWindowExW(browser, nullptr, WC_TREEVIEWW, nullptr);
    HTREEITEM item = TreeView_GetRoot(tree);
    for (const std::wstring& name : names) {
        TreeView_Expand(tree, item, TVE_EXPAND);
        HTREEITEM child = TreeView_GetChild(tree, item);
        for (; child; child = TreeView_GetNextSibling(tree, child)) {
            wchar_t text[MAX_PATH] = {};
            TVITEMW data{};
            data.mask = TVIF_TEXT;
            data.hItem = child;
            data.pszText = text;
            data.cchTextMax = MAX_PATH;
            TreeView_GetItem(tree, &data);
            if (std::wstring(text).ends_with(name)) {
                break;
            }
        }
        if (!child) {
            ADD_FAILURE() << "no item " << ::testing::PrintToString(name) << " in the browser";
            return;
        }
        item = child;
    }
    TreeView_SelectItem(tree, item);
}

void PressBrowserButton(HWND browser, int id) {
    PostMessageW(GetDlgItem(browser, id), BM_CLICK, 0, 0);
}

class FolderBrowserTest : public FolderWindowTest {
  protected:
    void SetUp() override {
        FolderWindowTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        scratch_.emplace(L"C:\\korvane-browse");
        chosen_ = scratch_->Folder(L"Папка для диска");
        name_ = FreeName();
        StartWithRealDrives();
        TickName(name_);
        ASSERT_TRUE(Form2->Visible());
        TypeInto(Form2->Edit1.Handle(), L"C:\\typed");
    }

    std::wstring name_;
    // A folder in the root of C:, reached in the tree through My Computer.
    std::optional<ScratchFolder> scratch_;
    std::wstring chosen_;
    const std::vector<std::wstring> treePath_ = {L"My Computer", L"(C:)", L"korvane-browse",
                                                 L"Папка для диска"};
};

TEST_F(FolderBrowserTest, AConfirmedChoiceReplacesThePathAndTheFolderWindowIsActiveAgain) {
    BrowserDriver driver([&](HWND browser) {
        SelectInTree(browser, treePath_);
        PressBrowserButton(browser, IDOK);
    });
    Press(Form2->BitBtn1);
    driver.Join();

    ASSERT_TRUE(driver.found) << "no browser owned by the main window";
    EXPECT_TRUE(driver.lastActivePopupOfMainWindow);
    EXPECT_FALSE(driver.mainWindowEnabled) << "modal to the main window";
    EXPECT_FALSE(driver.folderWindowEnabled) << "modal to the folder window";
    EXPECT_NE(std::find(driver.texts.begin(), driver.texts.end(), kBrowseTitle),
              driver.texts.end());
    EXPECT_EQ(Form2->Edit1.Text(), chosen_);
    EXPECT_TRUE(PumpUntil([] { return GetActiveWindow() == Form2->Handle(); }));
    EXPECT_TRUE(IsWindowEnabled(Form1->Handle()));
    EXPECT_FALSE(Form1->CheckListBox1.Enabled()) << "the name is still in hand";

    // The chosen folder then maps as a typed one would.
    SubstRuns subst;
    Press(Form2->BitBtn2);
    EXPECT_EQ(RunKey::ReadString(name_), ExpectedMapCommand(name_, chosen_));
    EXPECT_EQ(subst.Commands(), std::vector<std::wstring>{ExpectedMapCommand(name_, chosen_)});
}

// Esc on the keyboard, as the user cancels: the path stays, and the folder
// window has the keys back in its path box.
TEST_F(FolderBrowserTest, EscLeavesThePathAndGivesThePathBoxBack) {
    BrowserDriver driver([&](HWND browser) {
        SelectInTree(browser, treePath_);
        for (int tries = 0; tries < 500 && GetForegroundWindow() != browser; ++tries) {
            Sleep(10);
        }
        TypeKey(VK_ESCAPE);
    });
    Press(Form2->BitBtn1);
    driver.Join();

    ASSERT_TRUE(driver.found);
    EXPECT_EQ(Form2->Edit1.Text(), L"C:\\typed");
    EXPECT_TRUE(SettlesOn([] {
        return GetForegroundWindow() == Form2->Handle() && GetFocus() == Form2->Edit1.Handle();
    })) << "focus: "
        << ClassName(GetFocus());
    EXPECT_TRUE(IsWindowEnabled(Form1->Handle()));
    EXPECT_TRUE(IsWindowEnabled(Form2->Handle()));
    EXPECT_TRUE(boxes_->Take().empty());
    Press(Form2->BitBtn3);
}

// A choice without a folder path of its own is refused with the message, and
// the typed path stays.
TEST_F(FolderBrowserTest, AChoiceWithoutAFolderPathIsRefused) {
    BrowserDriver driver([&](HWND browser) {
        SelectInTree(browser, {L"My Computer"});
        PressBrowserButton(browser, IDOK);
    });
    Press(Form2->BitBtn1);
    driver.Join();

    ASSERT_TRUE(driver.found);
    ExpectOneBox(kPathNotSupported);
    EXPECT_EQ(Form2->Edit1.Text(), L"C:\\typed");
    EXPECT_TRUE(PumpUntil([] { return GetActiveWindow() == Form2->Handle(); }));
    Press(Form2->BitBtn3);
}

// The folder window's close box and Esc cannot be reached while the browser
// is open; a close message can. Whatever came meanwhile, the browser's
// return shows no error.
TEST_F(FolderBrowserTest, TheFolderWindowClosedWhileBrowsingGivesNoError) {
    BrowserDriver driver([&](HWND browser) {
        PostMessageW(Form2->Handle(), WM_CLOSE, 0, 0);
        for (int tries = 0; tries < 500 && IsWindowVisible(Form2->Handle()); ++tries) {
            Sleep(10);
        }
        SelectInTree(browser, treePath_);
        PressBrowserButton(browser, IDOK);
    });
    Press(Form2->BitBtn1);
    driver.Join();

    ASSERT_TRUE(driver.found);
    EXPECT_TRUE(boxes_->Take().empty()) << "an error box came";
    EXPECT_FALSE(Form2->Visible());
    EXPECT_TRUE(IsWindowEnabled(Form1->Handle()));
    ExpectListReleased();
    EXPECT_TRUE(SettlesOn([] { return GetForegroundWindow() == Form1->Handle(); }));
}

}  // namespace
}  // namespace korvane::ui::testing
