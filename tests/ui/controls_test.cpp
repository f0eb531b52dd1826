// The controls on real windows: the hover-reactive label's pulse, the check
// list's ticks and click events, the listing's lines and caret, the pictures
// of the buttons and the rotated label.
#include <windowsx.h>
#include <vssym32.h>

#include "ui/controls/bit_btn.h"
#include "ui/controls/check_list_box.h"
#include "ui/controls/label.h"
#include "ui/controls/list_box.h"
#include "ui/controls/memo.h"
#include "ui/controls/panel.h"
#include "ui/controls/reactive_label.h"
#include "ui/controls/roto_label.h"
#include "ui/resource_ids.h"
#include "settle.h"
#include "ui_test_support.h"

namespace korvane::ui::testing {
namespace {

const FontStyle kBlueFont{
    .name = L"Arial", .height = -16, .bold = true, .charset = RUSSIAN_CHARSET, .color = clBlue};

class HostForm : public TForm {
  public:
    HostForm()
        : TForm({.caption = L"Host",
                 .clientWidth = 400,
                 .clientHeight = 200,
                 .font = {
                     .name = L"Arial", .height = -11, .bold = true, .charset = RUSSIAN_CHARSET}}) {}
};

HostForm* Host = nullptr;

bool Reddish(COLORREF c) {
    return GetRValue(c) > 150 && GetGValue(c) < 80 && GetBValue(c) < 80;
}
bool Greenish(COLORREF c) {
    return GetGValue(c) > 100 && GetRValue(c) < 80 && GetBValue(c) < 80;
}
bool Bluish(COLORREF c) {
    return GetBValue(c) > 150 && GetRValue(c) < 100 && GetGValue(c) < 100;
}
bool Dark(COLORREF c) {
    return GetRValue(c) < 100 && GetGValue(c) < 100 && GetBValue(c) < 100;
}

class ControlsTest : public ApplicationTest {
  protected:
    void SetUp() override {
        ApplicationTest::SetUp();
        Application->CreateForm(Host);
        Host->Show();
        ASSERT_TRUE(Settled()) << "the shown form's first messages were not handled";
    }
    void TearDown() override {
        ApplicationTest::TearDown();
        EXPECT_EQ(Host, nullptr);
    }

    // A pointer message at a point of the control (its own coordinates),
    // sent to the window that takes its pointer.
    static void SendPointer(const TControl& control, UINT message, WPARAM keys, POINT at) {
        const RECT place = PlaceOf(control);
        SendMessageW(PointerWindow(control), message, keys,
                     MAKELPARAM(place.left + at.x, place.top + at.y));
    }
    static POINT Inside(const TControl& control) {
        const RECT place = PlaceOf(control);
        return {(place.right - place.left) / 2, (place.bottom - place.top) / 2};
    }
    // The pointer rests on the control, as far as its window can tell.
    static void Hover(const TControl& control) {
        POINT onScreen = CentreOf(control);
        ClientToScreen(PointerWindow(control), &onScreen);
        SetCursorPos(onScreen.x, onScreen.y);
        SendPointer(control, WM_MOUSEMOVE, 0, Inside(control));
    }
    // The pointer goes away from the window the label lies on.
    static void MovePointerAway(const TControl& control) {
        RECT window{};
        GetWindowRect(PointerWindow(control), &window);
        SetCursorPos(window.right + 50, window.bottom + 50);
    }
    // The pointer leaves the window the label lies on, and the window is told.
    static void Leave(const TControl& control) {
        MovePointerAway(control);
        SendMessageW(PointerWindow(control), WM_MOUSELEAVE, 0, 0);
    }
    // Whether the window that takes the control's pointer is told when it leaves.
    static bool TracksLeave(const TControl& control) {
        TRACKMOUSEEVENT query{sizeof query, TME_QUERY, nullptr, 0};
        return TrackMouseEvent(&query) && (query.dwFlags & TME_LEAVE) &&
               query.hwndTrack == PointerWindow(control);
    }
    static void Tick(TReactiveLabel& label) {
        label.Perform(WM_TIMER, TReactiveLabel::kPulseTimer, 0);
    }
    static bool PulseTimerRuns(const TReactiveLabel& label) {
        return Host->Graphics().TimerRunning(&label, TReactiveLabel::kPulseTimer);
    }
};

TEST(ReactiveLabelColoursTest, MeansRoundHalvesToEvenAndStepsStopAtTheirTarget) {
    EXPECT_EQ(TReactiveLabel::Mean(RGB(0, 0, 255), RGB(255, 255, 255)), RGB(128, 128, 255));
    EXPECT_EQ(TReactiveLabel::Mean(RGB(0, 0, 255), RGB(0, 0, 0)), RGB(0, 0, 128));
    EXPECT_EQ(TReactiveLabel::Mean(RGB(2, 4, 1), RGB(255, 255, 0)), RGB(128, 130, 0));
    EXPECT_EQ(TReactiveLabel::Mean(RGB(1, 3, 5), RGB(0, 0, 0)), RGB(0, 2, 2));
    EXPECT_EQ(TReactiveLabel::StepTowards(RGB(120, 0, 200), RGB(128, 40, 190)), RGB(128, 20, 190));
}

TEST_F(ControlsTest, TheReactiveLabelPulsesWhileHoveredAndTurnsBackAtOnceWhenLeft) {
    TReactiveLabel label(
        *Host, {.control = {.bounds = {10, 10, 40, 20}, .caption = L"X", .font = kBlueFont},
                .alignment = TextAlignment::Center});
    EXPECT_EQ(label.HoverColor(), RGB(128, 128, 255));
    EXPECT_EQ(label.DownColor(), RGB(0, 0, 128));
    EXPECT_EQ(label.CurrentColor(), RGB(0, 0, 255));
    EXPECT_FALSE(PulseTimerRuns(label)) << "no timer runs before the pointer comes";

    Hover(label);
    std::vector<int> redAndGreen;
    for (int tick = 0; tick < 17; ++tick) {
        Tick(label);
        const COLORREF color = label.CurrentColor();
        EXPECT_EQ(GetRValue(color), GetGValue(color));
        EXPECT_EQ(GetBValue(color), 255);
        redAndGreen.push_back(GetRValue(color));
    }
    EXPECT_EQ(redAndGreen, (std::vector<int>{20, 40, 60, 80, 100, 120, 128, 108, 88, 68, 48, 28, 8,
                                             0, 20, 40, 60}));
    EXPECT_TRUE(Picture::Printed(label).Shows(RGB(60, 60, 255)))
        << "the text is drawn in the pulse's colour";

    // The real timer drives the pulse while the pointer stays.
    const COLORREF before = label.CurrentColor();
    EXPECT_TRUE(PumpUntil([&] { return label.CurrentColor() != before; }, 2s));

    Leave(label);
    EXPECT_EQ(label.CurrentColor(), RGB(0, 0, 255));
    EXPECT_FALSE(PulseTimerRuns(label)) << "the timer stops when the pointer leaves";
    EXPECT_TRUE(Picture::Printed(label).Shows(RGB(0, 0, 255)));
}

// The pointer leaves the window straight from the label and the notice is
// late: the next tick of the pulse sees it gone and stops. A notice that comes
// once the pointer is back on the label leaves it pulsing, its leave tracked.
TEST_F(ControlsTest, TheReactiveLabelGoesByWhereThePointerIsNotByLateNotices) {
    TReactiveLabel label(
        *Host, {.control = {.bounds = {10, 10, 40, 20}, .caption = L"X", .font = kBlueFont}});
    Hover(label);
    Tick(label);
    ASSERT_TRUE(label.Hovering());
    MovePointerAway(label);
    Tick(label);
    EXPECT_FALSE(label.Hovering());
    EXPECT_EQ(label.CurrentColor(), RGB(0, 0, 255));
    EXPECT_FALSE(PulseTimerRuns(label));

    Hover(label);
    ASSERT_TRUE(PulseTimerRuns(label));
    SendMessageW(PointerWindow(label), WM_MOUSELEAVE, 0, 0);  // the late one
    EXPECT_TRUE(label.Hovering());
    EXPECT_TRUE(PulseTimerRuns(label));
    EXPECT_TRUE(TracksLeave(label)) << "the leave tracking was not armed again";

    // After a capture ends, the tracking is armed again for the pointer's label.
    SendPointer(label, WM_LBUTTONDOWN, MK_LBUTTON, Inside(label));
    ReleaseCapture();
    EXPECT_TRUE(label.Hovering());
    EXPECT_TRUE(TracksLeave(label)) << "the leave tracking was not armed after the capture";
    Leave(label);
    EXPECT_FALSE(label.Hovering());
}

TEST_F(ControlsTest, AHeldButtonTurnsTheReactiveLabelNavyAndPausesThePulse) {
    TReactiveLabel label(
        *Host, {.control = {.bounds = {10, 10, 40, 20}, .caption = L"X", .font = kBlueFont}});
    int clicks = 0;
    label.OnClick = [&] { ++clicks; };
    const POINT at = Inside(label);

    Hover(label);
    Tick(label);
    Tick(label);
    SendPointer(label, WM_LBUTTONDOWN, MK_LBUTTON, at);
    EXPECT_EQ(label.CurrentColor(), RGB(0, 0, 128));
    Tick(label);
    Tick(label);
    EXPECT_EQ(label.CurrentColor(), RGB(0, 0, 128)) << "the pulse waits while the button is held";
    EXPECT_EQ(clicks, 0) << "a click needs the release";

    SendPointer(label, WM_LBUTTONUP, 0, at);
    EXPECT_EQ(label.CurrentColor(), RGB(128, 128, 255)) << "released over it: the hover colour";
    EXPECT_EQ(clicks, 1);
    Tick(label);
    EXPECT_EQ(label.CurrentColor(), RGB(108, 108, 255))
        << "and from there back towards the normal colour";

    // Released elsewhere: the normal colour, no click, no timer.
    SendPointer(label, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendPointer(label, WM_LBUTTONUP, 0, {-20, -20});
    EXPECT_EQ(label.CurrentColor(), RGB(0, 0, 255));
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(PulseTimerRuns(label));

    // Any button held shows the down colour; only the left one clicks.
    Hover(label);
    SendPointer(label, WM_RBUTTONDOWN, MK_RBUTTON, at);
    EXPECT_EQ(label.CurrentColor(), RGB(0, 0, 128));
    SendPointer(label, WM_RBUTTONUP, 0, at);
    EXPECT_EQ(label.CurrentColor(), RGB(128, 128, 255));
    EXPECT_EQ(clicks, 1);
}

TEST_F(ControlsTest, LabelsTakeADoubleClickAsOneClick) {
    TLabel plain(*Host, {.control = {.bounds = {10, 10, 80, 20}, .caption = L"link"}});
    TReactiveLabel reactive(
        *Host, {.control = {.bounds = {10, 60, 40, 20}, .caption = L">>", .font = kBlueFont}});
    for (TLabel* label : {&plain, static_cast<TLabel*>(&reactive)}) {
        SCOPED_TRACE(label->Caption());
        int clicks = 0;
        label->OnClick = [&] { ++clicks; };

        ClickWithInput(*label, 2);
        EXPECT_EQ(clicks, 1) << "the second press is the double-click";
        WaitOutDoubleClickTime();
        ClickWithInput(*label);
        EXPECT_EQ(clicks, 2) << "after the double-click time a click again";
        // As the system counts three quick presses: a double-click, then a
        // press of its own.
        WaitOutDoubleClickTime();
        ClickWithInput(*label, 3);
        EXPECT_EQ(clicks, 4);
        EXPECT_EQ(GetCapture(), nullptr);
        WaitOutDoubleClickTime();
    }
}

// Graphic controls are painted by their form in the order they were made, each
// within its bounds, and the pointer goes to the topmost one that takes it.
TEST_F(ControlsTest,
       GraphicControlsArePaintedInOrderWithinTheirBoundsAndTheTopmostTakesThePointer) {
    const FontStyle red{.name = L"Arial", .height = -16, .bold = true, .color = RGB(255, 0, 0)};
    TPanel panel(*Host, {.bounds = {20, 20, 120, 60}});
    // Its text runs on far past its bounds.
    TLabel under(
        panel,
        {.control = {.bounds = {10, 10, 100, 24}, .caption = L"WWWWWWWWWWWWWWWWWWWW", .font = red},
         .alignment = TextAlignment::Center});
    TLabel over(*Host, {.control = {.bounds = {90, 30, 60, 20}}, .color = RGB(0, 160, 0)});
    int underClicks = 0;
    int overClicks = 0;
    under.OnClick = [&] { ++underClicks; };
    over.OnClick = [&] { ++overClicks; };
    EXPECT_EQ(under.WindowIfMade(), nullptr);
    EXPECT_EQ(ThreadWindows(), std::vector<HWND>{Host->Handle()}) << "no window for any of them";

    const Picture shown = Picture::Shown(Host->Handle());
    auto at = [&](int x, int y) { return shown.At(Host->Scale(x), Host->Scale(y)); };
    const RECT underOnly{Host->Scale(30), Host->Scale(30), Host->Scale(90), Host->Scale(54)};
    EXPECT_GT(shown.CountOtherThan(GetSysColor(COLOR_BTNFACE), underOnly), 0) << "its text shows";
    EXPECT_EQ(at(120, 40), RGB(0, 160, 0)) << "the later control is painted over the earlier";
    int redOutside = 0;
    for (int x = Host->Scale(131); x < Host->Scale(140); ++x) {
        for (int y = Host->Scale(30); y < Host->Scale(54); ++y) {
            redOutside += Reddish(shown.At(x, y)) ? 1 : 0;
        }
    }
    EXPECT_EQ(redOutside, 0) << "the text is clipped to its label";
    EXPECT_EQ(at(20, 70), GetSysColor(COLOR_3DHILIGHT)) << "the panel's raised edge, left";

    auto controlAt = [](int x, int y) {
        return Host->Graphics().At({Host->Scale(x), Host->Scale(y)});
    };
    EXPECT_EQ(controlAt(120, 40), &over);
    EXPECT_EQ(controlAt(40, 40), &under);
    EXPECT_EQ(controlAt(25, 75), nullptr) << "a panel lets the pointer through";
    ClickAt(Host->Handle(), {Host->Scale(120), Host->Scale(40)});
    ClickAt(Host->Handle(), {Host->Scale(40), Host->Scale(40)});
    EXPECT_EQ(overClicks, 1);
    EXPECT_EQ(underClicks, 1);
}

// A windowed control out of view has no window yet; meanwhile it keeps its
// lines, caret and state, and has them once it comes into view.
TEST_F(ControlsTest, AControlOutOfViewGetsItsWindowWhenItComesIntoViewWithWhatItKept) {
    TMemo memo(*Host,
               {.control = {.bounds = {420, 10, 150, 80}, .caption = L"design", .tabOrder = 0},
                .readOnly = true,
                .wordWrap = false});
    TMemo inView(*Host, {.control = {.bounds = {10, 10, 150, 80}, .tabOrder = 1}});
    EXPECT_TRUE(PumpUntil([&] { return inView.WindowIfMade() != nullptr; }))
        << "one in view gets its window on a form already shown";
    memo.Clear();
    memo.AppendLine(L"  G  <=>  C:\\One");
    memo.AppendLine(L"  H  <=>  C:\\Two");
    memo.SetEnabled(false);
    EXPECT_EQ(memo.LineCount(), 2);
    EXPECT_EQ(memo.Text(), L"  G  <=>  C:\\One\r\n  H  <=>  C:\\Two\r\n");
    ASSERT_TRUE(Settled());
    EXPECT_EQ(memo.WindowIfMade(), nullptr) << "asked nothing that needs its window";

    Host->SetWidth(Host->Scale(700));
    HWND window = memo.WindowIfMade();
    ASSERT_NE(window, nullptr) << "made once in view";
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_FALSE(IsWindowEnabled(window));
    EXPECT_EQ(WindowText(window), L"  G  <=>  C:\\One\r\n  H  <=>  C:\\Two\r\n");
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(window, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(end, static_cast<DWORD>(memo.Text().size())) << "the caret after the last line";
    EXPECT_EQ(memo.LineCount(), 2);
    EXPECT_EQ(GetWindow(window, GW_HWNDNEXT), inView.WindowIfMade()) << "first in the tab order";
}

class CheckListTest : public ControlsTest {
  protected:
    void SetUp() override {
        ControlsTest::SetUp();
        list_ = std::make_unique<TCheckListBox>(
            *Host, ListBoxParams{.control = {.bounds = {30, 16, 80, 113}, .tabOrder = 0},
                                 .sorted = true,
                                 .itemHeight = 14});
        for (const wchar_t* name : {L"K", L"D", L"G"}) {
            list_->AddItem(name);
        }
        list_->OnClick = [this] { clicks_.push_back(Ticks()); };
    }
    void TearDown() override {
        list_.reset();
        ControlsTest::TearDown();
    }

    // The ticks of all items, as "D-G+K-".
    std::wstring Ticks() const {
        std::wstring ticks;
        for (int index = 0; index < list_->Count(); ++index) {
            ticks += list_->Item(index) + (list_->Checked(index) ? L"+" : L"-");
        }
        return ticks;
    }
    POINT TickBoxCentre(int index) const {
        const RECT box = list_->TickBoxRect(index);
        return {(box.left + box.right) / 2, (box.top + box.bottom) / 2};
    }
    POINT TextOf(int index) const {
        const RECT box = list_->TickBoxRect(index);
        return {box.right + Host->Scale(12), (box.top + box.bottom) / 2};
    }
    void Press(POINT at) const {
        SendMessageW(list_->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    }
    void Release(POINT at) const {
        SendMessageW(list_->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    }
    // A real click of the left button at a point of the list, through the
    // system's input; returns once the program has taken it and handled all
    // it brought.
    void ClickWithInput(POINT at) const {
        ::korvane::ui::testing::ClickWithInput(list_->Handle(), at);
    }

    std::unique_ptr<TCheckListBox> list_;
    std::vector<std::wstring> clicks_;
};

TEST_F(CheckListTest, APressInTheTickBoxTicksBeforeTheReleaseAndEveryClickEventSeesIt) {
    EXPECT_EQ(Ticks(), L"D-G-K-") << "sorted whatever the order added";
    Press(TickBoxCentre(1));
    EXPECT_EQ(Ticks(), L"D-G+K-") << "ticked at the press";
    EXPECT_EQ(clicks_, std::vector<std::wstring>{L"D-G+K-"}) << "the press moved the selection";
    Release(TickBoxCentre(1));
    EXPECT_EQ(clicks_, (std::vector<std::wstring>{L"D-G+K-", L"D-G+K-"}));
    EXPECT_EQ(list_->ItemIndex(), 1);

    // Once more on the selected item: untick, one click event at the release.
    clicks_.clear();
    Press(TickBoxCentre(1));
    Release(TickBoxCentre(1));
    EXPECT_EQ(clicks_, std::vector<std::wstring>{L"D-G-K-"});
}

TEST_F(CheckListTest, AClickBesideTheTickBoxOnlySelects) {
    Press(TextOf(2));
    Release(TextOf(2));
    EXPECT_EQ(Ticks(), L"D-G-K-");
    EXPECT_EQ(list_->ItemIndex(), 2);
    EXPECT_EQ(clicks_, (std::vector<std::wstring>{L"D-G-K-", L"D-G-K-"}));
}

TEST_F(CheckListTest, TheSpaceBarIsAClickInTheTickBoxAndArrowsOnlySelect) {
    list_->SetFocus();
    ASSERT_TRUE(PumpUntil([this] { return GetFocus() == list_->Handle(); }));
    list_->SetItemIndex(0);
    PressKey(VK_SPACE);
    EXPECT_EQ(Ticks(), L"D+G-K-");
    EXPECT_EQ(clicks_, std::vector<std::wstring>{L"D+G-K-"}) << "one click event, after the tick";
    PressKey(VK_SPACE);
    EXPECT_EQ(Ticks(), L"D-G-K-");
    EXPECT_EQ(clicks_, (std::vector<std::wstring>{L"D+G-K-", L"D-G-K-"}));

    clicks_.clear();
    PressKey(VK_DOWN);
    EXPECT_EQ(list_->ItemIndex(), 1);
    EXPECT_EQ(Ticks(), L"D-G-K-") << "an arrow ticks nothing";
    EXPECT_EQ(clicks_, std::vector<std::wstring>{L"D-G-K-"}) << "a keyboard move of the selection";

    // A disabled list takes no space bar, even one sent to it.
    clicks_.clear();
    list_->SetEnabled(false);
    SendMessageW(list_->Handle(), WM_CHAR, L' ', 1);
    EXPECT_EQ(Ticks(), L"D-G-K-");
    EXPECT_TRUE(clicks_.empty());
}

TEST_F(CheckListTest, TicksSetByTheProgramRaiseNoEvent) {
    list_->SetChecked(0, true);
    list_->SetChecked(2, true);
    EXPECT_EQ(Ticks(), L"D+G-K+");
    list_->SetChecked(0, false);
    EXPECT_EQ(Ticks(), L"D-G-K+");
    EXPECT_TRUE(clicks_.empty());
}

TEST_F(CheckListTest, ADisabledListIsGreyAndTakesNoInput) {
    ClickWithInput(TickBoxCentre(0));
    ASSERT_EQ(Ticks(), L"D+G-K-") << "the system's input reaches an enabled list";
    ASSERT_FALSE(clicks_.empty());
    clicks_.clear();

    list_->SetEnabled(false);
    ClickWithInput(TickBoxCentre(1));
    ClickWithInput(TextOf(2));
    EXPECT_EQ(Ticks(), L"D+G-K-");
    EXPECT_EQ(list_->ItemIndex(), 0);
    EXPECT_TRUE(clicks_.empty());

    UpdateWindow(list_->Handle());
    const Picture picture = Picture::Printed(list_->Handle());
    const COLORREF grey = GetSysColor(COLOR_GRAYTEXT);
    EXPECT_TRUE(picture.Shows(grey)) << "the names are drawn grey";
    EXPECT_FALSE(picture.Shows(GetSysColor(COLOR_HIGHLIGHT))) << "no selection is shown";
}

// Each tick box shows exactly what the theme draws for its look over the
// list's background, whichever looks were drawn before it.
TEST_F(CheckListTest, EachTickBoxShowsTheThemesPictureOfItsLook) {
    const unique_htheme theme = OpenTheme(nullptr, L"BUTTON", Host->Dpi());
    if (!theme) {
        GTEST_SKIP() << "the classic look draws no themed tick boxes";
    }
    // The box as the theme draws it, read back pixel by pixel.
    auto themed = [&](int state, int size) {
        BITMAPINFO format{};
        format.bmiHeader = {.biSize = sizeof format.bmiHeader,
                            .biWidth = size,
                            .biHeight = -size,
                            .biPlanes = 1,
                            .biBitCount = 32,
                            .biCompression = BI_RGB};
        void* bits = nullptr;
        const unique_hbitmap bitmap(
            CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &bits, nullptr, 0));
        const unique_memory_dc dc(CreateCompatibleDC(nullptr));
        const HGDIOBJ previous = SelectObject(dc.get(), bitmap.get());
        const RECT box{0, 0, size, size};
        SetBkColor(dc.get(), GetSysColor(COLOR_WINDOW));
        ExtTextOutW(dc.get(), 0, 0, ETO_OPAQUE, &box, nullptr, 0, nullptr);
        uxtheme::DrawThemeBackground(theme.get(), dc.get(), BP_CHECKBOX, state, &box, nullptr);
        GdiFlush();
        const auto* pixels = static_cast<const std::uint32_t*>(bits);
        std::vector<COLORREF> colors;
        for (int i = 0; i < size * size; ++i) {
            colors.push_back(
                RGB((pixels[i] >> 16) & 0xFF, (pixels[i] >> 8) & 0xFF, pixels[i] & 0xFF));
        }
        SelectObject(dc.get(), previous);
        return colors;
    };
    auto shownBox = [&](const Picture& picture, int index) {
        const RECT box = list_->TickBoxRect(index);
        std::vector<COLORREF> colors;
        for (int y = box.top; y < box.bottom; ++y) {
            for (int x = box.left; x < box.right; ++x) {
                colors.push_back(picture.At(x, y));
            }
        }
        return colors;
    };
    const int size = list_->TickBoxRect(0).right - list_->TickBoxRect(0).left;
    const std::vector<COLORREF> unchecked = themed(CBS_UNCHECKEDNORMAL, size);
    const std::vector<COLORREF> checked = themed(CBS_CHECKEDNORMAL, size);
    ASSERT_NE(unchecked, checked) << "the theme tells the two looks apart";

    list_->SetChecked(1, true);
    Picture picture = Picture::Shown(list_->Handle());
    EXPECT_EQ(shownBox(picture, 0), unchecked);
    EXPECT_EQ(shownBox(picture, 1), checked);
    EXPECT_EQ(shownBox(picture, 2), unchecked);

    list_->SetChecked(1, false);
    list_->SetChecked(2, true);
    list_->SetEnabled(false);
    picture = Picture::Shown(list_->Handle());
    EXPECT_EQ(shownBox(picture, 1), themed(CBS_UNCHECKEDDISABLED, size));
    EXPECT_EQ(shownBox(picture, 2), themed(CBS_CHECKEDDISABLED, size));
}

// Filled at once, a list ends as filled one by one: every item in its sorted
// place, painted, with the scroll bar once they outgrow it; and it goes on
// redrawing for the items added after.
TEST_F(ControlsTest, AListFilledAtOnceShowsItsItemsAndScrollBarAndKeepsRedrawing) {
    TListBox list(*Host,
                  {.control = {.bounds = {10, 10, 41, 105}}, .sorted = true, .itemHeight = 14});
    auto scrollBarShown = [&] {
        SCROLLBARINFO bar{sizeof bar};
        return GetScrollBarInfo(list.Handle(), OBJID_VSCROLL, &bar) &&
               !(bar.rgstate[0] & STATE_SYSTEM_INVISIBLE);
    };
    list.AddItems({L"Q", L"C"});
    EXPECT_FALSE(scrollBarShown()) << "two items fit";
    UpdateWindow(list.Handle());
    const Picture two = Picture::Printed(list.Handle());
    EXPECT_TRUE(two.Shows(GetSysColor(COLOR_WINDOWTEXT))) << "the items are painted";

    for (const wchar_t* letter : {L"M", L"D", L"E", L"F", L"G", L"H", L"I"}) {
        list.AddItem(letter);
    }
    EXPECT_TRUE(scrollBarShown()) << "added one by one after";
    list.Clear();
    list.AddItems({L"Z", L"Y", L"X", L"W", L"V", L"U", L"T", L"S", L"R", L"P"});
    EXPECT_TRUE(scrollBarShown()) << "outgrown at once";
    std::vector<std::wstring> items;
    for (int index = 0; index < list.Count(); ++index) {
        items.push_back(list.Item(index));
    }
    EXPECT_EQ(items, (std::vector<std::wstring>{L"P", L"R", L"S", L"T", L"U", L"V", L"W", L"X",
                                                L"Y", L"Z"}));
}

TEST_F(ControlsTest, TheListingCountsItsLinesAndPlacesTheCaretAsItsHandlersNeed) {
    TMemo memo(*Host, {.control = {.bounds = {10, 10, 300, 113}},
                       .readOnly = true,
                       .wordWrap = false,
                       .horizontalScrollBar = true,
                       .verticalScrollBar = true});
    int clicks = 0;
    memo.OnClick = [&] { ++clicks; };
    EXPECT_EQ(memo.LineCount(), 0);
    EXPECT_EQ(memo.CaretLine(), 0);

    memo.AppendLine(L"  G  <=>  D:\\Photo");
    memo.AppendLine(L"  K  <=>  D:\\My Music");
    memo.AppendLine(L"  M  <=>  C:\\Mail");
    EXPECT_EQ(memo.Lines(),
              (std::vector<std::wstring>{L"  G  <=>  D:\\Photo", L"  K  <=>  D:\\My Music",
                                         L"  M  <=>  C:\\Mail"}));
    EXPECT_EQ(memo.CaretLine(), 3) << "after the added line, on no line";
    EXPECT_EQ(memo.Line(3), L"");

    memo.SelectLine(1);
    EXPECT_EQ(memo.SelectionStart(), memo.LineStart(1));
    EXPECT_EQ(memo.SelectionEnd(), memo.LineStart(1) + static_cast<int>(memo.Line(1).size()))
        << "the whole line without its line break";
    EXPECT_EQ(memo.SelectionEnd() + 2, memo.LineStart(2));

    memo.Select(memo.LineStart(0) + 3, memo.LineStart(2) + 1);
    EXPECT_EQ(memo.CaretLine(), 2) << "the line holding the selection's end";

    memo.DeleteLine(1);
    EXPECT_EQ(memo.Lines(),
              (std::vector<std::wstring>{L"  G  <=>  D:\\Photo", L"  M  <=>  C:\\Mail"}));
    EXPECT_EQ(memo.SelectionStart(), memo.LineStart(1));
    EXPECT_EQ(memo.SelectionEnd(), memo.LineStart(1));
    EXPECT_EQ(memo.CaretLine(), 1) << "at the start of the line that followed";

    memo.DeleteLine(1);
    EXPECT_EQ(memo.LineCount(), 1);
    EXPECT_EQ(memo.CaretLine(), 1);
    memo.DeleteLine(0);
    EXPECT_EQ(memo.Text(), L"");
    EXPECT_EQ(memo.LineCount(), 0);

    // A click puts the caret where it lands and then raises the click event.
    memo.AppendLine(L"  G  <=>  D:\\Photo");
    memo.AppendLine(L"  K  <=>  D:\\My Music");
    window_dc dc(memo.Handle());
    selected_object font(dc.get(), memo.Font());
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc.get(), &metrics);
    ClickAt(memo.Handle(), {Host->Scale(30), metrics.tmHeight + metrics.tmHeight / 2 + 1});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(memo.LineOfPosition(memo.SelectionStart()), 1);
}

TEST_F(ControlsTest, ASortedListKeepsAlphabeticalOrderAndFindsExactText) {
    TListBox list(*Host,
                  {.control = {.bounds = {10, 10, 41, 105}}, .sorted = true, .itemHeight = 14});
    for (const wchar_t* letter : {L"Q", L"C", L"M", L"D"}) {
        list.AddItem(letter);
    }
    std::vector<std::wstring> items;
    for (int index = 0; index < list.Count(); ++index) {
        items.push_back(list.Item(index));
    }
    EXPECT_EQ(items, (std::vector<std::wstring>{L"C", L"D", L"M", L"Q"}));
    EXPECT_EQ(list.IndexOf(L"M"), 2);
    EXPECT_EQ(list.IndexOf(L"m"), -1);
    EXPECT_EQ(SendMessageW(list.Handle(), LB_GETITEMHEIGHT, 0, 0), Host->Scale(14));
}

TEST_F(ControlsTest, ButtonsShowTheirPictureLeftOfTheCaptionAtTheirSpacing) {
    TBitBtn ok(*Host,
               {.control = {.bounds = {10, 10, 75, 25}, .caption = L"OK"}, .kind = BitBtnKind::OK});
    TBitBtn abort(*Host,
                  {.control = {.bounds = {10, 50, 201, 25}, .caption = L"Удалить выделенный диск"},
                   .kind = BitBtnKind::Abort,
                   .spacing = 12});
    TBitBtn folder(*Host, {.control = {.bounds = {10, 90, 75, 25}, .caption = L"Обзор"},
                           .glyphResource = IDB_FOLDER16});
    UpdateWindow(Host->Handle());

    const Picture okPicture = Picture::Printed(ok.Handle());
    const RECT check = okPicture.BoundsOf(Greenish);
    ASSERT_GT(check.right, 0) << "a green check mark";
    EXPECT_LT(check.right, okPicture.Width() / 2);
    EXPECT_LE(check.right - check.left, Host->Scale(16));

    const Picture abortPicture = Picture::Printed(abort.Handle());
    const RECT cross = abortPicture.BoundsOf(Reddish);
    ASSERT_GT(cross.right, 0) << "a red cross";
    const RECT caption = abortPicture.BoundsOf(Dark);
    ASSERT_GT(caption.right, 0);
    EXPECT_GE(caption.left - cross.right, Host->Scale(12) - 1)
        << "the spacing between picture and caption";
    EXPECT_LE(caption.left - cross.right, Host->Scale(12) + 3);
    // Picture and caption are centred together.
    EXPECT_NEAR(cross.left, abortPicture.Width() - caption.right, 3);

    const Picture folderPicture = Picture::Printed(folder.Handle());
    int pictureColours = 0;
    for (int x = 0; x < folderPicture.Width() / 3; ++x) {
        const COLORREF pixel = folderPicture.At(x, folderPicture.Height() / 2);
        pictureColours += GetRValue(pixel) > GetBValue(pixel) + 40 ? 1 : 0;
    }
    EXPECT_GT(pictureColours, 0) << "the folder picture (yellowish) left of the caption";
}

TEST_F(ControlsTest, TheRotatedLabelReadsUpwardsCentredAndClippedAndTakesNoInput) {
    TQorRotoLabel label(
        *Host, {.bounds = {10, 16, 17, 113},
                .caption = L"Выбор имени:",
                .font = FontStyle{.name = L"Arial", .height = -13, .bold = true, .color = clBlue}});
    const Picture picture = Picture::Printed(label);
    const RECT text = picture.BoundsOf(Bluish);
    ASSERT_GT(text.right, 0);
    EXPECT_GT(text.bottom - text.top, 3 * (text.right - text.left)) << "turned upright";
    EXPECT_NEAR(text.top, picture.Height() - text.bottom, 3) << "centred from top to bottom";
    EXPECT_NEAR(text.left, picture.Width() - text.right, 3) << "centred from side to side";
    EXPECT_EQ(picture.At(0, 0), GetSysColor(COLOR_BTNFACE)) << "on the panel's colour";
    // Reading from bottom to top, the capital В stands at the bottom: its
    // stem (a solid column of the first letter) is the lowest blue run.
    int solidRowsNearBottom = 0;
    for (int y = text.bottom - 1; y >= text.bottom - Host->Scale(3); --y) {
        int run = 0;
        for (int x = text.left; x < text.right; ++x) {
            run += Bluish(picture.At(x, y)) ? 1 : 0;
        }
        solidRowsNearBottom += run >= (text.right - text.left) * 2 / 3 ? 1 : 0;
    }
    EXPECT_GE(solidRowsNearBottom, 1) << "the first letter's stem lies across the bottom";

    // The pointer passes through to what lies beneath (the form).
    EXPECT_EQ(Host->Graphics().At(CentreOf(label)), nullptr);
}

}  // namespace
}  // namespace korvane::ui::testing
