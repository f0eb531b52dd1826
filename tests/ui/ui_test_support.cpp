#include "ui_test_support.h"

#include <commctrl.h>
#include <tlhelp32.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

#include "core/drive_names.h"
#include "core/startup_store.h"
#include "platform/drives.h"
#include "platform/elevation.h"
#include "platform/registry.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"
#include "settle.h"

namespace korvane::ui::testing {

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (Application) {
            Application->ProcessMessages();
        } else {
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
        if (done()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

bool SettlesOn(const std::function<bool()>& holds, std::chrono::milliseconds period,
               std::chrono::milliseconds limit) {
    std::optional<std::chrono::steady_clock::time_point> since;
    return PumpUntil(
        [&] {
            const auto now = std::chrono::steady_clock::now();
            if (!holds()) {
                since.reset();
                return false;
            }
            if (!since) {
                since = now;
            }
            return now - *since >= period;
        },
        limit);
}

std::wstring WindowText(HWND window) {
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(
        static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::wstring ClassName(HWND window) {
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return name;
}

ModalBoxWatcher::ModalBoxWatcher(HWND watched)
    : uiThread_(GetCurrentThreadId()), watched_(watched), thread_([this] { Loop(); }) {}

ModalBoxWatcher::~ModalBoxWatcher() {
    stop_ = true;
    thread_.join();
}

std::vector<SeenBox> ModalBoxWatcher::Take() {
    std::lock_guard lock(mutex_);
    return std::exchange(seen_, {});
}

namespace {

struct BoxSearch {
    DWORD thread;
    std::vector<HWND> boxes;
};

BOOL CALLBACK FindTreeView(HWND child, LPARAM context) {
    if (ClassName(child) == WC_TREEVIEWW) {
        *reinterpret_cast<HWND*>(context) = child;
        return FALSE;
    }
    return TRUE;
}

// The folder browser is a dialog too, but no message box: tests drive it.
bool IsFolderBrowser(HWND dialog) {
    HWND tree = nullptr;
    EnumChildWindows(dialog, FindTreeView, reinterpret_cast<LPARAM>(&tree));
    return tree != nullptr;
}

// The system's message box: a dialog with the message's static text, whose
// control id is 0xFFFF. The folder browser is a dialog too, and shows before
// its tree is made.
constexpr int kMessageTextId = 0xFFFF;

BOOL CALLBACK CollectBoxes(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<BoxSearch*>(context);
    if (GetWindowThreadProcessId(window, nullptr) == search->thread && IsWindowVisible(window) &&
        ClassName(window) == L"#32770" && GetDlgItem(window, kMessageTextId) &&
        !IsFolderBrowser(window)) {
        search->boxes.push_back(window);
    }
    return TRUE;
}

BOOL CALLBACK ReadBoxChild(HWND child, LPARAM context) {
    auto* box = reinterpret_cast<SeenBox*>(context);
    const std::wstring className = ClassName(child);
    if (_wcsicmp(className.c_str(), L"Static") == 0) {
        if ((GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
            const auto icon = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
            box->anyIcon = box->anyIcon || icon != nullptr;
            box->stopIcon = box->stopIcon || (icon && icon == LoadIconW(nullptr, IDI_HAND));
        } else if (const std::wstring text = WindowText(child); !text.empty()) {
            box->text = text;
        }
    } else if (_wcsicmp(className.c_str(), L"Button") == 0 && IsWindowVisible(child)) {
        box->buttons.push_back(WindowText(child));
    }
    return TRUE;
}

BOOL CALLBACK FirstButton(HWND child, LPARAM context) {
    if (_wcsicmp(ClassName(child).c_str(), L"Button") == 0 && IsWindowVisible(child)) {
        *reinterpret_cast<HWND*>(context) = child;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

namespace {

// Polls from the watcher's thread, which handles no messages of the test's.
bool PolledWithin(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

}  // namespace

void ModalBoxWatcher::Loop() {
    std::set<HWND> handled;
    while (!stop_) {
        BoxSearch search{uiThread_, {}};
        EnumWindows(CollectBoxes, reinterpret_cast<LPARAM>(&search));
        std::erase_if(handled, [](HWND box) { return !IsWindow(box); });
        for (HWND box : search.boxes) {
            if (!handled.insert(box).second) {
                continue;
            }
            SeenBox seen;
            seen.caption = WindowText(box);
            GetWindowRect(box, &seen.rect);
            seen.owner = GetWindow(box, GW_OWNER);
            seen.rootOwner = GetAncestor(box, GA_ROOTOWNER);
            seen.lastActivePopupOfRoot =
                PolledWithin([&] { return GetLastActivePopup(seen.rootOwner) == box; }, 3s);
            EnumChildWindows(box, ReadBoxChild, reinterpret_cast<LPARAM>(&seen));
            if (HWND watched = watched_) {
                seen.ownerWindowsEnabled = IsWindowEnabled(watched) != FALSE;
            }
            Answer(box, seen);
            {
                std::lock_guard lock(mutex_);
                seen_.push_back(seen);
            }
            ++answered_;
        }
        std::this_thread::sleep_for(10ms);
    }
}

void ModalBoxWatcher::Answer(HWND box, SeenBox& seen) {
    const auto gone = [box] { return !IsWindow(box) || !IsWindowVisible(box); };
    if (withReturn_) {
        seen.foreground = PolledWithin([box] { return GetForegroundWindow() == box; }, 3s);
        if (seen.foreground) {
            TypeKey(VK_RETURN);
            seen.dismissedByReturn = PolledWithin(gone, 3s);
        }
    } else {
        seen.foreground = GetForegroundWindow() == box;
    }
    if (!gone()) {
        HWND button = nullptr;
        EnumChildWindows(box, FirstButton, reinterpret_cast<LPARAM>(&button));
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(button ? GetDlgCtrlID(button) : IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(button));
    }
}

namespace {

HKEY OpenRunKey(REGSAM access) {
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, std::wstring(RunKeyPath).c_str(), 0, nullptr, 0, access,
                    nullptr, &key, nullptr);
    return key;
}

std::vector<std::wstring> ForeignNames() {
    return {RunKey::kForeignNames.begin(), RunKey::kForeignNames.end()};
}

}  // namespace

RunKey::RunKey() {
    if (::korvane::testing::InThrowawayEnvironment()) {
        saved_.emplace(ForeignNames());
    }
}

bool RunKey::Restored(const std::wstring& name) {
    if (MaskOfDriveLetters({name}) != 0) {
        return true;
    }
    return std::find(kForeignNames.begin(), kForeignNames.end(), UpperAscii(name)) !=
           kForeignNames.end();
}

void RunKey::PutString(const std::wstring& name, const std::wstring& data) {
    ASSERT_TRUE(saved_) << "nothing is written outside a throwaway environment";
    ASSERT_TRUE(Restored(name)) << "a value the test could not put back";
    unique_hkey key(OpenRunKey(KEY_SET_VALUE));
    ASSERT_EQ(RegSetValueExW(key.get(), name.c_str(), 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(data.c_str()),
                             static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

void RunKey::PutDword(const std::wstring& name, std::uint32_t value) {
    ASSERT_TRUE(saved_) << "nothing is written outside a throwaway environment";
    ASSERT_TRUE(Restored(name)) << "a value the test could not put back";
    unique_hkey key(OpenRunKey(KEY_SET_VALUE));
    const DWORD data = value;
    ASSERT_EQ(RegSetValueExW(key.get(), name.c_str(), 0, REG_DWORD,
                             reinterpret_cast<const BYTE*>(&data), sizeof data),
              ERROR_SUCCESS);
}

std::vector<std::wstring> RunKey::EnumerationOrder() {
    std::vector<std::wstring> names;
    unique_hkey key(OpenRunKey(KEY_READ));
    wchar_t name[256];
    for (DWORD index = 0;; ++index) {
        DWORD length = 256;
        if (RegEnumValueW(key.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
        names.emplace_back(name, length);
    }
    return names;
}

std::wstring RunKey::ReadString(const std::wstring& name) {
    wchar_t data[1024] = {};
    DWORD size = sizeof data - sizeof(wchar_t);
    if (RegGetValueW(HKEY_LOCAL_MACHINE, std::wstring(RunKeyPath).c_str(), name.c_str(),
                     RRF_RT_REG_SZ, nullptr, data, &size) != ERROR_SUCCESS) {
        return {};
    }
    return data;
}

void RunKey::Delete(const std::wstring& name) {
    if (!::korvane::testing::InThrowawayEnvironment()) {
        ADD_FAILURE() << "nothing is deleted outside a throwaway environment";
        return;
    }
    RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, std::wstring(RunKeyPath).c_str(), name.c_str());
}

DWORD RunKey::TypeOf(const std::wstring& name) {
    DWORD type = REG_NONE;
    RegGetValueW(HKEY_LOCAL_MACHINE, std::wstring(RunKeyPath).c_str(), name.c_str(),
                 RRF_RT_ANY | RRF_NOEXPAND, &type, nullptr, nullptr);
    return type;
}

ElevationOutcome ElevatorDouble::Elevate(const std::vector<std::wstring>& arguments) {
    requests_.push_back(arguments);
    foregrounds_.push_back(GetForegroundWindow());
    std::vector<HWND> usable;
    for (HWND window : ThreadWindows()) {
        if (IsWindowVisible(window) && IsWindowEnabled(window)) {
            usable.push_back(window);
        }
    }
    usable_.push_back(std::move(usable));
    if (answer == Answer::Decline) {
        return ElevationOutcome::Declined;
    }
    if (lock) {
        lock->Lift();
    }
    Win32Registry registry;
    int exitCode = kRequestFailed;
    if (answer == Answer::Accept) {
        exitCode = RunStartupRequest(arguments, registry);
    } else if (answer == Answer::AcceptWithoutAdministrators) {
        std::vector<std::wstring> entryAlone = arguments;
        if (!entryAlone.empty() && entryAlone.back() == kForAdministratorsFlag) {
            entryAlone.pop_back();
        }
        exitCode = RunStartupRequest(entryAlone, registry);
        if (exitCode == kRequestDone) {
            exitCode = kRequestDoneWithoutAdministrators;
        }
    }
    if (lock) {
        lock->Lock();
    }
    return OutcomeOfExitCode(static_cast<DWORD>(exitCode));
}

void ApplicationTest::SetUp() {
    boxes_ = std::make_unique<ModalBoxWatcher>();
    application_ = std::make_unique<TApplication>();
    Application->Initialize();
    Application->SetTitle(kApplicationTitle);
    runKey_ = std::make_unique<RunKey>();
    KORVANE_REQUIRE_THROWAWAY_ENVIRONMENT();
}

void ApplicationTest::EndApplication() {
    application_.reset();
    // Values of the run that outlive its windows.
    AppRegistry.reset();
    SelectedLetter.clear();
    SelectedIndex = 0;
}

void ApplicationTest::TearDown() {
    EndApplication();
    if (!IsSkipped()) {
        for (const auto& request : elevator_.Take()) {
            ADD_FAILURE() << "an elevation nobody expected: " << ::testing::PrintToString(request);
        }
        for (const SeenBox& box : boxes_->Take()) {
            ADD_FAILURE() << "a message box nobody expected: "
                          << ::testing::PrintToString(box.text);
        }
    }
    boxes_.reset();
    // The key takes changes again before its values are put back; a lock the
    // test's body made itself is gone by now.
    UnlockRunKey();
    elevator_.lock = nullptr;
    runKey_.reset();
    EXPECT_TRUE(ThreadWindows().empty()) << "windows left behind";
    EXPECT_EQ(Form1, nullptr);
    EXPECT_EQ(Form2, nullptr);
    EXPECT_EQ(Form3, nullptr);
}

void ApplicationTest::RestartApplication() {
    EndApplication();
    application_ = std::make_unique<TApplication>();
    Application->Initialize();
    Application->SetTitle(kApplicationTitle);
}

void ApplicationTest::ResetRunKey() {
    UnlockRunKey();
    runKey_.reset();  // puts the saved values back before they are saved again
    runKey_ = std::make_unique<RunKey>();
}

void ApplicationTest::LockRunKey() {
    runKeyLock_.emplace();
    elevator_.lock = &*runKeyLock_;
}

void ApplicationTest::UnlockRunKey() {
    if (runKeyLock_) {
        elevator_.lock = nullptr;
        runKeyLock_.reset();
    }
}

void ApplicationTest::CreateForms(std::uint32_t driveMask) {
    Application->CreateForm(Form1,
                            MainWindowServices{.driveMask = [driveMask] { return driveMask; },
                                               .elevate = elevator_.AsElevator(),
                                               .elevatesToOwnFullToken = elevatesToOwnFullToken_});
    Application->CreateForm(Form2);
    Application->CreateForm(Form3);
    boxes_->Watch(Form1->Handle());
}

void ApplicationTest::ShowMainForm() {
    Application->MainForm()->Show();
    EXPECT_TRUE(ShownAndSettled(Application->MainForm()->Handle()))
        << "the main window was not shown, painted and settled";
}

namespace {

BOOL CALLBACK CollectOwnWindows(HWND window, LPARAM context) {
    const std::wstring name = ClassName(window);
    if (name.starts_with(L"Korvane") || name == L"#32770" ||
        _wcsicmp(name.c_str(), TOOLTIPS_CLASSW) == 0) {
        reinterpret_cast<std::vector<HWND>*>(context)->push_back(window);
    }
    return TRUE;
}

}  // namespace

std::vector<HWND> ThreadWindows() {
    std::vector<HWND> windows;
    EnumThreadWindows(GetCurrentThreadId(), CollectOwnWindows, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

RECT RectInParent(HWND control) {
    RECT rect{};
    GetWindowRect(control, &rect);
    MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

HWND PointerWindow(const TControl& control) {
    return control.IsGraphic() ? control.ParentWindow() : control.Handle();
}

RECT PlaceOf(const TControl& control) {
    return control.IsGraphic() ? control.BoundsRect() : control.ClientRect();
}

POINT CentreOf(const TControl& control) {
    const RECT place = PlaceOf(control);
    return {(place.left + place.right) / 2, (place.top + place.bottom) / 2};
}

RECT RectInParent(const TControl& control) {
    RECT rect = control.IsGraphic() ? control.BoundsRect() : RectInParent(control.Handle());
    if (const TControl* panel = control.GraphicParent()) {
        const RECT corner = panel->BoundsRect();
        OffsetRect(&rect, -corner.left, -corner.top);
    }
    return rect;
}

void ClickAt(const TControl& control) {
    ClickAt(PointerWindow(control), CentreOf(control));
}

void ClickWithInput(const TControl& control, int presses) {
    ClickWithInput(PointerWindow(control), CentreOf(control), presses);
}

void ClickAt(HWND window, POINT point) {
    const LPARAM position = MAKELPARAM(point.x, point.y);
    SendMessageW(window, WM_MOUSEMOVE, 0, position);
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, position);
    SendMessageW(window, WM_LBUTTONUP, 0, position);
}

POINT ClientCentre(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    return {client.right / 2, client.bottom / 2};
}

namespace {
ULONGLONG lastInputPress = 0;
}  // namespace

void SendClicksAt(POINT screenPoint, int presses) {
    SetCursorPos(screenPoint.x, screenPoint.y);
    std::vector<INPUT> input(static_cast<size_t>(2 * presses));
    for (size_t index = 0; index < input.size(); ++index) {
        input[index].type = INPUT_MOUSE;
        input[index].mi.dwFlags = index % 2 == 0 ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
    }
    SendInput(static_cast<UINT>(input.size()), input.data(), sizeof(INPUT));
}

void ClickWithInput(HWND window, POINT point, int presses) {
    ClientToScreen(window, &point);
    // The presses reach the queue a moment after SendInput returns: an empty
    // queue right after it says nothing. Wait to see them taken, then for
    // what they brought about.
    InputTaken taken;
    SendClicksAt(point, presses);
    lastInputPress = GetTickCount64();
    EXPECT_TRUE(taken.SettledAfter(0, 2 * presses))
        << "the program took " << taken.Buttons() << " of the " << 2 * presses
        << " button messages of the click";
}

void WaitOutDoubleClickTime() {
    const UINT doubleClickTime = GetDoubleClickTime();
    const ULONGLONG due = lastInputPress + doubleClickTime + 50;
    PumpUntil([due] { return GetTickCount64() > due; },
              std::chrono::milliseconds(doubleClickTime + 1000));
}

void PressKey(WORD key) {
    HWND focus = GetFocus();
    const UINT scan = MapVirtualKeyW(key, MAPVK_VK_TO_VSC);
    PostMessageW(focus, WM_KEYDOWN, key, 1 | (scan << 16));
    PostMessageW(focus, WM_KEYUP, key, 1 | (scan << 16) | 0xC0000000u);
    Application->ProcessMessages();
}

void TypeKey(WORD key) {
    INPUT input[2] = {};
    input[0].type = input[1].type = INPUT_KEYBOARD;
    input[0].ki.wVk = input[1].ki.wVk = key;
    input[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, input, sizeof(INPUT));
}

namespace {

struct BrowserSearch {
    DWORD thread;
    HWND owner;
    HWND found = nullptr;
};

BOOL CALLBACK FindBrowser(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<BrowserSearch*>(context);
    if (GetWindowThreadProcessId(window, nullptr) == search->thread && IsWindowVisible(window) &&
        ClassName(window) == L"#32770" && GetWindow(window, GW_OWNER) == search->owner &&
        IsFolderBrowser(window)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

std::wstring FromUtf8(const std::string& text) {
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                        length);
    return wide;
}

}  // namespace

HWND FindFolderBrowser(DWORD uiThread, HWND owner) {
    BrowserSearch search{uiThread, owner};
    EnumWindows(FindBrowser, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

SubstRuns::SubstRuns() : drivesBefore_(GetLogicalDrives()) {
    wchar_t folder[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, folder);
    wchar_t file[MAX_PATH + 1] = {};
    GetTempFileNameW(folder, L"sub", 0, file);  // made empty, unique
    logPath_ = file;
    SetEnvironmentVariableW(L"KORVANE_SUBST_LOG", logPath_.c_str());
}

SubstRuns::~SubstRuns() {
    EXPECT_TRUE(WaitUntilIdle()) << "a subst process did not end";
    SetEnvironmentVariableW(L"KORVANE_SUBST_LOG", nullptr);
    DeleteFileW(logPath_.c_str());
    const DWORD added = GetLogicalDrives() & ~drivesBefore_;
    for (int bit = 0; bit < 26; ++bit) {
        if (added & (1u << bit)) {
            const wchar_t drive[] = {static_cast<wchar_t>(L'A' + bit), L':', L'\0'};
            DefineDosDeviceW(DDD_REMOVE_DEFINITION, drive, nullptr);
        }
    }
    EXPECT_EQ(GetLogicalDrives() & ~drivesBefore_, 0u) << "a drive left defined";
}

bool SubstRuns::WaitUntilIdle(std::chrono::milliseconds limit) {
    return PumpUntil([] { return !ProcessRunning(L"subst.exe"); }, limit);
}

std::vector<std::wstring> SubstRuns::Commands() const {
    EXPECT_TRUE(WaitUntilIdle());
    std::ifstream log(std::filesystem::path(logPath_), std::ios::binary);
    std::stringstream bytes;
    bytes << log.rdbuf();
    std::vector<std::wstring> lines;
    std::wstringstream text(FromUtf8(bytes.str()));
    for (std::wstring line; std::getline(text, line);) {
        lines.push_back(line);
    }
    return lines;
}

bool DriveDefined(const std::wstring& letter) {
    return letter.size() == 1 && ((GetLogicalDrives() >> (letter[0] - L'A')) & 1u) != 0;
}

std::vector<std::wstring> RealFreeNames() {
    return FreeNames(InstalledLetters(GetLogicalDrives()));
}

namespace {

// Copies a 32-bit picture of width x height drawn by draw(dc) into pixels.
std::vector<std::uint32_t> Capture(int width, int height, const std::function<void(HDC)>& draw) {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB};
    void* bits = nullptr;
    window_dc screen(nullptr);
    unique_hbitmap bitmap(CreateDIBSection(screen.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    unique_memory_dc dc(CreateCompatibleDC(screen.get()));
    {
        selected_object selected(dc.get(), bitmap.get());
        draw(dc.get());
        GdiFlush();
    }
    const auto* pixels = static_cast<const std::uint32_t*>(bits);
    return {pixels, pixels + static_cast<size_t>(width) * height};
}

}  // namespace

Picture Picture::Printed(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    Picture picture;
    picture.width_ = rect.right - rect.left;
    picture.height_ = rect.bottom - rect.top;
    picture.pixels_ =
        Capture(picture.width_, picture.height_, [window](HDC dc) { PrintWindow(window, dc, 0); });
    return picture;
}

Picture Picture::Printed(const TControl& control) {
    if (!control.IsGraphic()) {
        return Printed(control.Handle());
    }
    const RECT place = control.BoundsRect();
    Picture picture;
    picture.width_ = place.right - place.left;
    picture.height_ = place.bottom - place.top;
    picture.pixels_ = Capture(picture.width_, picture.height_, [&](HDC dc) {
        SetViewportOrgEx(dc, -place.left, -place.top, nullptr);
        SendMessageW(control.ParentWindow(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc),
                     PRF_CLIENT);
    });
    return picture;
}

Picture Picture::Shown(HWND window) {
    RedrawWindow(window, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    return OnScreen(window);
}

Picture Picture::OnScreen(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    Picture picture;
    picture.width_ = client.right;
    picture.height_ = client.bottom;
    picture.pixels_ = Capture(picture.width_, picture.height_, [&](HDC dc) {
        // Without DCX_CLIPCHILDREN: the children's pixels are read too.
        HDC shown = GetDCEx(window, nullptr, DCX_CACHE);
        BitBlt(dc, 0, 0, picture.width_, picture.height_, shown, 0, 0, SRCCOPY);
        ReleaseDC(window, shown);
    });
    return picture;
}

RECT Picture::BoundsOf(const std::function<bool(COLORREF)>& match) const {
    RECT found{width_, height_, -1, -1};
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            if (match(At(x, y))) {
                found = {std::min<LONG>(found.left, x), std::min<LONG>(found.top, y),
                         std::max<LONG>(found.right, x + 1), std::max<LONG>(found.bottom, y + 1)};
            }
        }
    }
    return found;
}

bool Picture::Shows(COLORREF color) const {
    return BoundsOf([color](COLORREF pixel) { return pixel == color; }).right > 0;
}

int Picture::CountOtherThan(COLORREF color, const RECT& rect) const {
    int count = 0;
    for (int y = rect.top; y < rect.bottom; ++y) {
        for (int x = rect.left; x < rect.right; ++x) {
            count += At(x, y) != color;
        }
    }
    return count;
}

bool ProcessRunning(const wchar_t* program) {
    const unique_file snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) {
        return false;
    }
    PROCESSENTRY32W entry{sizeof entry};
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
         more = Process32NextW(snapshot.get(), &entry)) {
        if (_wcsicmp(entry.szExeFile, program) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace korvane::ui::testing
