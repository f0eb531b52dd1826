// The windows stay on the monitor the user works on, at any scale and size of
// screen: widening moves the main window left just enough to keep it inside
// the work area (never past its left edge, and not at all when it fits), and
// the folder and about windows open wholly inside the main window's work
// area. Run at the display's DPI with the other layout tests, and over a
// table of screens and scales by work_area_table.sh.
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "ui/Unit3.h"
#include "disk_test_support.h"

namespace korvane::ui::testing {
namespace {

RECT WorkAreaOf(HWND window) {
    MONITORINFO info{sizeof info};
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info);
    return info.rcWork;
}

RECT PlaceOf(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

// Wholly inside the work area along each side where it fits; where it is
// wider (or higher) than the work area, starting at its left (or top) edge.
void ExpectInside(HWND window, const RECT& work) {
    const RECT place = PlaceOf(window);
    const int width = place.right - place.left;
    const int height = place.bottom - place.top;
    if (width <= work.right - work.left) {
        EXPECT_GE(place.left, work.left);
        EXPECT_LE(place.right, work.right);
    } else {
        EXPECT_EQ(place.left, work.left) << "wider than the work area";
    }
    if (height <= work.bottom - work.top) {
        EXPECT_GE(place.top, work.top);
        EXPECT_LE(place.bottom, work.bottom);
    } else {
        EXPECT_EQ(place.top, work.top) << "higher than the work area";
    }
}

void MoveTo(HWND window, int left, int top) {
    SetWindowPos(window, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

class WorkAreaTest : public ApplicationTest {
  protected:
    void SetUp() override {
        ApplicationTest::SetUp();
        if (IsSkipped()) {
            // The table runs the cases in a prefix of its own: there they must
            // run, not pass as skipped.
            if (std::getenv("KORVANE_SCREEN")) {
                FAIL() << "the table's prefix is not told it is throwaway "
                          "(KORVANE_THROWAWAY_PREFIX=1)";
            }
            return;
        }
        window_dc screen(nullptr);
        // Each case says where it ran: the table runs it on several screens.
        const int dpi = GetDeviceCaps(screen.get(), LOGPIXELSY);
        trace_ = "screen " + std::to_string(GetSystemMetrics(SM_CXSCREEN)) + "x" +
                 std::to_string(GetSystemMetrics(SM_CYSCREEN)) + " at " + std::to_string(dpi) +
                 " DPI";
        // The table says what it set up: the case runs on that or not at all.
        if (const char* wanted = std::getenv("KORVANE_LOGPIXELS")) {
            ASSERT_EQ(dpi, std::atoi(wanted));
        }
        if (const char* wanted = std::getenv("KORVANE_SCREEN")) {
            ASSERT_EQ(std::to_string(GetSystemMetrics(SM_CXSCREEN)) + "x" +
                          std::to_string(GetSystemMetrics(SM_CYSCREEN)),
                      wanted);
        }
    }
    std::string trace_;
};

TEST_F(WorkAreaTest, WideningMovesTheMainWindowLeftJustEnoughAndNeverPastTheLeftEdge) {
    SCOPED_TRACE(trace_);
    CreateForms();
    ShowMainForm();
    HWND main = Form1->Handle();
    const RECT work = WorkAreaOf(main);
    const int narrow = Form1->Width();
    // A window grows no wider than the system lets it (the screen and its
    // frame): at 200 % on a 1024-pixel screen the wide view is cut there.
    const int wide = std::min(Form1->Scale(TForm1::kWideWidth), GetSystemMetrics(SM_CXMAXTRACK));
    const bool fits = wide <= work.right - work.left;
    ASSERT_EQ(narrow, Form1->Scale(TForm1::kNarrowWidth));
    ExpectInside(main, work);

    struct Case {
        const char* name;
        int left;          // where the narrow window stands
        int expectedLeft;  // where the wide one stands
    };
    const int top = PlaceOf(main).top;
    const int centred = PlaceOf(main).left;
    const Case cases[] = {
        {"centred", centred,
         fits ? std::min(centred, static_cast<int>(work.right) - wide)
              : static_cast<int>(work.left)},
        {"at the right edge", work.right - narrow,
         fits ? static_cast<int>(work.right) - wide : static_cast<int>(work.left)},
        {"at the left edge", work.left, work.left},
        {"half beyond the right edge", work.right - narrow / 2,
         fits ? static_cast<int>(work.right) - wide : static_cast<int>(work.left)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Form1->ShowNarrowView();
        MoveTo(main, c.left, top);
        Form1->ReactiveLabel1Click();  // ">>"
        ASSERT_EQ(Form1->Width(), wide);
        EXPECT_EQ(PlaceOf(main).left, c.expectedLeft);
        EXPECT_EQ(PlaceOf(main).top, top) << "only moved sideways";
        ExpectInside(main, work);
        // Narrowing again moves nothing.
        const int left = PlaceOf(main).left;
        Form1->ReactiveLabel1Click();  // "<<"
        EXPECT_EQ(Form1->Width(), narrow);
        EXPECT_EQ(PlaceOf(main).left, left);
    }

    // A name ticked widens it too, the same way.
    Form1->ShowNarrowView();
    MoveTo(main, work.right - narrow, top);
    TickName(Form1->CheckListBox1.Item(0));
    ASSERT_TRUE(PumpUntil([] { return Form2 != nullptr && Form2->Visible(); }));
    ExpectInside(main, work);
    ExpectInside(Form2->Handle(), work);
    Form2->BitBtn3.Click();
}

TEST_F(WorkAreaTest, AStartWithRecordedDrivesCentresTheWideWindowInsideTheWorkArea) {
    SCOPED_TRACE(trace_);
    const std::wstring name = RealFreeNames().back();
    runKey_->PutString(name, L"subst " + name + L": C:\\Data");
    CreateForms();
    ShowMainForm();
    ASSERT_TRUE(Form1->WideView());
    ExpectInside(Form1->Handle(), WorkAreaOf(Form1->Handle()));
}

TEST_F(WorkAreaTest, TheFolderAndAboutWindowsOpenWhollyInsideTheMainWindowsWorkArea) {
    SCOPED_TRACE(trace_);
    CreateForms();
    ShowMainForm();
    const RECT work = WorkAreaOf(Form1->Handle());
    Form1->ReactiveLabel3Click();  // " !"
    ASSERT_TRUE(PumpUntil([] { return Form3->Visible(); }));
    ExpectInside(Form3->Handle(), work);
    // Left partly beyond the edges, each comes back inside at its next showing.
    const struct {
        const char* name;
        int left;
        int top;
    } places[] = {
        {"beyond the right and bottom edges", work.right - 20, work.bottom - 20},
        {"beyond the left and top edges", work.left - 200, work.top - 50},
    };
    for (const auto& place : places) {
        SCOPED_TRACE(place.name);
        MoveTo(Form3->Handle(), place.left, place.top);
        Form3->Close();
        Form1->ReactiveLabel3Click();
        ASSERT_TRUE(PumpUntil([] { return Form3->Visible(); }));
        ExpectInside(Form3->Handle(), work);

        TickName(Form1->CheckListBox1.Item(0));
        ASSERT_TRUE(PumpUntil([] { return Form2->Visible(); }));
        ExpectInside(Form2->Handle(), work);
        MoveTo(Form2->Handle(), place.left, place.top);
        Form2->BitBtn3.Click();
        TickName(Form1->CheckListBox1.Item(0));
        ASSERT_TRUE(PumpUntil([] { return Form2->Visible(); }));
        ExpectInside(Form2->Handle(), work);
        Form2->BitBtn3.Click();
    }
    // Where it was left inside, it stays.
    MoveTo(Form3->Handle(), work.left + 10, work.top + 10);
    Form3->Close();
    Form1->ReactiveLabel3Click();
    ASSERT_TRUE(PumpUntil([] { return Form3->Visible(); }));
    EXPECT_EQ(PlaceOf(Form3->Handle()).left, work.left + 10);
    EXPECT_EQ(PlaceOf(Form3->Handle()).top, work.top + 10);
    Form3->Close();
}

}  // namespace
}  // namespace korvane::ui::testing
