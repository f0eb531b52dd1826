#include "ui/Unit1.h"

#include <utility>

#include "core/commands.h"
#include "core/drive_names.h"
#include "core/listing_lines.h"
#include "platform/drives.h"
#include "platform/elevation.h"
#include "platform/process.h"
#include "platform/registry.h"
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

std::wstring DriveStaysMessage(const std::wstring& letter) {
    return L"Диск " + letter + L": удалён из списка автозагрузки, но сам диск " + letter +
           L": отключить не удалось: возможно, он сейчас занят. Он останется до выхода из "
           L"системы; когда он освободится, его можно отключить командой «subst " +
           letter + L": /D».";
}

std::wstring RemovalPendingMessage(const std::wstring& letter) {
    return L"Запуск с правами администратора не закончился за отведённое время: запись диска " +
           letter +
           L": ещё может быть удалена. Диск оставлен как есть; список обновлён по тому, что "
           L"записано сейчас.";
}

// A count in decimal digits, without the C library's formatting, which
// would weigh more than the rest of this window.
std::wstring Decimal(int count) {
    std::wstring digits;
    do {
        digits.insert(digits.begin(), static_cast<wchar_t>(L'0' + count % 10));
        count /= 10;
    } while (count > 0);
    return digits;
}

std::wstring UnreadableEntriesMessage(int count) {
    return L"Записей в списке автозагрузки, которые нельзя прочитать как текст: " + Decimal(count) +
           L". Они не показаны, а буквы, которыми они названы, не предлагаются для новых "
           L"дисков.";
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
    // Every subst of a change is waited for with the windows painting and
    // the session's end held up.
    drives_ =
        std::make_unique<Win32DriveSystem>([this](HANDLE handle, std::chrono::milliseconds limit) {
            const RunningChange running(*this);
            return WaitKeepingWindowsPainted(handle, limit);
        });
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
        SystemEntryReader());
    changes_ = std::make_unique<DriveChanges>(*startup_, *drives_);
    const std::uint32_t drives = services_.driveMask();
    ListBox1.AddItems(InstalledLetters(drives));
    // The key read once for the free names and the listing the window shows.
    // A letter with a start-up entry is not free, whether or not its drive
    // is there now: choosing it would replace someone's entry.
    atStart_ = changes_->ReadListing();
    std::uint32_t listed = 0;
    for (const RecordedMapping& mapping : atStart_.listed) {
        listed |= MaskOfLetter(mapping.letter);
    }
    CheckListBox1.AddItems(
        FreeNames(LetterUse{.drives = drives, .entries = atStart_.TakenMask(), .listed = listed}));
    Memo1.Clear();
    UpdateCommands();
}

void TForm1::FormShow() {
    if (!startup_) {
        return;
    }
    // Widened once after the lines, not once per line (each widening moves the
    // window).
    const StartupEntries entries = std::exchange(atStart_, {});
    for (const RecordedMapping& mapping : entries.listed) {
        ListMapping(mapping);
    }
    if (!entries.listed.empty()) {
        ShowWideView();
    }
    if (entries.unreadable > 0) {
        ShowMessage(UnreadableEntriesMessage(entries.unreadable));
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
    const int line = Memo1.LineOfPosition(Memo1.SelectionStart());
    Memo1.SelectLine(line);
    const int caret = Memo1.CaretLine();
    SelectedLetter = LetterOfLine(Memo1.Line(caret));
    // A line that maps nothing shows a letter all the same, which must not
    // stand for another line's drive.
    pickedLineMapsNothing_ =
        caret >= 0 && caret < static_cast<int>(lines_.size()) && lines_[caret].letter.empty();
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
    if (SelectedLetter.empty()) {
        ShowMessage(kSelectALine);
        return;
    }
    // A hand-made entry ("D = subst") lists a line that maps no drive: there
    // is no drive to remove and no name to free, whatever letter it shows.
    if (pickedLineMapsNothing_) {
        ShowMessage(kLineNamesNoDrive);
        return;
    }
    const int line = LineOfLetter(SelectedLetter);
    if (line < 0) {
        ShowMessage(kSelectALine);
        return;
    }
    const RecordedMapping mapping = lines_[line];
    const RemoveResult removed = changes_->Remove(mapping);
    if (removed.entry == ChangeOutcome::ChangedMeanwhile) {
        RefreshLists();
        Edit1.SetText(L"");
        ShowMessage(ChangedMeanwhileMessage(SelectedLetter));
        return;
    }
    if (removed.entry == ChangeOutcome::Pending) {
        RefreshLists();
        Edit1.SetText(L"");
        ShowMessage(RemovalPendingMessage(SelectedLetter));
        return;
    }
    if (!EntryChanged(removed.entry)) {
        ShowMessage(NotRemovedMessage(SelectedLetter, removed.entry));
        return;
    }
    DeleteLine(line);
    if (Memo1.Text().empty()) {
        ShowNarrowView();
    }
    // The letter leaves the installed ones only with its drive.
    if (removed.drive == DriveDropped::Dropped || removed.drive == DriveDropped::Absent) {
        if (const int index = ListBox1.IndexOf(SelectedLetter); index >= 0) {
            SelectedIndex = index;
            ListBox1.DeleteItem(index);
        }
    } else {
        TakeLetter(SelectedLetter);
    }
    // Another entry of the same drive (written by hand) comes up in its place;
    // a value named by another drive ("X" holding "subst Y: ...") freed that one.
    BringLineUpToDate(SelectedLetter);
    if (const std::wstring named = UpperAscii(mapping.valueName);
        named != SelectedLetter && LetterFree(named)) {
        OfferLetter(named);
    }
    Edit1.SetText(L"");
    if (removed.entry != ChangeOutcome::Done) {
        ShowMessage(RemovedForUserOnlyMessage(SelectedLetter));
    }
    if (removed.drive == DriveDropped::Kept) {
        ShowMessage(DriveStaysMessage(SelectedLetter));
    } else if (removed.drive == DriveDropped::Other) {
        ShowMessage(OtherDriveKeptMessage(SelectedLetter));
    }
}

void TForm1::AppendLine(const RecordedMapping& mapping) {
    Memo1.AppendLine(mapping.line);
    lines_.push_back(mapping);
}

void TForm1::DeleteLine(int line) {
    Memo1.DeleteLine(line);
    lines_.erase(lines_.begin() + line);
}

void TForm1::ListMapping(const RecordedMapping& mapping) {
    AppendLine(mapping);
    if (IsDriveName(mapping.letter)) {
        WithdrawLetter(mapping.letter);
    }
}

void TForm1::BringLineUpToDate(const std::wstring& letter) {
    const int line = LineOfLetter(letter);
    const StartupEntries entries = changes_->ReadListing();
    const RecordedMapping* current = entries.MappingOf(letter);
    if (!current) {
        if (line >= 0) {
            DeleteLine(line);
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
    lines_[line] = *current;
    Memo1.ReplaceLine(line, current->line);
    WithdrawLetter(letter);
}

void TForm1::TakeLetter(const std::wstring& letter) {
    WithdrawLetter(letter);
    if (ListBox1.IndexOf(letter) < 0) {
        ListBox1.AddItem(letter);
    }
}

void TForm1::RefreshLists() {
    const std::uint32_t drives = DrivesNow();
    ListBox1.Clear();
    ListBox1.AddItems(InstalledLetters(drives));
    const StartupEntries entries = changes_->ReadListing();
    Memo1.Clear();
    lines_.clear();
    pickedLineMapsNothing_ = false;
    std::uint32_t listed = 0;
    for (const RecordedMapping& mapping : entries.listed) {
        AppendLine(mapping);
        listed |= MaskOfLetter(mapping.letter);
    }
    // A name the folder window holds stays ticked, and the list as locked as it was.
    std::vector<std::wstring> ticked;
    for (int index = 0, count = CheckListBox1.Count(); index < count; ++index) {
        if (CheckListBox1.Checked(index)) {
            ticked.push_back(CheckListBox1.Item(index));
        }
    }
    CheckListBox1.Clear();
    CheckListBox1.AddItems(
        FreeNames(LetterUse{.drives = drives, .entries = entries.TakenMask(), .listed = listed}));
    for (const std::wstring& name : ticked) {
        if (const int index = CheckListBox1.IndexOf(name); index >= 0) {
            CheckListBox1.SetChecked(index, true);
        }
    }
    if (!entries.listed.empty() && !WideView()) {
        ShowWideView();
    }
}

int TForm1::LineOfLetter(const std::wstring& letter) const {
    for (int index = 0, count = static_cast<int>(lines_.size()); index < count; ++index) {
        if (!lines_[index].letter.empty() && lines_[index].letter == letter) {
            return index;
        }
    }
    return -1;
}

std::uint32_t TForm1::ListedMask() const {
    std::uint32_t mask = 0;
    for (const RecordedMapping& mapping : lines_) {
        mask |= MaskOfLetter(mapping.letter);
    }
    return mask;
}

std::uint32_t TForm1::DrivesNow() {
    return drives_->TakenMask();
}

bool TForm1::LetterFree(const std::wstring& letter) {
    return korvane::LetterFree(letter, changes_->LetterUseNow(ListedMask()));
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
