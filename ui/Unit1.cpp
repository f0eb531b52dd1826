#include "ui/Unit1.h"

#include "core/commands.h"
#include "core/drive_names.h"
#include "core/listing_lines.h"
#include "platform/drives.h"
#include "platform/process.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"
#include "ui/framework/message_box.h"

namespace korvane::ui {

TForm1* Form1 = nullptr;
std::wstring SelectedLetter;
std::int32_t SelectedIndex = 0;
std::unique_ptr<Win32Registry> AppRegistry;
std::unique_ptr<StartupStore> AppStartupStore;
std::function<std::uint32_t()> DriveMaskSource = LogicalDriveMask;

namespace {

const FontStyle kWindowFont{
    .name = L"Arial", .height = -11, .bold = true, .charset = RUSSIAN_CHARSET};
const FontStyle kListFont{
    .name = L"Arial", .height = -11, .bold = true, .charset = RUSSIAN_CHARSET, .color = clBlack};
const FontStyle kRotatedFont{.name = L"Arial", .height = -13, .bold = true, .color = clBlue};
const FontStyle kReactiveFont{
    .name = L"Arial", .height = -16, .bold = true, .charset = RUSSIAN_CHARSET, .color = clBlue};

LabelParams ReactiveLabel(Bounds bounds, const wchar_t* caption, const wchar_t* hint = L"") {
    return {.control = {.bounds = bounds, .caption = caption, .font = kReactiveFont, .hint = hint},
            .alignment = TextAlignment::Center,
            .color = clBtnFace};
}

}  // namespace

TForm1::TForm1()
    : TForm({.caption = kApplicationTitle,
             .clientWidth = 611,
             .clientHeight = 173,
             .border = BorderStyle::Single,
             .minimizeBox = true,
             .maximizeBox = false,
             .font = kWindowFont,
             .color = clBtnFace,
             .position = FormPosition::ScreenCenter}),
      Panel1(*this, {.bounds = {5, 8, 84, 153}, .tabOrder = 0}),
      QorRotoLabel1(
          Panel1,
          {.bounds = {10, 16, 9, 113}, .caption = L"Установленные: ", .font = kRotatedFont}),
      ListBox1(Panel1, {.control = {.bounds = {30, 24, 41, 105}, .font = kListFont, .tabOrder = 0},
                        .sorted = true,
                        .itemHeight = 14}),
      Panel2(*this, {.bounds = {100, 8, 93, 153}, .tabOrder = 1}),
      QorRotoLabel2(
          Panel2, {.bounds = {8, 16, 17, 113}, .caption = L"Выбор имени: ", .font = kRotatedFont}),
      CheckListBox1(Panel2, {.control = {.bounds = {30, 16, 49, 113}, .tabOrder = 0},
                             .sorted = true,
                             .itemHeight = 14}),
      Panel3(*this, {.bounds = {205, 8, 44, 153}, .tabOrder = 2}),
      ReactiveLabel1(Panel3, ReactiveLabel({8, 16, 28, 17}, L">>", L"Дополнительная информация")),
      ReactiveLabel2(Panel3, ReactiveLabel({6, 64, 33, 19}, L"X")),
      ReactiveLabel3(Panel3, ReactiveLabel({6, 112, 33, 19}, L" !")),
      Memo1(*this, {.control = {.bounds = {272, 8, 329, 113}, .caption = L"Memo1", .tabOrder = 3},
                    .readOnly = true,
                    .wordWrap = false,
                    .horizontalScrollBar = true,
                    .verticalScrollBar = true}),
      BitBtn1(*this, {.control = {.bounds = {368, 136, 201, 25},
                                  .caption = L"Удалить выделенный диск",
                                  .hint = L"Выделите курсором мыши строку для удаления",
                                  .tabOrder = 4},
                      .kind = BitBtnKind::Abort,
                      .spacing = 12}),
      Edit1(*this, {.control = {.bounds = {304, 136, 41, 22}, .tabOrder = 5}, .readOnly = true}) {
    OnCreate = [this] { FormCreate(); };
    OnShow = [this] { FormShow(); };
    ReactiveLabel1.OnClick = [this] { ReactiveLabel1Click(); };
    ReactiveLabel2.OnClick = [this] { ReactiveLabel2Click(); };
    ReactiveLabel3.OnClick = [this] { ReactiveLabel3Click(); };
    CheckListBox1.OnClick = [this] { CheckListBox1Click(); };
    Memo1.OnClick = [this] { Memo1Click(); };
    BitBtn1.OnClick = [this] { BitBtn1Click(); };
}

TForm1::~TForm1() {
    // The main window goes last, at the end of the run: the shared values go with it.
    AppStartupStore.reset();
    AppRegistry.reset();
    SelectedLetter.clear();
    SelectedIndex = 0;
}

void TForm1::FormCreate() {
    AppRegistry = std::make_unique<Win32Registry>();
    AppStartupStore = std::make_unique<StartupStore>(*AppRegistry);
    for (const std::wstring& letter : InstalledLetters(DriveMaskSource())) {
        ListBox1.AddItem(letter);
    }
    std::vector<std::wstring> installed;
    for (int index = 0; index < ListBox1.Count(); ++index) {
        installed.push_back(ListBox1.Item(index));
    }
    for (const std::wstring& name : FreeNames(installed)) {
        CheckListBox1.AddItem(name);
    }
    Memo1.Clear();
    Form1->SetWidth(Scale(kNarrowWidth));
}

void TForm1::FormShow() {
    if (!AppStartupStore) {
        return;
    }
    // Widened once after the lines, not once per line (each widening moves the
    // window); also when a value that cannot be read ends the listing.
    bool listed = false;
    try {
        AppStartupStore->ListRecordedMappings([this, &listed](const std::wstring& line) {
            Memo1.AppendLine(line);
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
}

void TForm1::ShowWideView() {
    SetWidth(Scale(kWideWidth));
    ReactiveLabel1.SetCaption(L"<<");
}

void TForm1::ReactiveLabel1Click() {
    // The width alone decides, whatever the caption says.
    if (Width() <= Scale(kWideThreshold)) {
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
    const int lineCount = Memo1.LineCount();
    const int caretLine = Memo1.CaretLine();
    SelectedLetter = LetterOfLine(Memo1.Line(caretLine));
    Edit1.SetText(SelectedLetter);
    if (caretLine > lineCount - 1) {
        ShowMessage(
            L"Для удаления диска из системы выделите курсором мыши соответствующую диску строку!");
        return;
    }
    Memo1.DeleteLine(caretLine);
    if (Memo1.Text().empty()) {
        ShowNarrowView();
    }
    if (const int index = ListBox1.IndexOf(SelectedLetter); index >= 0) {
        SelectedIndex = index;
        ListBox1.DeleteItem(index);
    }
    // A mapping listed at start whose drive was absent has its name free already.
    if (CheckListBox1.IndexOf(SelectedLetter) < 0) {
        CheckListBox1.AddItem(SelectedLetter);
    }
    RunCommand(UnmapCommand(SelectedLetter));
    Edit1.SetText(L"");
    AppStartupStore->DeleteStartupEntry(SelectedLetter);
}

}  // namespace korvane::ui
