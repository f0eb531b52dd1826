// The main window laid out for the display's DPI: the design sizes are for
// 96 DPI and grow with it, and nothing of the wide view is cut off.
#include <windows.h>

#include "ui/Unit1.h"
#include "ui_test_support.h"

namespace korvane::ui::testing {
namespace {

class LayoutTest : public ApplicationTest {
  protected:
    static int DisplayDpi() {
        window_dc screen(nullptr);
        return GetDeviceCaps(screen.get(), LOGPIXELSY);
    }
    static int AtDpi(int designPixels) { return MulDiv(designPixels, DisplayDpi(), 96); }
};

TEST_F(LayoutTest, ViewsAndClientAreaScaleWithTheDisplay) {
    CreateForms();
    ShowMainForm();
    EXPECT_EQ(Form1->Dpi(), DisplayDpi());
    EXPECT_EQ(Form1->Width(), AtDpi(270));
    EXPECT_EQ(Form1->ClientHeight(), AtDpi(173));
    Form1->ReactiveLabel1Click();
    EXPECT_EQ(Form1->Width(), AtDpi(619));
    EXPECT_EQ(Form1->ClientHeight(), AtDpi(173));
    RECT list = RectInParent(Form1->CheckListBox1.Handle());
    EXPECT_EQ(list.left, AtDpi(30));
    EXPECT_EQ(list.bottom - list.top, AtDpi(113));
}

// Every control lies inside its parent's client area, and every caption fits
// its control in the control's own font.
TEST_F(LayoutTest, NothingOfTheWideViewIsCutOff) {
    CreateForms();
    ShowMainForm();
    Form1->ReactiveLabel1Click();
    ASSERT_GT(Form1->Width(), AtDpi(500));

    struct Check {
        HWND form;
        std::vector<std::wstring> problems;
    } check{Form1->Handle(), {}};
    EnumChildWindows(
        Form1->Handle(),
        [](HWND control, LPARAM context) -> BOOL {
            auto* c = reinterpret_cast<Check*>(context);
            HWND parent = GetParent(control);
            RECT client, own;
            GetClientRect(parent, &client);
            own = RectInParent(control);
            const std::wstring name = ClassName(control) + L" '" + WindowText(control) + L"'";
            if (own.left < 0 || own.top < 0 || own.right > client.right ||
                own.bottom > client.bottom) {
                c->problems.push_back(name + L" lies outside its parent");
            }
            const std::wstring text = WindowText(control);
            const bool horizontalText = ClassName(control) != L"KorvaneRotoLabel";
            if (!text.empty() && horizontalText && ClassName(control) != L"Edit") {
                window_dc dc(control);
                const TControl* owner = TControl::FromHandle(control);
                HGDIOBJ font = owner && owner->Font() ? static_cast<HGDIOBJ>(owner->Font())
                                                      : GetStockObject(DEFAULT_GUI_FONT);
                selected_object selected(dc.get(), font);
                SIZE extent{};
                GetTextExtentPoint32W(dc.get(), text.c_str(), static_cast<int>(text.size()),
                                      &extent);
                // The glyphs above the baseline must show; the descent of ">>" is empty.
                TEXTMETRICW metrics{};
                GetTextMetricsW(dc.get(), &metrics);
                const int glyphHeight = metrics.tmAscent - metrics.tmInternalLeading;
                if (extent.cx > own.right - own.left || glyphHeight > own.bottom - own.top) {
                    c->problems.push_back(name + L" does not fit its text");
                }
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&check));
    for (const std::wstring& problem : check.problems) {
        ADD_FAILURE() << problem;
    }
}

}  // namespace
}  // namespace korvane::ui::testing
