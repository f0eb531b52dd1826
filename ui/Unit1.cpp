#include "ui/Unit1.h"

#include "core/commands.h"
#include "core/drive_names.h"
#include "core/listing_lines.h"
#include "platform/drives.h"
#include "platform/elevation.h"
#include "platform/process.h"
#include "platform/task_scheduler.h"
#include "ui/framework/application.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"
#include "ui/framework/message_box.h"
#include "ui/framework/modal_state.h"

namespace korvane::ui {

TForm1* Form1 = nullptr;
std::wstring SelectedLetter;
std::int32_t SelectedIndex = 0;
std::unique_ptr<Win32Registry> AppRegistry;

namespace {

constexpr wchar_t kSelectALine[] =
    L"Для удаления диска из системы выделите курсором мыши соответствующую диску строку!";
constexpr wchar_t kLineNamesNoDrive[] = L"В этой строке нет имени диска: удалять нечего.";

// What Windows shows for the program when the session is to end meanwhile.
constexpr wchar_t kChangeUnderWayReason[] = L"Идёт создание или удаление диска";

// How long subst may take to drop a drive.
constexpr std::chrono::seconds kSubstLimit{10};

std::wstring NotRemovedMessage(const std::wstring& letter, ChangeOutcome outcome) {
    if (outcome == ChangeOutcome::Declined) {
        return L"Диск " + letter +
               L": не удалён из списка автозагрузки, потому что не получены права "
               L"администратора. Диск оставлен как есть.";
    }
    return L"Диск " + letter +
           L": не удалён из списка автозагрузки: запуск с правами администратора не "
           L"удался. Диск оставлен как есть.";
}

std::wstring ChangedMeanwhileMessage(const std::wstring& letter) {
    return L"Запись диска " + letter +
           L": в списке автозагрузки изменилась с тех пор, как её строка была показана "
           L"(другим окном Korvane, другой программой или вручную). Ничего не удалено; строка "
           L"списка обновлена.";
}

std::wstring OtherDriveKeptMessage(const std::wstring& letter) {
    return L"Диск " + letter + L": удалён из списка автозагрузки, но сам диск " + letter +
           L": оставлен: сейчас под этой буквой другой диск, а не записанная папка.";
}

// The letter box holds the drive name after spaces.
std::wstring Trimmed(const std::wstring& text) {
    const auto first = text.find_first_not_of(L' ');
    return first == std::wstring::npos
               ? std::wstring()
               : text.substr(first, text.find_last_not_of(L' ') - first + 1);
}

std::wstring RemovedForUserOnlyMessage(const std::wstring& letter) {
    return L"Диск " + letter +
           L": удалён, но программы, запущенные от имени администратора, могут по-прежнему "
           L"его видеть: не удалось удалить его задание в планировщике заданий или сам диск в "
           L"их сеансе. Задание можно удалить в библиотеке планировщика заданий, папка Korvane.";
}

// One elevated run of this very program, owned by the window the user works
// in so that the consent prompt comes to the front; the windows keep painting.
ElevationOutcome ElevateThisProgram(const std::vector<std::wstring>& arguments) {
    HWND owner = Application ? Application->ActiveFormHandle() : nullptr;
    return RunElevated(owner, OwnProgramPath(), arguments, WaitKeepingWindowsPainted);
}

const FontStyle kWindowFont{
    .name = L"Arial", .height = -11, .bold = true, .charset = RUSSIAN_CHARSET};
const FontStyle kListFont{
    .name = L"Arial", .height = -11, .bold = true, .charset = RUSSIAN_CHARSET, .color = clBlack};
const FontStyle kRotatedFont{.name = L"Arial", .height = -13, .bold = true, .color = clBlue};
const FontStyle kReactiveFont{
    .name = L"Arial", .height = -16, .bold = true, .charset = RUSSIAN_CHARSET, .color = clBlue};

// The names screen readers get where a caption is no name.
constexpr wchar_t kInstalledName[] = L"Установленные";
constexpr wchar_t kFreeNamesName[] = L"Выбор имени";
constexpr wchar_t kDetailHint[] = L"Дополнительная информация";
// The remove button's tool tip speaks of the mouse alone.
constexpr wchar_t kRemoveDescription[] =
    L"Удаляет диск, выбранный в списке дисков: выберите его строку щелчком мыши или "
    L"перейдите в список клавишей Tab и выберите строку стрелками; буква диска появится в "
    L"поле рядом с кнопкой.";

LabelParams ReactiveLabel(Bounds bounds, const wchar_t* caption, const wchar_t* hint,
                          const wchar_t* name, const wchar_t* shortcut) {
    return {.control = {.bounds = bounds,
                        .caption = caption,
                        .font = kReactiveFont,
                        .hint = hint,
                        .accessibleName = name,
                        .accessibleShortcut = shortcut},
            .alignment = TextAlignment::Center,
            .color = clBtnFace};
}

}  // namespace

TForm1::TForm1(MainWindowServices services)
    : TForm({.caption = kApplicationTitle,
             // Made in the narrow view it shows first: no move of the window at start.
             .clientHeight = 173,
             .width = kNarrowWidth,
             .border = BorderStyle::Single,
             .minimizeBox = true,
             .maximizeBox = false,
             .font = kWindowFont,
             .color = clBtnFace,
             .position = FormPosition::ScreenCenter}),
      Panel1(*this, {.bounds = {5, 8, 84, 153}, .tabOrder = 0}),
      QorRotoLabel1(Panel1, {.bounds = {10, 16, 9, 113},
                             .caption = L"Установленные: ",
                             .font = kRotatedFont,
                             .accessibleName = kInstalledName}),
      ListBox1(Panel1, {.control = {.bounds = {30, 24, 41, 105},
                                    .font = kListFont,
                                    .tabOrder = 0,
                                    .accessibleName = kInstalledName},
                        .sorted = true,
                        .itemHeight = 14}),
      Panel2(*this, {.bounds = {100, 8, 93, 153}, .tabOrder = 1}),
      QorRotoLabel2(Panel2, {.bounds = {8, 16, 17, 113},
                             .caption = L"Выбор имени: ",
                             .font = kRotatedFont,
                             .accessibleName = kFreeNamesName}),
      CheckListBox1(Panel2, {.control = {.bounds = {30, 16, 49, 113},
                                         .tabOrder = 0,
                                         .accessibleName = kFreeNamesName},
                             .sorted = true,
                             .itemHeight = 14}),
      Panel3(*this, {.bounds = {205, 8, 44, 153}, .tabOrder = 2}),
      ReactiveLabel1(Panel3,
                     ReactiveLabel({8, 16, 28, 17}, L">>", kDetailHint, kDetailHint, L"Ctrl+D")),
      ReactiveLabel2(Panel3, ReactiveLabel({6, 64, 33, 19}, L"X", L"", L"Закрыть", L"Alt+F4")),
      ReactiveLabel3(Panel3, ReactiveLabel({6, 112, 33, 19}, L" !", L"", L"О программе", L"F1")),
      Memo1(*this, {.control = {.bounds = {272, 8, 329, 113},
                                .caption = L"Memo1",
                                .tabOrder = 3,
                                .accessibleName = L"Список дисков"},
                    .readOnly = true,
                    .wordWrap = false,
                    .horizontalScrollBar = true,
                    .verticalScrollBar = true,
                    .keysPickLines = true}),
      BitBtn1(*this, {.control = {.bounds = {368, 136, 201, 25},
                                  .caption = L"Удалить выделенный диск",
                                  .hint = L"Выделите курсором мыши строку для удаления",
                                  .tabOrder = 4,
                                  .accessibleDescription = kRemoveDescription},
                      .kind = BitBtnKind::Abort,
                      .spacing = 12}),
      Edit1(*this, {.control = {.bounds = {304, 136, 41, 22},
                                .tabOrder = 5,
                                .accessibleName = L"Выбранный диск"},
                    .readOnly = true}),
      services_(std::move(services)) {
    if (!services_.driveMask) {
        services_.driveMask = TakenDriveMask;
    }
    if (!services_.elevate) {
        services_.elevate = ElevateThisProgram;
    }
    if (!services_.elevatesToOwnFullToken) {
        services_.elevatesToOwnFullToken = ElevatesToOwnFullToken;
    }
    if (!services_.removeLogonTask) {
        services_.removeLogonTask = DeleteProgramTask;
    }
    OnCreate = [this] { FormCreate(); };
    OnShow = [this] { FormShow(); };
    // A session that ended half-way through a change would leave a drive
    // without its entry or an entry without its drive for the user to find.
    OnQueryEndSession = [this] { return !ChangeRunning(); };
    ReactiveLabel1.OnClick = [this] { ReactiveLabel1Click(); };
    ReactiveLabel2.OnClick = [this] { ReactiveLabel2Click(); };
    ReactiveLabel3.OnClick = [this] { ReactiveLabel3Click(); };
    CheckListBox1.OnClick = [this] { CheckListBox1Click(); };
    Memo1.OnClick = [this] { Memo1Click(); };
    BitBtn1.OnClick = [this] { BitBtn1Click(); };
    ReactiveLabel1.SetExpanded(false);
    // The labels' actions from the keyboard, and from the system menu with
    // their keys shown.
    AddCommand({.menuText = L"О программе\tF1", .key = VK_F1, .action = [this] {
                    ReactiveLabel3Click();
                }});
    AddCommand({.menuText = L"Дополнительная информация\tCtrl+D",
                .key = 'D',
                .modifiers = MOD_CONTROL,
                .action = [this] { ReactiveLabel1Click(); },
                .checked = [this] { return WideView(); }});
}

TForm1::ChangeInHand::ChangeInHand(TForm1& form) : form_(form) {
    form_.changeUnderWay_ = true;
}

TForm1::ChangeInHand::~ChangeInHand() {
    form_.changeUnderWay_ = false;
}

TForm1::RunningChange::RunningChange(TForm1& form) : form_(form) {
    if (form_.running_++ == 0) {
        ShutdownBlockReasonCreate(form_.Handle(), kChangeUnderWayReason);
    }
}

TForm1::RunningChange::~RunningChange() {
    if (--form_.running_ == 0) {
        ShutdownBlockReasonDestroy(form_.Handle());
    }
}

void TForm1::FormCreate() {
    AppRegistry = std::make_unique<Win32Registry>();
    // The windows are deaf from before the consent is asked until the elevated
    // run has ended: no click or key reaches them while Windows asks.
    startup_ = std::make_unique<StartupChanges>(
        *AppRegistry,
        [this](const std::vector<std::wstring>& arguments) {
            ModalState modal;
            const RunningChange running(*this);
            return services_.elevate(arguments);
        },
        [this] { return services_.elevatesToOwnFullToken(); }, services_.removeLogonTask,
        SystemFolderPath());
    ListBox1.AddItems(InstalledLetters(services_.driveMask()));
    std::vector<std::wstring> installed;
    for (int index = 0; index < ListBox1.Count(); ++index) {
        installed.push_back(ListBox1.Item(index));
    }
    // A letter with a start-up entry is not free, whether or not its drive
    // is there now: choosing it would replace someone's entry.
    for (const std::wstring& letter : InstalledLetters(startup_->Store().EntryNameMask())) {
        installed.push_back(letter);
    }
    CheckListBox1.AddItems(FreeNames(installed));
    Memo1.Clear();
    UpdateCommands();
}

void TForm1::FormShow() {
    if (!startup_) {
        return;
    }
    // Widened once after the lines, not once per line (each widening moves the
    // window); also when a value that cannot be read ends the listing.
    bool listed = false;
    try {
        startup_->Store().ListRecordedMappings([this, &listed](const RecordedMapping& mapping) {
            ListMapping(mapping);
            listed = true;
        });
    } catch (...) {
        if (listed) {
            ShowWideView();
        }
        throw;
    }
    if (listed) {
        ShowWideView();
    }
}

void TForm1::ShowNarrowView() {
    SetWidth(Scale(kNarrowWidth));
    ReactiveLabel1.SetCaption(L">>");
    ReactiveLabel1.SetExpanded(false);
    UpdateCommands();
}

void TForm1::ShowWideView() {
    SetWidth(Scale(kWideWidth));
    ReactiveLabel1.SetCaption(L"<<");
    ReactiveLabel1.SetExpanded(true);
    UpdateCommands();
}

bool TForm1::WideView() const {
    // The width alone decides, whatever the caption says.
    return Width() > Scale(kWideThreshold);
}

void TForm1::ReactiveLabel1Click() {
    if (!WideView()) {
        ShowWideView();
    } else {
        ShowNarrowView();
    }
}

void TForm1::ReactiveLabel2Click() {
    Close();
}

void TForm1::ReactiveLabel3Click() {
    if (Form3) {
        Form3->Show();
    }
}

void TForm1::UntickFreeNames() {
    for (int index = 0, count = CheckListBox1.Count(); index < count; ++index) {
        CheckListBox1.SetChecked(index, false);
    }
}

void TForm1::ReleaseFreeNames() {
    CheckListBox1.SetEnabled(true);
    UntickFreeNames();
}

void TForm1::CheckListBox1Click() {
    if (Width() < Scale(kWideThreshold)) {
        ShowWideView();
    }
    const int count = CheckListBox1.Count();
    for (int index = 0; index < count; ++index) {
        if (!CheckListBox1.Checked(index)) {
            continue;
        }
        SelectedIndex = index;
        SelectedLetter = CheckListBox1.Item(index);
        if (Form2) {
            Form2->ShowForName(SelectedLetter);
        }
        CheckListBox1.SetEnabled(false);  // until the folder window is done with the name
    }
}

void TForm1::Memo1Click() {
    Memo1.SelectLine(Memo1.LineOfPosition(Memo1.SelectionStart()));
    SelectedLetter = LetterOfLine(Memo1.Line(Memo1.CaretLine()));
    Edit1.SetText(L"    " + SelectedLetter);
}

void TForm1::BitBtn1Click() {
    // A second press while a change is under way (a message reaches a
    // disabled window too) does nothing.
    if (ChangeUnderWay()) {
        return;
    }
    const ChangeInHand change(*this);
    // The drive removed is the one the letter box shows, picked by a click or
    // the caret; right after a removal it shows none, so a second press
    // removes nothing more.
    SelectedLetter = Trimmed(Edit1.Text());
    Edit1.SetText(SelectedLetter);
    const int line = SelectedLetter.empty() ? -1 : LineOfLetter(SelectedLetter);
    if (line < 0) {
        ShowMessage(kSelectALine);
        return;
    }
    // A hand-made entry ("D = subst") lists a line whose third character is no
    // drive name: there is no drive to remove and no name to free.
    const auto listed = listed_.find(SelectedLetter);
    if (!IsDriveName(SelectedLetter) || listed == listed_.end()) {
        ShowMessage(kLineNamesNoDrive);
        return;
    }
    const RecordedMapping mapping = listed->second;
    // The entry goes first: while it stays, the drive would come back at the
    // next log-on, so a refused delete changes nothing at all.
    const ChangeOutcome removed = startup_->Remove(mapping);
    if (removed == ChangeOutcome::ChangedMeanwhile) {
        BringLineUpToDate(SelectedLetter);
        Edit1.SetText(L"");
        ShowMessage(ChangedMeanwhileMessage(SelectedLetter));
        return;
    }
    if (!EntryChanged(removed)) {
        ShowMessage(NotRemovedMessage(SelectedLetter, removed));
        return;
    }
    listed_.erase(SelectedLetter);
    Memo1.DeleteLine(line);
    if (Memo1.Text().empty()) {
        ShowNarrowView();
    }
    // Only a drive that stands for the recorded folder is dropped; one that
    // stands for anything else is someone else's. Waited for, so that the
    // window takes no second change meanwhile.
    bool otherDriveKept = false;
    if (mapping.folder && DriveStandsFor(SelectedLetter, *mapping.folder)) {
        const RunningChange running(*this);
        RunCommandAndWait(UnmapCommand(SelectedLetter), kSubstLimit, WaitKeepingWindowsPainted);
    } else {
        otherDriveKept = LetterInMask(LogicalDriveMask(), SelectedLetter);
    }
    if (!otherDriveKept) {
        if (const int index = ListBox1.IndexOf(SelectedLetter); index >= 0) {
            SelectedIndex = index;
            ListBox1.DeleteItem(index);
        }
    }
    // Another entry of the same drive (written by hand) comes up in its place;
    // a value named by another drive ("X" holding "subst Y: ...") freed that one.
    BringLineUpToDate(SelectedLetter);
    if (const std::wstring named = UpperAscii(mapping.valueName);
        named != SelectedLetter && LetterFree(named)) {
        OfferLetter(named);
    }
    Edit1.SetText(L"");
    if (removed != ChangeOutcome::Done) {
        ShowMessage(RemovedForUserOnlyMessage(SelectedLetter));
    }
    if (otherDriveKept) {
        ShowMessage(OtherDriveKeptMessage(SelectedLetter));
    }
}

void TForm1::ListMapping(const RecordedMapping& mapping) {
    Memo1.AppendLine(mapping.line);
    if (IsDriveName(mapping.letter)) {
        listed_[mapping.letter] = mapping;
        WithdrawLetter(mapping.letter);
    }
}

void TForm1::BringLineUpToDate(const std::wstring& letter) {
    const int line = LineOfLetter(letter);
    const auto current = startup_->Store().RecordedMappingOf(letter);
    if (!current) {
        listed_.erase(letter);
        if (line >= 0) {
            Memo1.DeleteLine(line);
            if (Memo1.Text().empty()) {
                ShowNarrowView();
            }
        }
        if (LetterFree(letter)) {
            OfferLetter(letter);
        }
        return;
    }
    if (line < 0) {
        ListMapping(*current);
        if (!WideView()) {
            ShowWideView();
        }
        return;
    }
    listed_[letter] = *current;
    Memo1.ReplaceLine(line, current->line);
    WithdrawLetter(letter);
}

void TForm1::TakeLetter(const std::wstring& letter) {
    WithdrawLetter(letter);
    if (ListBox1.IndexOf(letter) < 0) {
        ListBox1.AddItem(letter);
    }
}

int TForm1::LineOfLetter(const std::wstring& letter) const {
    for (int index = 0, count = Memo1.LineCount(); index < count; ++index) {
        if (LetterOfLine(Memo1.Line(index)) == letter) {
            return index;
        }
    }
    return -1;
}

bool TForm1::LetterFree(const std::wstring& letter) {
    return IsDriveName(letter) && ListBox1.IndexOf(letter) < 0 && !listed_.contains(letter) &&
           !LetterInMask(startup_->Store().EntryNameMask(), letter);
}

void TForm1::OfferLetter(const std::wstring& letter) {
    if (CheckListBox1.IndexOf(letter) < 0) {
        CheckListBox1.AddItem(letter);
    }
}

void TForm1::WithdrawLetter(const std::wstring& letter) {
    if (const int index = CheckListBox1.IndexOf(letter); index >= 0) {
        CheckListBox1.DeleteItem(index);
    }
}

}  // namespace korvane::ui
