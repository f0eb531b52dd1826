#include "ui/Unit2.h"

#include "core/commands.h"
#include "core/error.h"
#include "core/folder_path.h"
#include "core/listing_lines.h"
#include "platform/drives.h"
#include "platform/folder_browser.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "ui/Unit1.h"
#include "ui/framework/application.h"
#include "ui/framework/message_box.h"
#include "ui/resource_ids.h"

namespace korvane::ui {

DeferredForm<TForm2> Form2;

namespace {

constexpr wchar_t kBrowseTitle[] = L"Укажите папку из которой следует создать диск!";
constexpr wchar_t kNoSuchFolder[] = L"директории такой нет!";
constexpr wchar_t kPathTooLong[] =
    L"Путь к папке слишком длинный: команда диска в списке автозагрузки может "
    L"занимать не больше 260 символов. Выберите папку с более коротким путём.";

// How long subst may take to map or drop a drive before it counts as failed.
constexpr std::chrono::seconds kSubstLimit{10};

std::wstring NotCreatedMessage(const std::wstring& letter) {
    return L"Не удалось создать диск " + letter +
           L": — возможно, эта буква уже занята. Выберите другое имя диска.";
}

std::wstring NotRecordedMessage(const std::wstring& letter) {
    return L"Диск " + letter +
           L": не записан в список автозагрузки, потому что не получены права "
           L"администратора. Диск не создан.";
}

bool FitsStartupEntry(const std::wstring& letter, const std::wstring& folder) {
    return MapCommand(letter, folder).size() <= kMaxStartupCommandLength;
}

// Runs a subst command and waits for it while the windows keep painting.
bool RunSubst(const std::wstring& command) {
    const auto exitCode = RunCommandAndWait(command, kSubstLimit, WaitKeepingWindowsPainted);
    return exitCode && *exitCode == 0;
}

}  // namespace

TForm2::TForm2()
    : TForm({.caption = L"Выбор директории",
             .width = 341,
             .height = 144,
             .border = BorderStyle::Sizeable,
             .minimizeBox = true,
             .maximizeBox = false,
             .font = {.name = L"Arial", .height = -11, .bold = true, .charset = RUSSIAN_CHARSET},
             .color = clBtnFace,
             .position = FormPosition::ScreenCenter}),
      Label1(*this, {.control = {.bounds = {16, 16, 289, 14},
                                 .caption = L"Укажите папку для которой следует назначить диск"}}),
      Edit1(*this, {.control = {.bounds = {16, 40, 297, 22}, .tabOrder = 0}, .readOnly = false}),
      BitBtn1(*this, {.control = {.bounds = {32, 72, 75, 25}, .caption = L"Обзор", .tabOrder = 1},
                      .kind = BitBtnKind::Custom,
                      .glyphResource = IDB_FOLDER16}),
      BitBtn2(*this, {.control = {.bounds = {128, 72, 75, 25}, .caption = L"OK", .tabOrder = 2},
                      .kind = BitBtnKind::OK,
                      .isDefault = true}),
      BitBtn3(*this,
              {.control = {.bounds = {224, 72, 75, 25}, .caption = L"Отмена ", .tabOrder = 3},
               .kind = BitBtnKind::Cancel,
               .isCancel = true}) {
    // A path may be as long as the system allows, not the box's default limit.
    SendMessageW(Edit1.Handle(), EM_LIMITTEXT, 0, 0);
    OnCreate = [this] { FormCreate(); };
    OnCloseQuery = [this](bool& canClose) { FormCloseQuery(canClose); };
    // Minimised, the window gives the free-name list back: ticking a name then
    // brings it back for that name.
    OnMinimize = [] { Form1->ReleaseFreeNames(); };
    OnRestore = [this] { HoldFreeNames(); };
    BitBtn1.OnClick = [this] { BitBtn1Click(); };
    BitBtn2.OnClick = [this] { BitBtn2Click(); };
    BitBtn3.OnClick = [this] { BitBtn3Click(); };
}

void TForm2::ShowForName(const std::wstring& letter) {
    chosenName_ = letter;
    Show();
    // Ready for a path to be typed or pasted over the last one.
    Edit1.SetFocus();
    SendMessageW(Edit1.Handle(), EM_SETSEL, 0, -1);
}

void TForm2::HoldFreeNames() {
    TCheckListBox& freeNames = Form1->CheckListBox1;
    if (const int index = freeNames.IndexOf(chosenName_); index >= 0) {
        freeNames.SetChecked(index, true);
    }
    freeNames.SetEnabled(false);
}

void TForm2::FormCreate() {
    Edit1.SetText(L"");
}

void TForm2::FormCloseQuery(bool& canClose) {
    Form1->ReleaseFreeNames();
    canClose = true;
}

void TForm2::BitBtn1Click() {
    if (const auto folder = BrowseForFolder(Form1->Handle(), kBrowseTitle)) {
        if (FitsStartupEntry(chosenName_, *folder)) {
            Edit1.SetText(*folder);
        } else {
            ShowMessage(kPathTooLong);
        }
    }
    FocusAgain();
}

void TForm2::BitBtn2Click() {
    // What the user meant, as it must read at every log-on: no surrounding
    // quotes or spaces, a full path, no trailing backslash.
    const std::wstring folder = FolderFromTyped(Edit1.Text());
    if (!IsExistingFolder(folder)) {
        ShowMessage(kNoSuchFolder);
    } else if (!FitsStartupEntry(chosenName_, folder)) {
        ShowMessage(kPathTooLong);
    } else if (!MapChosenFolder(folder)) {
        return;  // not recorded: the name stays in hand and the window open
    }
    Form1->UntickFreeNames();
    Close();
    Form1->CheckListBox1.SetEnabled(true);
}

void TForm2::BitBtn3Click() {
    Close();
    Form1->ReleaseFreeNames();
}

bool TForm2::MapChosenFolder(const std::wstring& folder) {
    // All or nothing: the drive must stand for the folder before it is
    // recorded, and it goes again when it cannot be recorded.
    const std::wstring command = MapCommand(chosenName_, folder);
    if (!RunSubst(command) || !DriveStandsFor(chosenName_, folder)) {
        ShowMessage(NotCreatedMessage(chosenName_));
        return true;
    }
    ChangeOutcome recorded = ChangeOutcome::NotPermitted;
    try {
        recorded = Form1->Startup().Record(chosenName_, command);
    } catch (...) {
        RunSubst(UnmapCommand(chosenName_));
        throw;
    }
    if (recorded == ChangeOutcome::NotPermitted) {
        RunSubst(UnmapCommand(chosenName_));
        ShowMessage(NotRecordedMessage(chosenName_));
        return false;
    }
    Form1->Memo1.AppendLine(NewListingLine(chosenName_, folder));
    // By its text: a removal meanwhile may have moved the ticked item.
    TCheckListBox& freeNames = Form1->CheckListBox1;
    if (const int index = freeNames.IndexOf(chosenName_); index >= 0) {
        freeNames.DeleteItem(index);
    }
    Form1->ListBox1.AddItem(chosenName_);
    return true;
}

void TForm2::FocusAgain() {
    if (GetActiveWindow() == Handle()) {
        return;
    }
    if (!Visible() || !IsWindowEnabled(Handle())) {
        throw Error(L"Cannot focus a disabled or invisible window");
    }
    SetActiveWindow(Handle());
}

}  // namespace korvane::ui
