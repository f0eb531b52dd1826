// The windows laid out for the DPI: the design sizes are for 96 DPI and grow
// with it, at start (the display's DPI) and whenever a window moves to a
// monitor of another DPI; nothing of the wide view is cut off at any of them.
#include <windows.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"
#include "ui/framework/dpi.h"
#include "ui/resource_ids.h"
#include "settle.h"
#include "ui_test_support.h"

namespace korvane::ui::testing {
namespace {

int DisplayDpi() {
    window_dc screen(nullptr);
    return GetDeviceCaps(screen.get(), LOGPIXELSY);
}

int AtDpi(int designPixels, int dpi) {
    return MulDiv(designPixels, dpi, 96);
}

// One control as the design gives it: place and size in its parent at 96 DPI
// (a size of 0: as large as its text in its font) and the character height
// of its font. A label whose text may come out a little wider than in
// proportion at some DPI may be that much wider there; at 96 DPI it has its
// design size.
struct Designed {
    const char* name;
    const TControl* control;
    Bounds bounds;
    int fontHeight;
    bool mayGrowToText = false;
};

std::vector<Designed> MainWindowDesign() {
    return {
        {"Panel1", &Form1->Panel1, {5, 8, 84, 153}, -11},
        {"QorRotoLabel1", &Form1->QorRotoLabel1, {10, 16, 9, 113}, -13},
        {"ListBox1", &Form1->ListBox1, {30, 24, 41, 105}, -11},
        {"Panel2", &Form1->Panel2, {100, 8, 93, 153}, -11},
        {"QorRotoLabel2", &Form1->QorRotoLabel2, {8, 16, 17, 113}, -13},
        {"CheckListBox1", &Form1->CheckListBox1, {30, 16, 49, 113}, -11},
        {"Panel3", &Form1->Panel3, {205, 8, 44, 153}, -11},
        {"ReactiveLabel1", &Form1->ReactiveLabel1, {8, 16, 28, 17}, -16},
        {"ReactiveLabel2", &Form1->ReactiveLabel2, {6, 64, 33, 19}, -16},
        {"ReactiveLabel3", &Form1->ReactiveLabel3, {6, 112, 33, 19}, -16},
        {"Memo1", &Form1->Memo1, {272, 8, 329, 113}, -11},
        {"BitBtn1", &Form1->BitBtn1, {368, 136, 201, 25}, -11},
        {"Edit1", &Form1->Edit1, {304, 136, 41, 22}, -11},
    };
}

std::vector<Designed> FolderWindowDesign() {
    return {
        {"Label1", &Form2->Label1, {16, 16, 289, 14}, -11, true},
        {"Edit1", &Form2->Edit1, {16, 40, 297, 22}, -11},
        {"BitBtn1", &Form2->BitBtn1, {32, 72, 75, 25}, -11},
        {"BitBtn2", &Form2->BitBtn2, {128, 72, 75, 25}, -11},
        {"BitBtn3", &Form2->BitBtn3, {224, 72, 75, 25}, -11},
    };
}

std::vector<Designed> AboutWindowDesign() {
    return {
        {"glWizardHeader1", &Form3->glWizardHeader1, {0, 0, 327, 41}, -11},
        {"Label5", &Form3->Label5, {96, 48, 0, 0}, -11},
        {"Image1", &Form3->Image1, {14, 55, 71, 98}, -11},
        {"Label1", &Form3->Label1, {120, 72, 0, 0}, -11},
        {"Label3", &Form3->Label3, {112, 91, 0, 0}, -13},
        {"Label4", &Form3->Label4, {136, 113, 0, 0}, -13},
        {"BitBtn1", &Form3->BitBtn1, {152, 136, 75, 25}, -11},
    };
}

int FontHeight(HFONT font) {
    LOGFONTW description{};
    GetObjectW(font, sizeof description, &description);
    return description.lfHeight;
}

// The font a control is drawn in: its window's, or for a control without one
// (or a window that was given none) the font its form paints it in.
HFONT DrawnFont(const TControl& control) {
    if (!control.IsGraphic()) {
        if (const auto font =
                reinterpret_cast<HFONT>(SendMessageW(control.Handle(), WM_GETFONT, 0, 0))) {
            return font;
        }
    }
    return control.Font();
}

// The size of a control's caption in its font.
SIZE TextSize(const TControl& control) {
    window_dc dc(control.ParentWindow());
    selected_object selected(dc.get(), control.Font());
    const std::wstring text = control.Caption();
    SIZE size{};
    GetTextExtentPoint32W(dc.get(), text.c_str(), static_cast<int>(text.size()), &size);
    return size;
}

// Every control where the design puts it at this DPI, in its font for it.
void ExpectLaidOut(const std::vector<Designed>& design, int dpi) {
    for (const Designed& d : design) {
        SCOPED_TRACE(std::string(d.name) + " at " + std::to_string(dpi) + " DPI");
        const RECT rect = RectInParent(*d.control);
        EXPECT_EQ(rect.left, AtDpi(d.bounds.left, dpi));
        EXPECT_EQ(rect.top, AtDpi(d.bounds.top, dpi));
        if (d.bounds.width == 0) {
            const SIZE text = TextSize(*d.control);
            EXPECT_EQ(rect.right - rect.left, text.cx) << "as wide as its text";
            EXPECT_EQ(rect.bottom - rect.top, text.cy) << "as high as its text";
        } else if (d.mayGrowToText && dpi != 96) {
            EXPECT_GE(rect.right - rect.left, AtDpi(d.bounds.width, dpi));
            EXPECT_EQ(rect.bottom - rect.top, AtDpi(d.bounds.height, dpi));
        } else {
            EXPECT_EQ(rect.right - rect.left, AtDpi(d.bounds.width, dpi));
            EXPECT_EQ(rect.bottom - rect.top, AtDpi(d.bounds.height, dpi));
        }
        EXPECT_EQ(FontHeight(DrawnFont(*d.control)), AtDpi(d.fontHeight, dpi));
    }
}

// Every control lies inside what holds it (the form's client area or its
// panel), and every caption fits its control in the control's own font.
void ExpectNothingCutOff(const TForm& form) {
    for (const TControl* control : form.Controls()) {
        RECT room{};
        if (const TControl* panel = control->GraphicParent()) {
            const RECT bounds = panel->BoundsRect();
            room = {0, 0, bounds.right - bounds.left, bounds.bottom - bounds.top};
        } else {
            GetClientRect(control->ParentWindow(), &room);
        }
        const RECT own = RectInParent(*control);
        const std::wstring text = control->Caption();
        const std::string name(text.begin(), text.end());
        if (own.left < 0 || own.top < 0 || own.right > room.right || own.bottom > room.bottom) {
            ADD_FAILURE() << "'" << name << "' lies outside its parent";
        }
        const bool horizontalText = dynamic_cast<const TQorRotoLabel*>(control) == nullptr;
        const bool textBox =
            dynamic_cast<const TEdit*>(control) || dynamic_cast<const TMemo*>(control);
        if (!text.empty() && horizontalText && !textBox) {
            window_dc dc(form.Handle());
            selected_object selected(dc.get(), control->Font());
            SIZE extent{};
            GetTextExtentPoint32W(dc.get(), text.c_str(), static_cast<int>(text.size()), &extent);
            // The glyphs above the baseline must show; the descent of ">>" is empty.
            TEXTMETRICW metrics{};
            GetTextMetricsW(dc.get(), &metrics);
            const int glyphHeight = metrics.tmAscent - metrics.tmInternalLeading;
            if (extent.cx > own.right - own.left || glyphHeight > own.bottom - own.top) {
                ADD_FAILURE() << "'" << name << "' does not fit its text";
            }
        }
    }
}

// Moves a window to a monitor of another DPI as Windows 10 does: it asks the
// window for its size at the new DPI (taking the size scaled in proportion
// when the window does not answer) and suggests that rectangle, at the same
// top-left corner, with WM_DPICHANGED.
void MoveToDpi(HWND window, int dpi) {
    RECT now{};
    GetWindowRect(window, &now);
    const int oldDpi = TForm::FromHandle(window)->Dpi();
    SIZE size{MulDiv(now.right - now.left, dpi, oldDpi), MulDiv(now.bottom - now.top, dpi, oldDpi)};
    SIZE asked = size;
    if (SendMessageW(window, WM_GETDPISCALEDSIZE, static_cast<WPARAM>(dpi),
                     reinterpret_cast<LPARAM>(&asked))) {
        size = asked;
    }
    RECT suggested{now.left, now.top, now.left + size.cx, now.top + size.cy};
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
}

// Where everything of a window is, and in which font: compared before and
// after a round trip.
struct Snapshot {
    RECT window{};
    RECT client{};
    std::map<const TControl*, RECT> controls;
    std::map<const TControl*, int> fonts;

    static Snapshot Of(const TForm& form, const std::vector<Designed>& design) {
        Snapshot shot;
        GetWindowRect(form.Handle(), &shot.window);
        GetClientRect(form.Handle(), &shot.client);
        for (const Designed& d : design) {
            shot.controls[d.control] = RectInParent(*d.control);
            shot.fonts[d.control] = FontHeight(d.control->Font());
        }
        return shot;
    }
    bool operator==(const Snapshot& other) const {
        return EqualRect(&window, &other.window) && EqualRect(&client, &other.client) &&
               fonts == other.fonts &&
               std::equal(controls.begin(), controls.end(), other.controls.begin(),
                          other.controls.end(), [](const auto& a, const auto& b) {
                              return a.first == b.first && EqualRect(&a.second, &b.second);
                          });
    }
};

// The DPIs a window is moved through: from the display's to 96, 144, 120 and
// 96 again (a step to the DPI it has already is left out), then back.
std::vector<int> DpiTour() {
    std::vector<int> tour;
    for (int dpi : {96, 144, 120, 96, DisplayDpi()}) {
        if (tour.empty() ? dpi != DisplayDpi() : dpi != tour.back()) {
            tour.push_back(dpi);
        }
    }
    return tour;
}

class LayoutTest : public ApplicationTest {};

TEST_F(LayoutTest, ViewsAndClientAreaScaleWithTheDisplay) {
    CreateForms();
    ShowMainForm();
    const int dpi = DisplayDpi();
    EXPECT_EQ(Form1->Dpi(), dpi);
    EXPECT_EQ(Form1->Width(), AtDpi(270, dpi));
    EXPECT_EQ(Form1->ClientHeight(), AtDpi(173, dpi));
    Form1->ReactiveLabel1Click();
    EXPECT_EQ(Form1->Width(), AtDpi(619, dpi));
    EXPECT_EQ(Form1->ClientHeight(), AtDpi(173, dpi));
    ExpectLaidOut(MainWindowDesign(), dpi);
}

// The folder and about windows as they first open, at the display's DPI.
TEST_F(LayoutTest, FolderAndAboutWindowsOpenLaidOutForTheDisplay) {
    CreateForms();
    ShowMainForm();
    Form2->Show();
    Form3->Show();
    ASSERT_TRUE(ShownAndSettled(Form2->Handle()));
    ASSERT_TRUE(ShownAndSettled(Form3->Handle()));
    const int dpi = DisplayDpi();
    // The folder window is designed by its outer size, the about window by its client area.
    EXPECT_EQ(Form2->Width(), AtDpi(341, dpi));
    EXPECT_EQ(Form2->Height(), AtDpi(144, dpi));
    EXPECT_EQ(Form3->ClientWidth(), AtDpi(327, dpi));
    EXPECT_EQ(Form3->ClientHeight(), AtDpi(169, dpi));
    ExpectLaidOut(FolderWindowDesign(), dpi);
    ExpectLaidOut(AboutWindowDesign(), dpi);
}

TEST_F(LayoutTest, NothingOfTheWideViewIsCutOff) {
    CreateForms();
    ShowMainForm();
    Form1->ReactiveLabel1Click();
    ASSERT_GT(Form1->Width(), AtDpi(500, DisplayDpi()));
    ExpectNothingCutOff(*Form1);
}

// The main window moved between monitors in its wide view, and toggled to its
// narrow view and back on the way: at every DPI each control is where the
// design says, the views keep their widths, and nothing is cut off.
TEST_F(LayoutTest, MainWindowFollowsTheDpiOfItsMonitor) {
    CreateForms();
    ShowMainForm();
    Form1->ReactiveLabel1Click();
    for (int dpi : DpiTour()) {
        SCOPED_TRACE("main window at " + std::to_string(dpi) + " DPI");
        MoveToDpi(Form1->Handle(), dpi);
        EXPECT_EQ(Form1->Dpi(), dpi);
        EXPECT_EQ(Form1->Width(), AtDpi(619, dpi));
        EXPECT_EQ(Form1->ClientHeight(), AtDpi(173, dpi));
        ExpectLaidOut(MainWindowDesign(), dpi);
        EXPECT_EQ(SendMessageW(Form1->ListBox1.Handle(), LB_GETITEMHEIGHT, 0, 0), AtDpi(14, dpi));
        EXPECT_EQ(SendMessageW(Form1->CheckListBox1.Handle(), LB_GETITEMHEIGHT, 0, 0),
                  AtDpi(14, dpi));
        ExpectNothingCutOff(*Form1);

        Form1->ReactiveLabel1Click();
        EXPECT_EQ(Form1->Width(), AtDpi(270, dpi));
        EXPECT_EQ(Form1->ReactiveLabel1.Caption(), L">>");
        Form1->ReactiveLabel1Click();
        EXPECT_EQ(Form1->Width(), AtDpi(619, dpi));
    }
}

// A view chosen at one DPI is kept at the next: the narrow view stays narrow.
TEST_F(LayoutTest, NarrowViewStaysNarrowOnAnotherMonitor) {
    CreateForms();
    ShowMainForm();
    ASSERT_EQ(Form1->Width(), AtDpi(270, DisplayDpi()));
    for (int dpi : DpiTour()) {
        MoveToDpi(Form1->Handle(), dpi);
        EXPECT_EQ(Form1->Width(), AtDpi(270, dpi)) << dpi << " DPI";
        EXPECT_EQ(Form1->ReactiveLabel1.Caption(), L">>");
    }
}

// Each window back at the DPI it started at is exactly as it was: window,
// client area, every control and every font, to the pixel.
TEST_F(LayoutTest, RoundTripEndsWhereItStarted) {
    CreateForms();
    ShowMainForm();
    Form1->ReactiveLabel1Click();
    Form2->Show();
    Form3->Show();
    ASSERT_TRUE(ShownAndSettled(Form2->Handle()));
    ASSERT_TRUE(ShownAndSettled(Form3->Handle()));
    const std::vector<std::pair<TForm*, std::vector<Designed>>> windows = {
        {Form1, MainWindowDesign()}, {Form2, FolderWindowDesign()}, {Form3, AboutWindowDesign()}};
    for (const auto& [form, design] : windows) {
        const Snapshot before = Snapshot::Of(*form, design);
        for (int dpi : DpiTour()) {
            MoveToDpi(form->Handle(), dpi);
        }
        EXPECT_EQ(form->Dpi(), DisplayDpi());
        EXPECT_TRUE(Snapshot::Of(*form, design) == before) << "window of " << design.front().name;
    }
}

TEST_F(LayoutTest, FolderAndAboutWindowsFollowTheDpiOfTheirMonitor) {
    CreateForms();
    ShowMainForm();
    Form2->Show();
    Form3->Show();
    ASSERT_TRUE(ShownAndSettled(Form2->Handle()));
    ASSERT_TRUE(ShownAndSettled(Form3->Handle()));
    for (int dpi : DpiTour()) {
        SCOPED_TRACE(std::to_string(dpi) + " DPI");
        MoveToDpi(Form2->Handle(), dpi);
        MoveToDpi(Form3->Handle(), dpi);
        // The folder window is designed by its outer size, the about window by its client area.
        EXPECT_EQ(Form2->Width(), AtDpi(341, dpi));
        EXPECT_EQ(Form2->Height(), AtDpi(144, dpi));
        EXPECT_EQ(Form3->ClientWidth(), AtDpi(327, dpi));
        EXPECT_EQ(Form3->ClientHeight(), AtDpi(169, dpi));
        ExpectLaidOut(FolderWindowDesign(), dpi);
        ExpectLaidOut(AboutWindowDesign(), dpi);
        // The picture keeps its proportions; the header band spans the window.
        EXPECT_EQ(Form3->Image1.Empty(), false);
        const RECT header = RectInParent(Form3->glWizardHeader1);
        EXPECT_EQ(header.right, Form3->ClientWidth());
        ExpectNothingCutOff(*Form2);
        ExpectNothingCutOff(*Form3);
    }
}

// What the system draws for the window follows it too: the icon in its frame
// and the tool tips' text.
TEST_F(LayoutTest, IconAndTipsFollowTheDpi) {
    CreateForms();
    ShowMainForm();
    auto iconWidth = [](WPARAM which) {
        HICON icon = reinterpret_cast<HICON>(SendMessageW(Form1->Handle(), WM_GETICON, which, 0));
        ICONINFO info{};
        if (!icon || !GetIconInfo(icon, &info)) {
            return 0;
        }
        BITMAP bitmap{};
        GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        return static_cast<int>(bitmap.bmWidth);
    };
    auto tipFontHeight = [] {
        HWND tips = Form1->HintWindow();
        HFONT font = reinterpret_cast<HFONT>(SendMessageW(tips, WM_GETFONT, 0, 0));
        return font ? std::abs(FontHeight(font)) : 0;
    };
    ASSERT_NE(Form1->HintWindow(), nullptr);
    MoveToDpi(Form1->Handle(), 96);
    const int tipAt96 = tipFontHeight();
    ASSERT_GT(tipAt96, 0);
    for (int dpi : {144, 120, 192, 96}) {
        SCOPED_TRACE(std::to_string(dpi) + " DPI");
        MoveToDpi(Form1->Handle(), dpi);
        EXPECT_EQ(iconWidth(ICON_SMALL), SystemMetricForDpi(SM_CXSMICON, dpi));
        EXPECT_EQ(iconWidth(ICON_BIG), SystemMetricForDpi(SM_CXICON, dpi));
        EXPECT_NEAR(tipFontHeight(), MulDiv(tipAt96, dpi, 96), 1);
    }
}

// The rotated captions are drawn in a turned font made for the DPI: the
// blue text runs as long, upwards, as the caption is wide in the label's font.
TEST_F(LayoutTest, RotatedCaptionsGrowWithTheDpi) {
    CreateForms();
    ShowMainForm();
    for (int dpi : {144, 96, 192}) {
        SCOPED_TRACE(std::to_string(dpi) + " DPI");
        MoveToDpi(Form1->Handle(), dpi);
        const TQorRotoLabel& label = Form1->QorRotoLabel2;
        const Picture shown = Picture::Printed(label);
        const RECT text = shown.BoundsOf([](COLORREF pixel) {
            return GetBValue(pixel) > 160 && GetRValue(pixel) < 100 && GetGValue(pixel) < 100;
        });
        window_dc dc(Form1->Handle());
        selected_object font(dc.get(), label.Font());
        const std::wstring caption = L"Выбор имени:";  // the trailing space draws nothing
        SIZE upright{};
        GetTextExtentPoint32W(dc.get(), caption.c_str(), static_cast<int>(caption.size()),
                              &upright);
        EXPECT_NEAR(text.bottom - text.top, upright.cx, AtDpi(3, dpi));
    }
}

int BitmapWidth(HBITMAP bitmap) {
    BITMAP info{};
    return GetObjectW(bitmap, sizeof info, &info) ? info.bmWidth : 0;
}

// The pictures come drawn for the size they show at; between the drawings a
// larger one is shrunk rather than a smaller one stretched.
TEST(Glyphs, TheDrawingForTheDpiIsPicked) {
    struct Case {
        int resource;
        int dpi;
        int width;
    };
    const Case cases[] = {
        {IDB_DISK_GLYPH, 96, 32},  {IDB_DISK_GLYPH, 120, 40}, {IDB_DISK_GLYPH, 144, 48},
        {IDB_DISK_GLYPH, 168, 56}, {IDB_DISK_GLYPH, 192, 64}, {IDB_DISK_GLYPH, 240, 80},
        {IDB_DISK_GLYPH, 108, 40}, {IDB_DISK_GLYPH, 288, 80}, {IDB_DISK_GLYPH, 72, 32},
        {IDB_FOLDER16, 96, 16},    {IDB_FOLDER16, 120, 20},   {IDB_FOLDER16, 144, 24},
        {IDB_FOLDER16, 192, 32},   {IDB_FOLDER16, 216, 40},   {IDB_FOLDER16, 480, 40},
    };
    for (const Case& c : cases) {
        const Glyph glyph = LoadGlyphForDpi(c.resource, c.dpi);
        const int design = c.resource == IDB_DISK_GLYPH ? 32 : 16;
        EXPECT_EQ(BitmapWidth(glyph.bitmap.get()), c.width) << c.resource << " at " << c.dpi;
        EXPECT_EQ(glyph.designSize.cx, design) << c.resource << " at " << c.dpi;
    }
}

// At 144 DPI the header band shows the disk drawn at 48 pixels, pixel for
// pixel, not the 32-pixel one stretched.
TEST_F(LayoutTest, HeaderBandShowsTheGlyphDrawnForTheDpi) {
    CreateForms();
    ShowMainForm();
    Form3->Show();
    MoveToDpi(Form3->Handle(), 144);
    ASSERT_TRUE(ShownAndSettled(Form3->Handle()));
    const Picture shown = Picture::Shown(Form3->Handle());
    const COLORREF background = GetSysColor(COLOR_WINDOW);

    const Glyph glyph = LoadGlyphForDpi(IDB_DISK_GLYPH, 144);
    ASSERT_EQ(BitmapWidth(glyph.bitmap.get()), 48);
    unique_memory_dc source(CreateCompatibleDC(nullptr));
    selected_object chosen(source.get(), glyph.bitmap.get());
    const COLORREF transparent = GetPixel(source.get(), 0, 47);
    // Centred in the band's height, as far from the right edge as from the top.
    const int margin = (AtDpi(41, 144) - 48) / 2;
    const int left = Form3->ClientWidth() - margin - 48;
    int drawn = 0;
    int mismatches = 0;
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 48; ++x) {
            const COLORREF pixel = GetPixel(source.get(), x, y);
            drawn += pixel != transparent;
            mismatches +=
                shown.At(left + x, margin + y) != (pixel == transparent ? background : pixel);
        }
    }
    EXPECT_GT(drawn, 48 * 48 / 3);
    EXPECT_EQ(mismatches, 0);
}

// The browse button shows the folder drawn at 24 pixels at 144 DPI: found by
// its outline, every pixel of the drawing is on the button as drawn.
TEST_F(LayoutTest, BrowseButtonShowsTheFolderDrawnForTheDpi) {
    CreateForms();
    ShowMainForm();
    Form2->Show();
    MoveToDpi(Form2->Handle(), 144);
    ASSERT_TRUE(ShownAndSettled(Form2->Handle()));
    const Picture shown = Picture::Shown(Form2->BitBtn1.Handle());

    const Glyph glyph = LoadGlyphForDpi(IDB_FOLDER16, 144);
    ASSERT_EQ(BitmapWidth(glyph.bitmap.get()), 24);
    unique_memory_dc source(CreateCompatibleDC(nullptr));
    selected_object chosen(source.get(), glyph.bitmap.get());
    const COLORREF transparent = GetPixel(source.get(), 0, 23);
    const COLORREF outline = RGB(96, 72, 0);
    RECT inDrawing{24, 24, -1, -1};
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 24; ++x) {
            if (GetPixel(source.get(), x, y) == outline) {
                inDrawing = {std::min<LONG>(inDrawing.left, x), std::min<LONG>(inDrawing.top, y),
                             x + 1, y + 1};
            }
        }
    }
    const RECT onButton = shown.BoundsOf([outline](COLORREF pixel) { return pixel == outline; });
    ASSERT_GT(onButton.right, 0) << "the folder's outline shows";
    const int left = onButton.left - inDrawing.left;
    const int top = onButton.top - inDrawing.top;
    int mismatches = 0;
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 24; ++x) {
            const COLORREF pixel = GetPixel(source.get(), x, y);
            mismatches += pixel != transparent && shown.At(left + x, top + y) != pixel;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// A size the user gave the folder window by dragging its frame is kept when
// the window moves to another DPI, in proportion.
TEST_F(LayoutTest, SizeTheUserDraggedIsKeptAtAnotherDpi) {
    CreateForms();
    ShowMainForm();
    Form2->Show();
    MoveToDpi(Form2->Handle(), 96);
    SendMessageW(Form2->Handle(), WM_ENTERSIZEMOVE, 0, 0);
    SetWindowPos(Form2->Handle(), nullptr, 0, 0, 420, 200,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(Form2->Handle(), WM_EXITSIZEMOVE, 0, 0);
    for (int dpi : {144, 120, 96}) {
        MoveToDpi(Form2->Handle(), dpi);
        EXPECT_EQ(Form2->Width(), AtDpi(420, dpi)) << dpi;
        EXPECT_EQ(Form2->Height(), AtDpi(200, dpi)) << dpi;
    }
}

// The program declares itself per-monitor aware (v2, then v1; the old switch
// for older systems), and the thread runs so where the system can tell.
TEST(DpiAwareness, ManifestDeclaresPerMonitorV2) {
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(1), RT_MANIFEST);
    ASSERT_NE(found, nullptr);
    const char* data = static_cast<const char*>(LockResource(LoadResource(nullptr, found)));
    const std::string manifest(data, SizeofResource(nullptr, found));
    EXPECT_NE(manifest.find(">PerMonitorV2, PerMonitor</dpiAwareness>"), std::string::npos);
    EXPECT_NE(manifest.find(">true</dpiAware>"), std::string::npos);
    const int awareness = ThreadDpiAwareness();
    if (awareness >= 0) {
        EXPECT_EQ(awareness, 2);  // DPI_AWARENESS_PER_MONITOR_AWARE
    }
}

}  // namespace
}  // namespace korvane::ui::testing
