// The about window: its layout and texts, the focus and keys, showing and
// closing, the addresses its links hand to the shell, the photograph and the
// header band as they appear in the window.
#include <windows.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <span>

#include "platform/jpeg_image.h"
#include "ui/Unit1.h"
#include "ui/Unit3.h"
#include "ui/about_values.h"
#include "ui/resource_ids.h"
#include "settle.h"
#include "ui_test_support.h"

namespace korvane::ui::testing {
namespace {

// The pixels of a bitmap as GDI reads them.
class BitmapPixels {
  public:
    explicit BitmapPixels(HBITMAP bitmap) : dc_(CreateCompatibleDC(nullptr)) {
        BITMAP info{};
        GetObjectW(bitmap, sizeof info, &info);
        width_ = info.bmWidth;
        height_ = info.bmHeight;
        previous_ = SelectObject(dc_.get(), bitmap);
    }
    ~BitmapPixels() { SelectObject(dc_.get(), previous_); }
    BitmapPixels(const BitmapPixels&) = delete;
    BitmapPixels& operator=(const BitmapPixels&) = delete;

    COLORREF At(int x, int y) const { return GetPixel(dc_.get(), x, y); }
    int Width() const { return width_; }
    int Height() const { return height_; }

  private:
    unique_memory_dc dc_;
    HGDIOBJ previous_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

std::span<const unsigned char> PhotoResource() {
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(IDR_ABOUT_PHOTO), RT_RCDATA);
    HGLOBAL loaded = found ? LoadResource(nullptr, found) : nullptr;
    const auto* data = static_cast<const unsigned char*>(loaded ? LockResource(loaded) : nullptr);
    return data ? std::span(data, SizeofResource(nullptr, found))
                : std::span<const unsigned char>();
}

// Left, top, right, bottom: rectangles compared and printed.
std::array<LONG, 4> Edges(const RECT& rect) {
    return {rect.left, rect.top, rect.right, rect.bottom};
}

// The web address configured for the build without its final slash.
std::wstring ConfiguredWebAddressWithoutSlash() {
    std::wstring address = kMakerWebAddress;
    if (address.ends_with(L'/')) {
        address.pop_back();
    }
    return address;
}

class AboutWindowTest : public ApplicationTest {
  protected:
    void SetUp() override {
        ApplicationTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        CreateForms();
        ShowMainForm();
    }

    static int Scaled(int designPixels) { return Form3->Scale(designPixels); }
    static bool OkHasFocus() { return GetFocus() == Form3->BitBtn1.Handle(); }

    // The user clicks " !" in the main window.
    static void ClickAboutLabel() { ClickAt(Form1->ReactiveLabel3); }
    static void OpenAboutWindow() {
        ClickAboutLabel();
        ASSERT_TRUE(PumpUntil([] { return Form3->Visible() && OkHasFocus(); }))
            << "the about window is shown and active";
        ASSERT_TRUE(ShownAndSettled(Form3->Handle())) << "its first paint";
    }
    static void Click(const TControl& control) { ClickAt(control); }
};

// Its size at every DPI is the layout test's.
TEST_F(AboutWindowTest, OpensCentredWithItsCaptionBorderAndIcon) {
    EXPECT_FALSE(Form3->Visible()) << "made hidden";
    OpenAboutWindow();

    EXPECT_EQ(Form3->Caption(), L"О программе");
    EXPECT_EQ(Form3->Left(), (GetSystemMetrics(SM_CXSCREEN) - Form3->Width()) / 2);
    EXPECT_EQ(Form3->Top(), (GetSystemMetrics(SM_CYSCREEN) - Form3->Height()) / 2);
    const LONG_PTR style = GetWindowLongPtrW(Form3->Handle(), GWL_STYLE);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME) << "fixed border";
    const auto icon = reinterpret_cast<HICON>(GetClassLongPtrW(Form3->Handle(), GCLP_HICON));
    EXPECT_EQ(icon, LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_KORVANE), IMAGE_ICON,
                               GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), LR_SHARED))
        << "the application icon";
    EXPECT_TRUE(IsWindowEnabled(Form1->Handle())) << "not modal";
}

// Where each control lies and how large (a label as large as its text), its
// font's height and the band's place, at every DPI, are the layout test's
// (tests/dpi/layout_test.cpp); here, what the design gives them besides.
TEST_F(AboutWindowTest, EveryControlHasItsTextAndFont) {
    struct Expected {
        const TControl& control;
        std::wstring text;
        const wchar_t* face;
        bool bold;
        bool underline;
        COLORREF color;
    };
    TForm3& f = *Form3;
    const COLORREF windowText = GetSysColor(COLOR_WINDOWTEXT);
    const COLORREF blue = RGB(0, 0, 255);
    const Expected controls[] = {
        {f.Label5, L"Win98, ME,2000, NT, XP, 2003, Vista", L"MS Sans Serif", true, false,
         windowText},
        {f.Image1, L"", L"MS Sans Serif", false, false, windowText},
        {f.Label1, kCreditLine, L"MS Sans Serif", false, false, windowText},
        {f.Label3, ConfiguredWebAddressWithoutSlash(), L"MS Sans Serif", false, true, blue},
        {f.Label4, kMakerMailAddress, L"MS Sans Serif", false, true, blue},
        {f.BitBtn1, L"OK", L"MS Sans Serif", false, false, windowText},
    };
    RECT client{};
    GetClientRect(f.Handle(), &client);
    for (const Expected& e : controls) {
        SCOPED_TRACE(e.text);
        EXPECT_EQ(e.control.ParentWindow(), f.Handle());
        EXPECT_EQ(e.control.Caption(), e.text);
        LOGFONTW font{};
        ASSERT_TRUE(GetObjectW(e.control.Font(), sizeof font, &font));
        EXPECT_STREQ(font.lfFaceName, e.face);
        EXPECT_EQ(font.lfWeight, e.bold ? FW_BOLD : FW_NORMAL);
        EXPECT_EQ(font.lfUnderline != 0, e.underline);
        EXPECT_EQ(e.control.FontColor(), e.color);
        // All of it can be seen: inside the window, below the band.
        const RECT actual = RectInParent(e.control);
        EXPECT_GE(actual.top, Scaled(kWizardHeaderHeight));
        EXPECT_LE(actual.right, client.right);
        EXPECT_LE(actual.bottom, client.bottom);
    }
    EXPECT_EQ(f.BitBtn1.Kind(), BitBtnKind::OK);
    EXPECT_EQ(f.DefaultButton(), &f.BitBtn1);
    EXPECT_EQ(f.glWizardHeader1.Caption(), L"Korvane v 2.0 Vista");
    EXPECT_EQ(f.glWizardHeader1.Comment(), L"Программа для создания дисков из папок");
}

TEST_F(AboutWindowTest, TheLinksShowTheHandAndTheOtherTextsDoNot) {
    OpenAboutWindow();
    const HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
    // The pointer resting on the control, the window under it asked for the cursor.
    auto cursorOver = [](const TControl& control) {
        HWND window = PointerWindow(control);
        POINT at = CentreOf(control);
        ClientToScreen(window, &at);
        SetCursorPos(at.x, at.y);
        SetCursor(nullptr);
        SendMessageW(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window),
                     MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        return GetCursor();
    };
    EXPECT_EQ(cursorOver(Form3->Label3), hand);
    EXPECT_EQ(cursorOver(Form3->Label4), hand);
    EXPECT_NE(cursorOver(Form3->Label5), hand);
    EXPECT_NE(cursorOver(Form3->Label1), hand);
}

// The links take the focus too (keyboard_test); they have no window.
TEST_F(AboutWindowTest, OkIsTheOnlyWindowThatTakesTheFocus) {
    OpenAboutWindow();
    EXPECT_TRUE(OkHasFocus());
    for (HWND child = GetWindow(Form3->Handle(), GW_CHILD); child;
         child = GetWindow(child, GW_HWNDNEXT)) {
        const bool tabStop = (GetWindowLongPtrW(child, GWL_STYLE) & WS_TABSTOP) != 0;
        EXPECT_EQ(tabStop, child == Form3->BitBtn1.Handle()) << ClassName(child);
    }
    // Clicks elsewhere in the window and the arrows leave it on OK.
    for (const TControl* control : std::initializer_list<const TControl*>{
             &Form3->glWizardHeader1, &Form3->Label5, &Form3->Image1, &Form3->Label1}) {
        Click(*control);
        EXPECT_TRUE(OkHasFocus()) << control->Caption();
    }
    for (WORD key : {VK_LEFT, VK_DOWN}) {
        PressKey(key);
        EXPECT_TRUE(OkHasFocus()) << key;
    }
    EXPECT_TRUE(Form3->Visible());
}

TEST_F(AboutWindowTest, EscLeavesItOpenAndEnterClosesIt) {
    OpenAboutWindow();
    PressKey(VK_ESCAPE);
    EXPECT_TRUE(Form3->Visible()) << "no cancel button";

    PressKey(VK_RETURN);
    EXPECT_FALSE(Form3->Visible());
    EXPECT_TRUE(IsWindow(Form3->Handle())) << "only hidden";
    EXPECT_TRUE(Form1->Visible());
    EXPECT_FALSE(Application->Terminated());
}

TEST_F(AboutWindowTest, EveryWayOfClosingOnlyHidesIt) {
    struct Way {
        const char* name;
        std::function<void()> close;
    };
    const Way ways[] = {
        {"OK clicked", [] { Click(Form3->BitBtn1); }},
        {"close box", [] { SendMessageW(Form3->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0); }},
        {"WM_CLOSE", [] { SendMessageW(Form3->Handle(), WM_CLOSE, 0, 0); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        OpenAboutWindow();
        way.close();
        EXPECT_TRUE(PumpUntil([] { return !Form3->Visible(); }));
        EXPECT_TRUE(IsWindow(Form3->Handle()));
        EXPECT_TRUE(Form1->Visible());
        EXPECT_FALSE(Application->Terminated());
    }
}

TEST_F(AboutWindowTest, ShownAgainItIsUnchangedAndWhereItWasLeft) {
    OpenAboutWindow();
    auto texts = [] {
        return std::vector<std::wstring>{Form3->Caption(),
                                         Form3->Label5.Caption(),
                                         Form3->Label1.Caption(),
                                         Form3->Label3.Caption(),
                                         Form3->Label4.Caption(),
                                         Form3->BitBtn1.Caption(),
                                         Form3->glWizardHeader1.Caption()};
    };
    const std::vector<std::wstring> first = texts();
    const int width = Form3->Width();
    const int height = Form3->Height();

    SetWindowPos(Form3->Handle(), nullptr, 40, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    // " !" again while it is open: it stays where the user put it.
    ClickAboutLabel();
    ASSERT_TRUE(Settled());
    EXPECT_TRUE(Form3->Visible());
    EXPECT_EQ(Form3->Left(), 40);
    EXPECT_EQ(Form3->Top(), 30);

    PressKey(VK_RETURN);
    ASSERT_FALSE(Form3->Visible());
    OpenAboutWindow();
    EXPECT_EQ(Form3->Left(), 40) << "centred on the first showing only";
    EXPECT_EQ(Form3->Top(), 30);
    EXPECT_EQ(Form3->Width(), width);
    EXPECT_EQ(Form3->Height(), height);
    EXPECT_EQ(texts(), first);
    EXPECT_TRUE(OkHasFocus());
    EXPECT_FALSE(Form3->Image1.Empty());
}

// Stands in for the shell while it lives: each address a link would open is
// noted with the window given as its parent, and nothing is opened. The
// program's own opener is back when it goes, on every path.
class OpenedAddresses {
  public:
    struct Opened {
        HWND parent;
        std::wstring address;
    };
    OpenedAddresses()
        : real_(std::exchange(AddressOpener, [this](HWND parent, const std::wstring& address) {
              opened_.push_back({parent, address});
          })) {}
    ~OpenedAddresses() { AddressOpener = std::move(real_); }
    OpenedAddresses(const OpenedAddresses&) = delete;
    OpenedAddresses& operator=(const OpenedAddresses&) = delete;

    const std::vector<Opened>& All() const noexcept { return opened_; }
    std::vector<std::wstring> Addresses() const {
        std::vector<std::wstring> addresses;
        for (const Opened& one : opened_) {
            addresses.push_back(one.address);
        }
        return addresses;
    }

  private:
    std::vector<Opened> opened_;
    std::function<void(HWND, const std::wstring&)> real_;
};

TEST_F(AboutWindowTest, TheLinksOpenTheirAddressesWithTheProgramsWindowAsParent) {
    const OpenedAddresses shell;
    OpenAboutWindow();
    Click(Form3->Label3);
    Click(Form3->Label4);
    Click(Form3->Label5);  // no link

    const std::vector<OpenedAddresses::Opened>& opened = shell.All();
    const std::wstring web = ConfiguredWebAddressWithoutSlash();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].address, web + L"/") << "opened with the slash it is shown without";
    EXPECT_EQ(opened[1].address, std::wstring(L"mailto:") + kMakerMailAddress);
    EXPECT_EQ(opened[0].parent, Form1->Handle()) << "the program's own window";
    EXPECT_EQ(opened[1].parent, Form1->Handle());
    EXPECT_EQ(Form3->Label3.Caption(), web);
    EXPECT_FALSE(web.ends_with(L'/'));
    EXPECT_EQ(Form3->Label4.Caption(), kMakerMailAddress);
    EXPECT_TRUE(Form3->Visible()) << "the window stays as it was";
}

// Points Wine's browser and mailer settings at a shell command that writes the
// address it is given to a file, and puts the settings back afterwards.
class ShellRecorder {
  public:
    ShellRecorder() {
        wchar_t folder[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, folder);
        output_ = std::wstring(folder) + L"korvane-opened-address.txt";
        script_ = std::wstring(folder) + L"korvane-record-address.sh";
        DeleteFileW(output_.c_str());
        const std::string output = UnixPath(output_);
        const std::string script = UnixPath(script_);
        if (output.empty() || script.empty()) {
            return;  // not Wine
        }
        // Wine runs: /bin/sh <script> <address>. Written aside and renamed, so
        // the file appears whole.
        {
            std::ofstream file(std::filesystem::path(script_), std::ios::binary);
            file << "printf %s \"$1\" > '" << output << ".part' && mv '" << output << ".part' '"
                 << output << "'\n";
        }
        const std::wstring command = L"/bin/sh \"" + Widen(script) + L"\"";
        // Wine reads at most 255 characters of these settings.
        DWORD disposition = 0;
        if (command.size() > 200 ||
            RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            key_.put(), &disposition) != ERROR_SUCCESS) {
            return;
        }
        for (const wchar_t* name : kValues) {
            saved_.push_back(Read(name));
            RegSetValueExW(key_.get(), name, 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(command.c_str()),
                           static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
        }
        createdKey_ = disposition == REG_CREATED_NEW_KEY;
        ready_ = true;
    }

    ~ShellRecorder() {
        for (size_t i = 0; key_ && i < saved_.size(); ++i) {
            if (saved_[i]) {
                RegSetValueExW(key_.get(), kValues[i], 0, REG_SZ,
                               reinterpret_cast<const BYTE*>(saved_[i]->c_str()),
                               static_cast<DWORD>((saved_[i]->size() + 1) * sizeof(wchar_t)));
            } else {
                RegDeleteValueW(key_.get(), kValues[i]);
            }
        }
        if (createdKey_) {
            key_.reset();
            RegDeleteKeyW(HKEY_CURRENT_USER, kKey);
        }
        // The shell's helper must be gone before the next test starts.
        PumpUntil([] { return !ProcessRunning(L"winebrowser.exe"); }, 20s);
        DeleteFileW(output_.c_str());
        DeleteFileW(script_.c_str());
    }

    bool Ready() const { return ready_; }

    // The address the browser or mailer received; nullopt if none came in time.
    std::optional<std::wstring> TakeAddress() {
        if (!PumpUntil(
                [this] { return GetFileAttributesW(output_.c_str()) != INVALID_FILE_ATTRIBUTES; },
                30s)) {
            return std::nullopt;
        }
        std::ifstream file(std::filesystem::path(output_), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(file),
                                std::istreambuf_iterator<char>()};
        file.close();
        DeleteFileW(output_.c_str());
        return Widen(bytes);
    }

  private:
    static constexpr wchar_t kKey[] = L"Software\\Wine\\WineBrowser";
    static constexpr const wchar_t* kValues[] = {L"Browsers", L"Mailers"};

    // Where Wine keeps a file; empty outside Wine, or for a name the script
    // could not quote.
    static std::string UnixPath(const std::wstring& windowsPath) {
        using UnixName = char*(CDECL*)(const wchar_t*);
        const auto unixName = reinterpret_cast<UnixName>(reinterpret_cast<void (*)()>(
            GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
        char* path = unixName ? unixName(windowsPath.c_str()) : nullptr;
        if (!path) {
            return {};
        }
        std::string unixPath = path;
        HeapFree(GetProcessHeap(), 0, path);
        return unixPath.find_first_of("'\"") == std::string::npos ? unixPath : std::string();
    }

    static std::wstring Widen(const std::string& utf8) {
        std::wstring wide(utf8.size(), L'\0');
        wide.resize(static_cast<size_t>(
            MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                                static_cast<int>(wide.size()))));
        return wide;
    }

    std::optional<std::wstring> Read(const wchar_t* name) const {
        wchar_t data[1024] = {};
        DWORD size = sizeof data - sizeof(wchar_t);
        DWORD type = REG_NONE;
        if (RegQueryValueExW(key_.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(data),
                             &size) != ERROR_SUCCESS ||
            type != REG_SZ) {
            return std::nullopt;
        }
        return std::wstring(data);
    }

    std::wstring output_;
    std::wstring script_;
    unique_hkey key_;
    std::vector<std::optional<std::wstring>> saved_;
    bool createdKey_ = false;
    bool ready_ = false;
};

TEST_F(AboutWindowTest, ADoubleClickOnALinkOpensOneBrowser) {
    const OpenedAddresses shell;
    OpenAboutWindow();
    const TLabel& link = Form3->Label3;
    ClickWithInput(link, 2);
    const std::vector<std::wstring> afterDoubleClick = shell.Addresses();
    // A click once the double-click time is over opens it again.
    WaitOutDoubleClickTime();
    ClickWithInput(link);

    const std::wstring web = ConfiguredWebAddressWithoutSlash() + L"/";
    EXPECT_EQ(afterDoubleClick, std::vector<std::wstring>{web});
    EXPECT_EQ(shell.Addresses(), (std::vector<std::wstring>{web, web}));
}

TEST_F(AboutWindowTest, ADoubleClickOnTheAboutLabelOnlyShowsTheWindow) {
    // The window comes up under the pointer: the second press must not click
    // what it lands on there.
    const OpenedAddresses shell;
    ClickWithInput(Form1->ReactiveLabel3, 2);

    EXPECT_TRUE(PumpUntil([] { return Form3->Visible() && OkHasFocus(); }));
    EXPECT_TRUE(shell.All().empty()) << shell.All().size() << " addresses opened";
}

TEST_F(AboutWindowTest, TheLinksHandTheirAddressesToTheShell) {
    ShellRecorder shell;
    if (!shell.Ready()) {
        GTEST_SKIP() << "needs Wine's browser settings";
    }
    OpenAboutWindow();
    struct Link {
        const TLabel& label;
        std::wstring address;
    };
    const Link links[] = {
        // Wine's shell adds the slash after a bare host itself, so only the
        // test above can tell whether the program added it.
        {Form3->Label3, Form3->Label3.Caption() + L"/"},
        {Form3->Label4, L"mailto:" + Form3->Label4.Caption()},
    };
    for (const Link& link : links) {
        SCOPED_TRACE(link.address);
        Click(link.label);
        EXPECT_EQ(shell.TakeAddress(), link.address);
        EXPECT_TRUE(Form3->Visible()) << "the window stays as it was";
    }
}

TEST_F(AboutWindowTest, ThePhotographIsDecodedAndShownAtItsNaturalSize) {
    OpenAboutWindow();
    const JpegImage source = DecodeJpeg(PhotoResource());
    ASSERT_TRUE(source);
    EXPECT_EQ(source.width, 71);
    EXPECT_EQ(source.height, 98);
    ASSERT_FALSE(Form3->Image1.Empty());
    EXPECT_EQ(Form3->Image1.PictureWidth(), 71);
    EXPECT_EQ(Form3->Image1.PictureHeight(), 98);
    const RECT place = RectInParent(Form3->Image1);
    EXPECT_EQ(place.right - place.left, Scaled(71));
    EXPECT_EQ(place.bottom - place.top, Scaled(98));
    if (Form3->Dpi() != 96) {
        GTEST_SKIP() << "pixel for pixel only at 96 DPI";
    }
    const Picture window = Picture::Shown(Form3->Handle());
    const BitmapPixels photo(source.bitmap.get());
    const POINT samples[] = {{0, 0}, {70, 0}, {0, 97}, {70, 97}, {35, 49}, {10, 80}, {60, 20}};
    for (const POINT& at : samples) {
        EXPECT_EQ(window.At(place.left + at.x, place.top + at.y), photo.At(at.x, at.y))
            << at.x << ", " << at.y;
    }
    // Nothing of it outside its place: the window colour just left and right of it.
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    EXPECT_EQ(window.At(place.left - 1, place.top + 49), face);
    EXPECT_EQ(window.At(place.right, place.top + 49), face);
}

TEST_F(AboutWindowTest, APictureThatCannotBeDecodedLeavesTheAreaEmptyAndTheRestWorking) {
    const std::span<const unsigned char> photo = PhotoResource();
    ASSERT_GT(photo.size(), 100u);
    JpegImage broken = DecodeJpeg(photo.first(photo.size() / 2));  // cut off halfway
    ASSERT_FALSE(broken);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);

    // A picture made with it keeps its designed place, plain.
    {
        TImage image(*Form3, {.control = {.bounds = {200, 10, 71, 98}}},
                     DecodeJpeg(photo.first(photo.size() / 2)));
        EXPECT_TRUE(image.Empty());
        EXPECT_EQ(Edges(RectInParent(image)),
                  Edges({Scaled(200), Scaled(10), Scaled(271), Scaled(108)}));
    }

    Form3->Image1.SetPicture(std::move(broken));
    OpenAboutWindow();
    EXPECT_TRUE(Form3->Image1.Empty());
    const RECT place = RectInParent(Form3->Image1);
    const Picture window = Picture::Shown(Form3->Handle());
    EXPECT_EQ(window.CountOtherThan(face, place), 0) << "nothing drawn where the photo would be";
    // The rest is drawn and works as ever.
    const RECT link = RectInParent(Form3->Label3);
    EXPECT_GT(window.CountOtherThan(face, link), 0);
    PressKey(VK_RETURN);
    EXPECT_FALSE(Form3->Visible());
}

TEST_F(AboutWindowTest, TheBandShowsItsGlyphWithoutTheBlackAndItsStrip) {
    OpenAboutWindow();
    if (Form3->Dpi() != 96) {
        GTEST_SKIP() << "pixel for pixel only at 96 DPI";
    }
    const Picture window = Picture::Shown(Form3->Handle());
    const COLORREF background = GetSysColor(COLOR_WINDOW);

    // The glyph 4 pixels from the top and the right edge; its black is the band's colour.
    unique_hbitmap glyph(
        static_cast<HBITMAP>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDB_DISK_GLYPH),
                                        IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
    ASSERT_TRUE(glyph);
    const BitmapPixels source(glyph.get());
    ASSERT_EQ(source.Width(), 32);
    const COLORREF transparent = source.At(0, source.Height() - 1);
    const int left = Form3->ClientWidth() - 4 - 32;
    int shown = 0;
    int mismatches = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const COLORREF pixel = source.At(x, y);
            const COLORREF expected = pixel == transparent ? background : pixel;
            shown += pixel != transparent;
            mismatches += window.At(left + x, 4 + y) != expected;
        }
    }
    EXPECT_EQ(left, 291);
    EXPECT_GT(shown, 100);
    EXPECT_EQ(mismatches, 0);

    // The strip, 4 pixels high just above the bottom line: highlight on the
    // left, fading to the window colour on the right.
    const int bottom = Scaled(kWizardHeaderHeight) - 1;
    const int right = Form3->ClientWidth() - 1;
    for (int y = bottom - 4; y < bottom; ++y) {
        EXPECT_EQ(window.At(0, y), GetSysColor(COLOR_HIGHLIGHT)) << y;
        EXPECT_EQ(window.At(right, y), background) << y;
    }
    EXPECT_NE(window.At(right / 2, bottom - 2), window.At(0, bottom - 2));
    EXPECT_NE(window.At(right / 2, bottom - 2), background);
    // Between the texts and the glyph, nothing above the strip.
    EXPECT_EQ(window.At(right - 46, bottom - 5), background);
}

}  // namespace
}  // namespace korvane::ui::testing
