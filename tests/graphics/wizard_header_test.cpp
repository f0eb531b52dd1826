#include <windows.h>

#include "ui/controls/wizard_header.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/handles.h"
#include "test_resources.h"

using namespace korvane;

namespace {

const wchar_t kCaption[] = L"Korvane v 2.0 Vista";
const wchar_t kComment[] = L"Программа для создания дисков из папок";

// Colours that neither the text, the glyph nor the system's edge colours use,
// so every painted pixel tells where it came from.
const WizardHeaderColors kColors{RGB(255, 250, 230), RGB(40, 0, 90), RGB(200, 30, 30),
                                 RGB(30, 60, 220)};

// A band painted into a 32-bit memory bitmap, read back pixel by pixel.
class PaintedBand {
  public:
    PaintedBand(int width, int height) : width_(width), height_(height) {
        BITMAPINFO format{};
        format.bmiHeader.biSize = sizeof(format.bmiHeader);
        format.bmiHeader.biWidth = width;
        format.bmiHeader.biHeight = -height;
        format.bmiHeader.biPlanes = 1;
        format.bmiHeader.biBitCount = 32;
        format.bmiHeader.biCompression = BI_RGB;
        bitmap_.reset(CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &bits_, nullptr, 0));
        dc_.reset(CreateCompatibleDC(nullptr));
        SelectObject(dc_.get(), bitmap_.get());
    }

    void Paint(const WizardHeaderLook& look, int bitsPerPixel) {
        PaintWizardHeader(dc_.get(), RECT{0, 0, width_, height_}, look, bitsPerPixel);
        GdiFlush();
    }

    COLORREF At(int x, int y) const {
        const auto* bgra = static_cast<const unsigned char*>(bits_) + (y * width_ + x) * 4;
        return RGB(bgra[2], bgra[1], bgra[0]);
    }

    // Pixels in [left, right) x [top, bottom) that differ from `color`.
    int CountOtherThan(COLORREF color, int left, int top, int right, int bottom) const {
        int count = 0;
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                count += At(x, y) != color;
            }
        }
        return count;
    }

    // The first row in [top, bottom) with a pixel other than `color` in [left, right); -1 if none.
    int FirstRowWithout(COLORREF color, int left, int top, int right, int bottom) const {
        for (int y = top; y < bottom; ++y) {
            if (CountOtherThan(color, left, y, right, y + 1)) {
                return y;
            }
        }
        return -1;
    }

    HDC dc() const { return dc_.get(); }
    int width() const { return width_; }
    int height() const { return height_; }

  private:
    int width_;
    int height_;
    void* bits_ = nullptr;
    unique_hbitmap bitmap_;
    unique_memory_dc dc_;
};

unique_hbitmap LoadGlyph() {
    return unique_hbitmap(
        static_cast<HBITMAP>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDB_DISK_GLYPH),
                                        IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
}

int CaptionTextHeight(HFONT font) {
    unique_memory_dc dc(CreateCompatibleDC(nullptr));
    selected_object chosen(dc.get(), font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc.get(), &metrics);
    return metrics.tmHeight;
}

class WizardHeader : public testing::Test {
  protected:
    WizardHeader() : fonts_(CreateWizardHeaderFonts(96)), glyph_(LoadGlyph()) {
        look_.caption = kCaption;
        look_.comment = kComment;
        look_.captionFont = fonts_.caption.get();
        look_.commentFont = fonts_.comment.get();
        look_.glyph = glyph_.get();
        look_.colors = kColors;
    }

    void SetUp() override {
        ASSERT_TRUE(fonts_.caption && fonts_.comment);
        ASSERT_TRUE(glyph_) << "the glyph resource loads";
    }

    // The glyph's own pixel at x, y.
    COLORREF GlyphAt(int x, int y) const {
        unique_memory_dc dc(CreateCompatibleDC(nullptr));
        selected_object chosen(dc.get(), glyph_.get());
        return GetPixel(dc.get(), x, y);
    }

    WizardHeaderFonts fonts_;
    unique_hbitmap glyph_;
    WizardHeaderLook look_;
};

constexpr int kWidth = 327;
constexpr int kHeight = kWizardHeaderHeight;
constexpr int kTextRight = kWidth - 60;  // texts stay left of this
constexpr int kGlyphLeft = 291;
constexpr int kGlyphTop = 4;
constexpr int kStripTop = kHeight - 5;  // four rows, then the bottom row
constexpr int kStripBottom = kHeight - 1;

TEST_F(WizardHeader, GlyphSitsAtTheRightEdgeWithoutItsBlackPixels) {
    PaintedBand band(kWidth, kHeight);
    band.Paint(look_, 32);

    int blackInGlyph = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const COLORREF own = GlyphAt(x, y);
            blackInGlyph += own == RGB(0, 0, 0);
            const COLORREF expected = own == RGB(0, 0, 0) ? kColors.background : own;
            ASSERT_EQ(band.At(kGlyphLeft + x, kGlyphTop + y), expected) << x << "," << y;
        }
    }
    EXPECT_GT(blackInGlyph, 100) << "the glyph has a black surround to leave out";
    // Nothing else around it: four columns to the right, four rows above.
    EXPECT_EQ(band.CountOtherThan(kColors.background, kGlyphLeft + 32, 0, kWidth, kStripTop), 0);
    EXPECT_EQ(band.CountOtherThan(kColors.background, kGlyphLeft, 0, kWidth, kGlyphTop), 0);
}

TEST_F(WizardHeader, TextsStayInTheirBoxesAndTheRestIsWindowColour) {
    PaintedBand band(kWidth, kHeight);
    band.Paint(look_, 32);

    const int captionHeight = CaptionTextHeight(fonts_.caption.get());
    const int commentTop = 8 + captionHeight;
    // Caption: from 20,8 on one line; comment: from 40 below it.
    EXPECT_GT(band.CountOtherThan(kColors.background, 20, 8, kTextRight, commentTop), 100);
    EXPECT_GT(band.CountOtherThan(kColors.background, 40, commentTop, kTextRight, kStripTop), 100);

    // Left and top margins, the gap before the glyph and the comment's left margin are empty.
    EXPECT_EQ(band.CountOtherThan(kColors.background, 0, 0, 20, kStripTop), 0);
    EXPECT_EQ(band.CountOtherThan(kColors.background, 0, 0, kWidth, 8), 0);
    EXPECT_EQ(band.CountOtherThan(kColors.background, kTextRight, 0, kGlyphLeft, kStripTop), 0);
    EXPECT_EQ(band.CountOtherThan(kColors.background, 20, commentTop, 40, kStripTop), 0);
}

TEST_F(WizardHeader, LongCommentWrapsClearOfTheGlyphAndIsCentredInTheHeightLeft) {
    look_.comment = std::wstring(kComment) + L", " + kComment + L", " + kComment;
    look_.glyph = nullptr;  // in a tall band it moves left, into the texts' right margin
    const int commentTop = 8 + CaptionTextHeight(fonts_.caption.get());
    auto firstCommentRow = [&](int height) {
        PaintedBand band(kWidth, height);
        band.Paint(look_, 32);
        EXPECT_EQ(band.CountOtherThan(kColors.background, kTextRight, 0, kGlyphLeft, height - 5), 0)
            << "no text in the right-most 60 pixels";
        return band.FirstRowWithout(kColors.background, 40, commentTop, kTextRight, height - 5);
    };
    const int tall = firstCommentRow(120);
    const int taller = firstCommentRow(140);
    ASSERT_GE(tall, commentTop);
    EXPECT_EQ(taller - tall, 10) << "twenty more pixels of height move the comment down by ten";

    PaintedBand band(kWidth, 140);
    band.Paint(look_, 32);
    const int lines = band.CountOtherThan(kColors.background, 40, taller + 20, kTextRight, 135);
    EXPECT_GT(lines, 100) << "the comment goes on below its first line";
}

TEST_F(WizardHeader, EtchedLineRunsAlongTheBottomEdge) {
    PaintedBand band(kWidth, kHeight);
    band.Paint(look_, 8);  // no strip over the line's upper half
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
    EXPECT_EQ(band.CountOtherThan(shadow, 0, kHeight - 2, kWidth, kHeight - 1), 0);
    EXPECT_EQ(band.CountOtherThan(light, 0, kHeight - 1, kWidth, kHeight), 0);
    EXPECT_EQ(band.CountOtherThan(kColors.background, 0, kHeight - 3, kWidth, kHeight - 2), 0);
}

class WizardHeaderStrip : public WizardHeader, public testing::WithParamInterface<int> {};

TEST_P(WizardHeaderStrip, FadesFromHighlightToWindowOnlyWithSixteenBitsOrMore) {
    const int bitsPerPixel = GetParam();
    PaintedBand band(kWidth, kHeight);
    band.Paint(look_, bitsPerPixel);

    if (bitsPerPixel < 16) {
        EXPECT_EQ(band.CountOtherThan(kColors.background, 0, kStripTop, kWidth, kHeight - 2), 0);
        return;
    }
    for (int y = kStripTop; y < kStripBottom; ++y) {
        EXPECT_EQ(band.At(0, y), kColors.gradientFrom) << "row " << y;
        EXPECT_EQ(band.At(kWidth - 1, y), kColors.gradientTo) << "row " << y;
        std::set<COLORREF> shades;
        for (int x = 1; x < kWidth; ++x) {
            const COLORREF left = band.At(x - 1, y);
            const COLORREF here = band.At(x, y);
            ASSERT_LE(GetRValue(here), GetRValue(left)) << x << "," << y;  // red falls
            ASSERT_GE(GetBValue(here), GetBValue(left)) << x << "," << y;  // blue rises
            ASSERT_EQ(here, band.At(x, kStripTop)) << "vertical bands, at " << x;
            shades.insert(here);
        }
        EXPECT_GE(shades.size(), 200u);
        EXPECT_LE(shades.size(), 255u);
    }
    // The strip ends one pixel above the bottom, over the etched line's upper half,
    // and keeps to its four rows.
    EXPECT_EQ(band.CountOtherThan(GetSysColor(COLOR_BTNHIGHLIGHT), 0, kHeight - 1, kWidth, kHeight),
              0);
    EXPECT_EQ(band.At(0, kStripTop - 1), kColors.background);
    EXPECT_EQ(band.At(kTextRight, kStripTop - 1), kColors.background);
}

INSTANTIATE_TEST_SUITE_P(BitsPerPixel, WizardHeaderStrip, testing::Values(4, 8, 15, 16, 24, 32));

TEST_F(WizardHeader, ScalesWithTheDpi) {
    const WizardHeaderFonts fonts = CreateWizardHeaderFonts(192);
    look_.captionFont = fonts.caption.get();
    look_.commentFont = fonts.comment.get();
    look_.dpi = 192;
    PaintedBand band(2 * kWidth, 2 * kHeight);
    band.Paint(look_, 32);

    // A 64-pixel glyph, 9 pixels from the top and the right edge.
    const int left = band.width() - 9 - 64;
    EXPECT_EQ(band.At(left + 2 * 16, 9 + 2 * 16), GlyphAt(16, 16));
    EXPECT_EQ(band.CountOtherThan(kColors.background, left - 20, 0, left, band.height() - 10), 0);
    EXPECT_EQ(band.CountOtherThan(kColors.background, 0, 0, 40, band.height() - 10), 0);
    EXPECT_GT(CaptionTextHeight(fonts.caption.get()), CaptionTextHeight(fonts_.caption.get()));
    // Eight rows of strip, ending one pixel above the bottom.
    EXPECT_EQ(band.At(0, band.height() - 9), kColors.gradientFrom);
    EXPECT_EQ(band.At(0, band.height() - 2), kColors.gradientFrom);
    EXPECT_NE(band.At(0, band.height() - 10), kColors.gradientFrom);
}

TEST_F(WizardHeader, LeavesTheDeviceContextAsItFoundIt) {
    PaintedBand band(kWidth, kHeight);
    HGDIOBJ font = GetCurrentObject(band.dc(), OBJ_FONT);
    SetTextColor(band.dc(), RGB(1, 2, 3));
    SetBkMode(band.dc(), OPAQUE);
    band.Paint(look_, 32);
    EXPECT_EQ(GetCurrentObject(band.dc(), OBJ_FONT), font);
    EXPECT_EQ(GetTextColor(band.dc()), RGB(1, 2, 3));
    EXPECT_EQ(GetBkMode(band.dc()), OPAQUE);
}

}  // namespace
