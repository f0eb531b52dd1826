// In the system's high-contrast mode the painted controls take the system's
// colours (window text, hot-light for what is clicked, button face and
// window behind), and the windows paint again when the mode or the colours
// change. The mode itself cannot be turned on here (Wine refuses
// SPI_SETHIGHCONTRAST): the framework's stand-in answers for it, and the
// system colours are set to a scheme of their own, so that every colour
// read back tells where it came from.
#include <windows.h>

#include <array>
#include <optional>

#include "ui/Unit3.h"
#include "disk_test_support.h"

namespace korvane::ui::testing {
namespace {

constexpr COLORREF kBlue = RGB(0, 0, 255);

// System colours of a dark high-contrast scheme while it lives; the user's
// come back at the end.
class ContrastScheme {
  public:
    static constexpr std::array<int, 4> kElements{COLOR_BTNFACE, COLOR_WINDOW, COLOR_WINDOWTEXT,
                                                  COLOR_HOTLIGHT};
    static constexpr std::array<COLORREF, 4> kColors{RGB(0, 0, 0), RGB(16, 16, 48),
                                                     RGB(255, 255, 255), RGB(255, 255, 0)};
    ContrastScheme() {
        for (size_t index = 0; index < kElements.size(); ++index) {
            saved_[index] = GetSysColor(kElements[index]);
        }
        SetSysColors(static_cast<int>(kElements.size()), kElements.data(), kColors.data());
    }
    ~ContrastScheme() {
        SetSysColors(static_cast<int>(kElements.size()), kElements.data(), saved_.data());
    }
    ContrastScheme(const ContrastScheme&) = delete;
    ContrastScheme& operator=(const ContrastScheme&) = delete;

  private:
    std::array<COLORREF, 4> saved_{};
};

// A hook of the test's thread, taken off on every path.
struct HookTraits {
    using pointer = HHOOK;
    static pointer invalid() noexcept { return nullptr; }
    static void close(pointer hook) noexcept { UnhookWindowsHookEx(hook); }
};

class HighContrastTest : public ApplicationTest {
  protected:
    void SetUp() override {
        ApplicationTest::SetUp();
        if (IsSkipped()) {
            return;  // system colours are the whole session's: changed in the tests' own only
        }
        scheme_ = std::make_unique<ContrastScheme>();
        ASSERT_EQ(GetSysColor(COLOR_HOTLIGHT), RGB(255, 255, 0)) << "the scheme was not taken";
        CreateForms();
        ShowMainForm();
        Form1->ShowWideView();
        Form3->Show();
        PumpUntil([] { return Form3->Visible(); });
    }
    void TearDown() override {
        if (Form3 != nullptr) {
            Form3->Hide();
        }
        ApplicationTest::TearDown();
        scheme_.reset();
    }

    std::unique_ptr<ContrastScheme> scheme_;
};

// Whether most of a picture is of one colour: the background behind the text.
bool MostlyOf(const Picture& picture, COLORREF color) {
    const RECT all{0, 0, picture.Width(), picture.Height()};
    return picture.CountOtherThan(color, all) < picture.Width() * picture.Height() / 2;
}

TEST_F(HighContrastTest, PaintedControlsTakeTheSystemColoursOnlyInHighContrast) {
    struct Case {
        const char* name;
        std::function<const TControl&()> control;
        int background;    // system colour behind the text, in both modes
        int contrastText;  // system colour of the text in high contrast
        COLORREF designedText;
        bool windowed = false;  // its client area read from the screen, without its frame
    };
    const COLORREF windowText = GetSysColor(COLOR_WINDOWTEXT);
    const Case cases[] = {
        {"rotated label", []() -> const TControl& { return Form1->QorRotoLabel2; }, COLOR_BTNFACE,
         COLOR_WINDOWTEXT, kBlue},
        {"detail toggle", []() -> const TControl& { return Form1->ReactiveLabel1; }, COLOR_BTNFACE,
         COLOR_HOTLIGHT, kBlue},
        {"close label", []() -> const TControl& { return Form1->ReactiveLabel2; }, COLOR_BTNFACE,
         COLOR_HOTLIGHT, kBlue},
        {"about label", []() -> const TControl& { return Form1->ReactiveLabel3; }, COLOR_BTNFACE,
         COLOR_HOTLIGHT, kBlue},
        {"installed letters", []() -> const TControl& { return Form1->ListBox1; }, COLOR_WINDOW,
         COLOR_WINDOWTEXT, RGB(0, 0, 0), true},
        {"web link", []() -> const TControl& { return Form3->Label3; }, COLOR_BTNFACE,
         COLOR_HOTLIGHT, kBlue},
        {"mail link", []() -> const TControl& { return Form3->Label4; }, COLOR_BTNFACE,
         COLOR_HOTLIGHT, kBlue},
        {"supported systems", []() -> const TControl& { return Form3->Label5; }, COLOR_BTNFACE,
         COLOR_WINDOWTEXT, windowText},
        {"header band", []() -> const TControl& { return Form3->glWizardHeader1; }, COLOR_WINDOW,
         COLOR_WINDOWTEXT, windowText},
    };
    for (const bool on : {false, true}) {
        HighContrastStandIn contrast(on);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (on ? ", high contrast" : ", as designed"));
            const Picture picture =
                c.windowed ? Picture::Shown(c.control().Handle()) : Picture::Printed(c.control());
            const COLORREF contrastText = GetSysColor(c.contrastText);
            EXPECT_TRUE(MostlyOf(picture, GetSysColor(c.background)));
            EXPECT_TRUE(picture.Shows(on ? contrastText : c.designedText));
            if (contrastText != c.designedText) {
                EXPECT_FALSE(picture.Shows(on ? c.designedText : contrastText));
            }
        }
    }
}

TEST_F(HighContrastTest, TheLabelsKeepTheirOneColourUnderThePointer) {
    HighContrastStandIn contrast(true);
    TReactiveLabel& label = Form1->ReactiveLabel3;
    // In front of the about window, which may cover the label: a covered
    // label is not under the pointer.
    Form1->Show();
    POINT centre = CentreOf(label);
    ClientToScreen(PointerWindow(label), &centre);
    SetCursorPos(centre.x, centre.y);
    SendMessageW(PointerWindow(label), WM_MOUSEMOVE, 0,
                 MAKELPARAM(CentreOf(label).x, CentreOf(label).y));
    ASSERT_TRUE(label.Hovering());
    for (int tick = 0; tick < 3; ++tick) {
        label.Perform(WM_TIMER, TReactiveLabel::kPulseTimer, 0);
    }
    ASSERT_NE(label.CurrentColor(), label.NormalColor());
    const Picture hovered = Picture::Printed(label);
    EXPECT_TRUE(hovered.Shows(GetSysColor(COLOR_HOTLIGHT)));
    EXPECT_FALSE(hovered.Shows(label.CurrentColor())) << "the pulse would lower the contrast";
    SendMessageW(PointerWindow(label), WM_LBUTTONDOWN, MK_LBUTTON,
                 MAKELPARAM(CentreOf(label).x, CentreOf(label).y));
    ASSERT_EQ(label.CurrentColor(), label.DownColor());
    EXPECT_TRUE(Picture::Printed(label).Shows(GetSysColor(COLOR_HOTLIGHT)));
    EXPECT_FALSE(Picture::Printed(label).Shows(label.DownColor()));
    ReleaseCapture();
    SendMessageW(PointerWindow(label), WM_MOUSELEAVE, 0, 0);
}

TEST_F(HighContrastTest, AChangeOfModeOrColoursPaintsTheWindowsAgain) {
    // Told of a change with the window wholly painted: the labels show the
    // new colours on the screen without anything else painting them.
    struct Change {
        const char* name;
        UINT message;
        WPARAM wParam;
    };
    const Change changes[] = {
        {"high contrast turned on", WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST},
        {"colour scheme", WM_SETTINGCHANGE, 0},
        {"system colours", WM_SYSCOLORCHANGE, 0},
    };
    // The controls with windows hear of new colours from their form.
    static std::vector<HWND> toldOfColors;
    const unique_handle<HookTraits> hook(SetWindowsHookExW(
        WH_CALLWNDPROC,
        [](int code, WPARAM wParam, LPARAM lParam) -> LRESULT {
            const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
            if (code == HC_ACTION && sent->message == WM_SYSCOLORCHANGE) {
                toldOfColors.push_back(sent->hwnd);
            }
            return CallNextHookEx(nullptr, code, wParam, lParam);
        },
        nullptr, GetCurrentThreadId()));
    ASSERT_TRUE(hook);
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        toldOfColors.clear();
        for (TForm* form : std::initializer_list<TForm*>{Form1, Form3}) {
            UpdateWindow(form->Handle());
            ValidateRect(form->Handle(), nullptr);
        }
        const auto shows = [](const TControl& control, COLORREF color) {
            const Picture screen = Picture::OnScreen(PointerWindow(control));
            const RECT place = PlaceOf(control);
            const int all = (place.right - place.left) * (place.bottom - place.top);
            return screen.CountOtherThan(color, place) < all;
        };
        const COLORREF hotLight = GetSysColor(COLOR_HOTLIGHT);
        const auto labelsShowHotLight = [&] {
            return shows(Form1->ReactiveLabel1, hotLight) && shows(Form3->Label3, hotLight);
        };
        auto contrast = std::make_optional<HighContrastStandIn>(true);  // as the system now says
        ASSERT_FALSE(labelsShowHotLight()) << "painted before the change was told";
        for (TForm* form : std::initializer_list<TForm*>{Form1, Form3}) {
            SendMessageW(form->Handle(), change.message, change.wParam, 0);
        }
        EXPECT_TRUE(PumpUntil(labelsShowHotLight)) << "the labels were not painted again";
        if (change.message == WM_SYSCOLORCHANGE) {
            for (HWND control : {Form1->ListBox1.Handle(), Form1->Memo1.Handle()}) {
                EXPECT_NE(std::find(toldOfColors.begin(), toldOfColors.end(), control),
                          toldOfColors.end())
                    << ClassName(control);
            }
        }
        // Back to the design for the next change, painted so at once.
        contrast.reset();
        for (TForm* form : std::initializer_list<TForm*>{Form1, Form3}) {
            RedrawWindow(form->Handle(), nullptr, nullptr,
                         RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        }
    }
}

}  // namespace
}  // namespace korvane::ui::testing
