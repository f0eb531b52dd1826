#include "ui/Unit2.h"

#include <optional>
#include <utility>

#include "core/commands.h"
#include "core/drive_names.h"
#include "core/folder_path.h"
#include "core/listing_lines.h"
#include "platform/drives.h"
#include "platform/folder_browser.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "ui/Unit1.h"
#include "ui/framework/application.h"
#include "ui/framework/message_box.h"
#include "ui/framework/modal_state.h"
#include "ui/resource_ids.h"

namespace korvane::ui {

DeferredForm<TForm2> Form2;

namespace {

constexpr wchar_t kFolderPrompt[] = L"Укажите папку для которой следует назначить диск";
constexpr wchar_t kBrowseTitle[] = L"Укажите папку из которой следует создать диск!";
constexpr wchar_t kNoSuchFolder[] = L"директории такой нет!";
constexpr wchar_t kPathTooLong[] =
    L"Путь к папке слишком длинный: команда диска в списке автозагрузки может "
    L"занимать не больше 260 символов. Выберите папку с более коротким путём.";
constexpr wchar_t kPathNotSupported[] =
    L"Такой путь к папке не поддерживается. Укажите папку на диске (C:\\Папка) "
    L"или в сети (\\\\сервер\\ресурс\\папка).";

std::wstring LetterTakenMessage(const std::wstring& letter) {
    return L"Диск " + letter +
           L": уже есть в системе — эту букву занял другой диск. Выберите другое имя диска.";
}

std::wstring AlreadyRecordedMessage(const std::wstring& letter) {
    return L"Для диска " + letter +
           L": уже есть запись в списке автозагрузки — её сделали другое окно Korvane, другая "
           L"программа или кто-то вручную. Она не заменена; выберите другое имя диска.";
}

std::wstring NotCreatedMessage(const std::wstring& letter) {
    return L"Не удалось создать диск " + letter +
           L":: команда subst завершилась с ошибкой, хотя папка на месте и буква свободна.";
}

std::wstring FolderGoneMessage(const std::wstring& letter, const std::wstring& folder) {
    return L"Диск " + letter + L": не создан: папки «" + folder + L"» больше нет.";
}

std::wstring DriveLeftMessage(const std::wstring& letter) {
    return L"Диск " + letter + L": не создан, но то, что система успела назначить букве " + letter +
           L":, отключить не удалось. Это останется до выхода из системы; когда освободится, "
           L"его можно отключить командой «subst " +
           letter + L": /D».";
}

std::wstring CreationPendingMessage(const std::wstring& letter) {
    return L"Запуск с правами администратора не закончился за отведённое время. Диск " + letter +
           L": оставлен: его запись в списке автозагрузки ещё может появиться. Список обновлён "
           L"по тому, что записано сейчас.";
}

std::wstring NotAssignedMessage(const std::wstring& letter) {
    return L"Диск " + letter + L": не создан: система не назначила его этой папке.";
}

std::wstring NotRecordedMessage(const std::wstring& letter, ChangeOutcome outcome) {
    if (outcome == ChangeOutcome::Declined) {
        return L"Диск " + letter +
               L": не записан в список автозагрузки, потому что не получены права "
               L"администратора. Диск не создан.";
    }
    return L"Диск " + letter +
           L": не записан в список автозагрузки: запуск с правами администратора не "
           L"удался. Диск не создан.";
}

// What is missing for the programs run as administrator, and why, as far as
// the program knows.
std::wstring CreatedForUserOnlyMessage(const std::wstring& letter, ChangeOutcome outcome) {
    const std::wstring drive = L"Диск " + letter +
                               L": создан, но программы, запущенные от имени "
                               L"администратора, ";
    switch (outcome) {
        case ChangeOutcome::DoneLetterTakenForAdministrators:
            return drive + L"пока его не видят: в их сеансе буква " + letter +
                   L": занята другим диском. Задание в планировщике заданий (папка Korvane) "
                   L"создаст диск при следующем входе в систему, если буква будет свободна.";
        case ChangeOutcome::DoneFolderNotForAdministrators:
            return drive +
                   L"не увидят его после следующего входа в систему: в пути к папке два знака "
                   L"«%», и планировщик заданий прочёл бы его как переменную среды.";
        default:
            return drive +
                   L"его не увидят: не удалось создать его задание в планировщике заданий "
                   L"(папка Korvane) — возможно, служба планировщика отключена или запрещена.";
    }
}

bool FitsStartupEntry(const std::wstring& letter, const std::wstring& folder) {
    return MapCommand(letter, folder).size() <= kMaxStartupCommandLength;
}

// Why a folder path cannot be mapped to the letter, whatever is there; nothing
// when it can. Only the forms the start-up entry and the elevated run take:
// not the long-path or device forms, nor a server without its share.
std::optional<std::wstring> FormRefusal(const std::wstring& letter, const std::wstring& folder) {
    if (!IsFullFolderPath(folder)) {
        return kPathNotSupported;
    }
    if (!FitsStartupEntry(letter, folder)) {
        return kPathTooLong;
    }
    return std::nullopt;
}

}  // namespace

TForm2::TForm2(std::wstring folder)
    : TForm({.caption = L"Выбор директории",
             .width = 341,
             .height = 144,
             .border = BorderStyle::Sizeable,
             .minimizeBox = true,
             .maximizeBox = false,
             .font = {.name = L"Arial", .height = -11, .bold = true, .charset = RUSSIAN_CHARSET},
             .color = clBtnFace,
             .position = FormPosition::ScreenCenter,
             .accessibleAsDialog = true}),
      Label1(*this, {.control = {.bounds = {16, 16, 289, 14}, .caption = kFolderPrompt}}),
      // Named by the label above it, which a screen reader cannot tie to it.
      Edit1(
          *this,
          {.control = {.bounds = {16, 40, 297, 22}, .tabOrder = 0, .accessibleName = kFolderPrompt},
           .readOnly = false}),
      BitBtn1(*this, {.control = {.bounds = {32, 72, 75, 25}, .caption = L"Обзор", .tabOrder = 1},
                      .kind = BitBtnKind::Custom,
                      .glyphResource = IDB_FOLDER16}),
      BitBtn2(*this, {.control = {.bounds = {128, 72, 75, 25}, .caption = L"OK", .tabOrder = 2},
                      .kind = BitBtnKind::OK,
                      .isDefault = true}),
      BitBtn3(*this,
              {.control = {.bounds = {224, 72, 75, 25}, .caption = L"Отмена ", .tabOrder = 3},
               .kind = BitBtnKind::Cancel,
               .isCancel = true}),
      handedFolder_(std::move(folder)) {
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
    // Exactly this window's name ticked: one ticked meanwhile goes again.
    TCheckListBox& freeNames = Form1->CheckListBox1;
    for (int index = 0, count = freeNames.Count(); index < count; ++index) {
        freeNames.SetChecked(index, freeNames.Item(index) == chosenName_);
    }
    freeNames.SetEnabled(false);
}

void TForm2::FormCreate() {
    Edit1.SetText(handedFolder_);
}

void TForm2::FormCloseQuery(bool& canClose) {
    Form1->ReleaseFreeNames();
    canClose = true;
}

void TForm2::BitBtn1Click() {
    std::optional<std::wstring> folder;
    {
        // Modal to both windows: the browser disables its owner, the main
        // window, the modal state this one. Owned by the main window, it is
        // what Windows brings back from the taskbar button or Alt+Tab (the
        // main window's last active popup). Released before the refusal's
        // box below.
        ModalState modal(Form1->Handle());
        folder = BrowseForFolder(Form1->Handle(), kBrowseTitle);
    }
    FocusPath();
    if (folder) {
        // A folder without a path of its own comes back as "".
        if (const auto refusal = FormRefusal(chosenName_, WithoutTrailingBackslash(*folder))) {
            ShowMessage(*refusal);
        } else {
            Edit1.SetText(*folder);
        }
    }
}

void TForm2::BitBtn2Click() {
    // A second press while a change is under way (a message reaches a
    // disabled window too) does nothing.
    if (Form1->ChangeUnderWay()) {
        return;
    }
    const TForm1::ChangeInHand change(*Form1);
    // What the user meant, as it must read at every log-on: no surrounding
    // quotes or spaces, a full path, no trailing backslash, and no drive
    // letter of this session's own making: a mapped network drive or another
    // subst drive may not be there yet when the entries run at log-on, and the
    // full session of programs run as administrator never has them.
    const std::wstring folder = ReachableFolderOf(FolderFromTyped(Edit1.Text()));
    if (folder.empty()) {
        ShowMessage(kNoSuchFolder);
    } else if (const auto refusal = FormRefusal(chosenName_, folder)) {
        ShowMessage(*refusal);
    } else if (!IsExistingFolder(folder)) {
        ShowMessage(kNoSuchFolder);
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
    // All or nothing, looked at before and judged by what is there after: the
    // drive must stand for the folder before it is recorded, and it goes again
    // when it cannot be recorded. Only a drive this very subst made is ever
    // dropped: a letter some other program took is left alone.
    const CreateResult created = Form1->Changes().Create(chosenName_, folder);
    bool done = true;
    switch (created.outcome) {
        case CreateOutcome::Created:
            ListCreated(folder, created.entry);
            break;
        case CreateOutcome::LetterTaken:
            Form1->RefreshLists();
            ShowMessage(LetterTakenMessage(chosenName_));
            break;
        case CreateOutcome::AlreadyRecorded:
            Form1->RefreshLists();
            ShowMessage(AlreadyRecordedMessage(chosenName_));
            break;
        case CreateOutcome::FolderGone:
            ShowMessage(FolderGoneMessage(chosenName_, folder));
            break;
        case CreateOutcome::NotMade:
            ShowMessage(NotCreatedMessage(chosenName_));
            break;
        case CreateOutcome::NotAssigned:
            ShowMessage(NotAssignedMessage(chosenName_));
            break;
        case CreateOutcome::NotRecorded:
            ShowMessage(NotRecordedMessage(chosenName_, created.entry));
            done = false;  // not recorded: the name stays in hand and the window open
            break;
        case CreateOutcome::Pending:
            Form1->RefreshLists();
            Form1->TakeLetter(chosenName_);
            ShowMessage(CreationPendingMessage(chosenName_));
            break;
    }
    if (created.driveLeft) {
        Form1->TakeLetter(chosenName_);
        ShowMessage(DriveLeftMessage(chosenName_));
    }
    return done;
}

void TForm2::ListCreated(const std::wstring& folder, ChangeOutcome recorded) {
    const std::wstring command = MapCommand(chosenName_, folder);
    Form1->ListMapping({.valueName = chosenName_,
                        .data = command,
                        .letter = chosenName_,
                        .folder = folder,
                        .line = NewListingLine(chosenName_, folder)});
    // By its text: a removal meanwhile may have moved the ticked item.
    TCheckListBox& freeNames = Form1->CheckListBox1;
    if (const int index = freeNames.IndexOf(chosenName_); index >= 0) {
        freeNames.DeleteItem(index);
    }
    Form1->ListBox1.AddItem(chosenName_);
    // The drive is made and recorded: only the administrators' copy is missing.
    if (recorded != ChangeOutcome::Done) {
        ShowMessage(CreatedForUserOnlyMessage(chosenName_, recorded));
    }
}

void TForm2::FocusPath() {
    // Closed or minimised meanwhile (by a message, or with the main window
    // from the taskbar): it is not brought back for this.
    if (!Visible() || IsIconic(Handle()) || !IsWindowEnabled(Handle())) {
        return;
    }
    if (GetActiveWindow() != Handle()) {
        SetForegroundWindow(Handle());
    }
    Edit1.SetFocus();
}

}  // namespace korvane::ui
