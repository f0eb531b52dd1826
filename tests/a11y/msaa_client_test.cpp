// Korvane read from outside, as a screen reader reads it: a separate process
// that starts korvane.exe and walks its windows through Microsoft Active
// Accessibility (AccessibleObjectFromWindow, AccessibleChildren,
// AccessibleObjectFromPoint, SetWinEventHook), performs default actions and
// checks what they did, and hooks the events while a user ticks a free name,
// maps a folder and removes the drive again with real input.
#include <windows.h>
#include <oleacc.h>
#include <psapi.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "core/drive_names.h"
#include "platform/handles.h"
#include "tests/platform/saved_run_key.h"
#include "ui/about_values.h"

namespace {

using namespace std::chrono_literals;

constexpr wchar_t kMainTitle[] = L"Korvane v 2.0 Vista";
constexpr wchar_t kFolderTitle[] = L"Выбор директории";
constexpr wchar_t kAboutTitle[] = L"О программе";
constexpr wchar_t kRunKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

// Handles the messages waiting (out-of-context WinEvents come as messages)
// until the condition holds or the time is up.
bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 20s) {
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(limit.count());
    for (;;) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (condition()) {
            return true;
        }
        if (GetTickCount64() >= end) {
            return false;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

// A COM reference, released at the end.
template <typename T>
class Ref {
  public:
    Ref() = default;
    explicit Ref(T* pointer) : pointer_(pointer) {}
    Ref(const Ref& other) : pointer_(other.pointer_) {
        if (pointer_) {
            pointer_->AddRef();
        }
    }
    Ref& operator=(Ref other) {
        std::swap(pointer_, other.pointer_);
        return *this;
    }
    ~Ref() {
        if (pointer_) {
            pointer_->Release();
        }
    }
    T* get() const { return pointer_; }
    T* operator->() const { return pointer_; }
    T** put() { return &pointer_; }
    explicit operator bool() const { return pointer_ != nullptr; }

  private:
    T* pointer_ = nullptr;
};

std::wstring Take(BSTR text) {
    std::wstring taken = text ? std::wstring(text, SysStringLen(text)) : std::wstring();
    SysFreeString(text);
    return taken;
}

VARIANT ChildId(long id) {
    VARIANT child;
    child.vt = VT_I4;
    child.lVal = id;
    return child;
}

// One element as a client sees it: an object and a child id in it.
struct Element {
    Ref<IAccessible> object;
    long id = CHILDID_SELF;

    std::wstring Name() const { return Text(&IAccessible::get_accName); }
    std::wstring Value() const { return Text(&IAccessible::get_accValue); }
    std::wstring Description() const { return Text(&IAccessible::get_accDescription); }
    std::wstring DefaultAction() const { return Text(&IAccessible::get_accDefaultAction); }
    std::wstring Shortcut() const { return Text(&IAccessible::get_accKeyboardShortcut); }
    // One of the object's texts about this element; "" when it has none.
    std::wstring Text(HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, BSTR*)) const {
        BSTR text = nullptr;
        (object.get()->*get)(ChildId(id), &text);
        return Take(text);
    }
    long Role() const {
        VARIANT role{};
        return SUCCEEDED(object->get_accRole(ChildId(id), &role)) && role.vt == VT_I4 ? role.lVal
                                                                                      : -1;
    }
    long State() const {
        VARIANT state{};
        return SUCCEEDED(object->get_accState(ChildId(id), &state)) && state.vt == VT_I4
                   ? state.lVal
                   : -1;
    }
    RECT Location() const {
        long left = 0, top = 0, width = 0, height = 0;
        object->accLocation(&left, &top, &width, &height, ChildId(id));
        return {left, top, left + width, top + height};
    }
    HRESULT DoDefaultAction() const { return object->accDoDefaultAction(ChildId(id)); }
};

// An element from the VARIANT a client is handed: an object of its own, or a
// child id of its parent.
std::optional<Element> ElementOf(const Ref<IAccessible>& parent, VARIANT& child) {
    if (child.vt == VT_I4) {
        return Element{parent, child.lVal};
    }
    if (child.vt == VT_DISPATCH && child.pdispVal) {
        Ref<IAccessible> object;
        child.pdispVal->QueryInterface(__uuidof(IAccessible),
                                       reinterpret_cast<void**>(object.put()));
        child.pdispVal->Release();
        if (object) {
            return Element{object, CHILDID_SELF};
        }
    }
    return std::nullopt;
}

std::vector<Element> Children(const Element& parent) {
    long count = 0;
    parent.object->get_accChildCount(&count);
    std::vector<VARIANT> children(static_cast<size_t>(count));
    long obtained = 0;
    if (count == 0 ||
        FAILED(AccessibleChildren(parent.object.get(), 0, count, children.data(), &obtained))) {
        return {};
    }
    std::vector<Element> elements;
    for (long index = 0; index < obtained; ++index) {
        if (auto element = ElementOf(parent.object, children[static_cast<size_t>(index)])) {
            elements.push_back(*element);
        }
    }
    return elements;
}

Element ClientOf(HWND window) {
    Element element;
    AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                               reinterpret_cast<void**>(element.object.put()));
    return element;
}

std::optional<Element> AtPoint(POINT point) {
    Element element;
    VARIANT child{};
    if (FAILED(AccessibleObjectFromPoint(point, element.object.put(), &child))) {
        return std::nullopt;
    }
    if (child.vt == VT_I4) {
        element.id = child.lVal;
    }
    return element;
}

std::string Utf8(const std::wstring& text) {
    std::string bytes(static_cast<size_t>(text.size() * 4), '\0');
    bytes.resize(static_cast<size_t>(
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(),
                            static_cast<int>(bytes.size()), nullptr, nullptr)));
    return bytes;
}

// The client area of a window on the screen.
RECT ClientOnScreen(HWND window) {
    RECT rect{};
    GetClientRect(window, &rect);
    MapWindowPoints(window, HWND_DESKTOP, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

POINT Middle(const RECT& rect) {
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

// Runs a function at the end of the scope, however it is left.
class Finally {
  public:
    explicit Finally(std::function<void()> action) : action_(std::move(action)) {}
    ~Finally() { action_(); }
    Finally(const Finally&) = delete;
    Finally& operator=(const Finally&) = delete;

  private:
    std::function<void()> action_;
};

// Real input, as the user gives it.
void ClickAt(POINT point) {
    SetCursorPos(point.x, point.y);
    INPUT input[2] = {};
    input[0].type = input[1].type = INPUT_MOUSE;
    input[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    input[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, input, sizeof(INPUT));
}

void Type(const std::wstring& text) {
    for (wchar_t character : text) {
        INPUT input[2] = {};
        input[0].type = input[1].type = INPUT_KEYBOARD;
        input[0].ki.wScan = input[1].ki.wScan = character;
        input[0].ki.dwFlags = KEYEVENTF_UNICODE;
        input[1].ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
        SendInput(2, input, sizeof(INPUT));
    }
}

void PressKey(WORD key) {
    INPUT input[2] = {};
    input[0].type = input[1].type = INPUT_KEYBOARD;
    input[0].ki.wVk = input[1].ki.wVk = key;
    input[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, input, sizeof(INPUT));
}

// Korvane started for a test and ended with it.
class Korvane {
  public:
    Korvane() {
        std::wstring commandLine =
            L"\"" + std::filesystem::path(KORVANE_EXE_PATH).wstring() + L"\"";
        STARTUPINFOW startup{sizeof startup};
        if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                            nullptr, &startup, &process_)) {
            return;
        }
        CloseHandle(process_.hThread);
        PumpUntil([this] { return (main_ = Window(kMainTitle)) != nullptr; }, 60s);
    }
    ~Korvane() {
        if (!process_.hProcess) {
            return;
        }
        if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
            TerminateProcess(process_.hProcess, 0);
            WaitForSingleObject(process_.hProcess, 10000);
        }
        CloseHandle(process_.hProcess);
    }
    Korvane(const Korvane&) = delete;
    Korvane& operator=(const Korvane&) = delete;

    HWND Main() const { return main_; }
    HANDLE Process() const { return process_.hProcess; }
    DWORD Id() const { return process_.dwProcessId; }
    bool Ended() const { return WaitForSingleObject(process_.hProcess, 0) == WAIT_OBJECT_0; }

    // The program's visible top-level window of that title.
    HWND Window(const wchar_t* title) const {
        struct Search {
            DWORD process;
            const wchar_t* title;
            HWND found;
        } search{process_.dwProcessId, title, nullptr};
        EnumWindows(
            [](HWND window, LPARAM data) -> BOOL {
                auto& s = *reinterpret_cast<Search*>(data);
                DWORD owner = 0;
                GetWindowThreadProcessId(window, &owner);
                wchar_t text[128] = {};
                GetWindowTextW(window, text, 128);
                if (owner == s.process && IsWindowVisible(window) &&
                    s.title == std::wstring(text)) {
                    s.found = window;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

    // Whether the program has loaded a DLL of that name.
    bool HasLoaded(const wchar_t* name) const {
        HMODULE modules[512] = {};
        DWORD bytes = 0;
        if (!EnumProcessModules(process_.hProcess, modules, sizeof modules, &bytes)) {
            return false;
        }
        for (DWORD index = 0; index < bytes / sizeof(HMODULE); ++index) {
            wchar_t file[MAX_PATH] = {};
            GetModuleBaseNameW(process_.hProcess, modules[index], file, MAX_PATH);
            if (_wcsicmp(file, name) == 0) {
                return true;
            }
        }
        return false;
    }

  private:
    PROCESS_INFORMATION process_{};
    HWND main_ = nullptr;
};

int Dpi(HWND window) {
    return static_cast<int>(GetDpiForWindow(window));
}

// What a client must find of one element. Places are design pixels (96 DPI)
// in the form's client area: a panel's corner, then the control's own place
// in it, each scaled on its own as the program does.
struct Expected {
    std::wstring name;
    long role;
    long statesSet = 0;
    long statesClear = 0;
    std::optional<std::wstring> value;
    std::wstring description;
    std::wstring defaultAction;
    std::wstring shortcut;
    std::optional<RECT> place;  // left, top, width, height
    POINT panel{};
};

RECT ExpectedOnScreen(HWND form, const Expected& expected) {
    const int dpi = Dpi(form);
    const RECT client = ClientOnScreen(form);
    const RECT& place = *expected.place;
    const auto scale = [dpi](long pixels) { return MulDiv(pixels, dpi, 96); };
    const long left = client.left + scale(expected.panel.x) + scale(place.left);
    const long top = client.top + scale(expected.panel.y) + scale(place.top);
    return {left, top, left + scale(place.right), top + scale(place.bottom)};
}

std::string StatesText(long states) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%lx", static_cast<unsigned long>(states));
    return text;
}

void ExpectElements(HWND form, const std::vector<Element>& found,
                    const std::vector<Expected>& expected) {
    ASSERT_EQ(found.size(), expected.size());
    for (size_t index = 0; index < expected.size(); ++index) {
        const Element& element = found[index];
        const Expected& want = expected[index];
        SCOPED_TRACE(Utf8(want.name) + " (element " + std::to_string(index + 1) + ")");
        EXPECT_EQ(element.Name(), want.name);
        EXPECT_EQ(element.Role(), want.role);
        const long state = element.State();
        EXPECT_EQ(state & want.statesSet, want.statesSet) << StatesText(state);
        EXPECT_EQ(state & want.statesClear, 0) << StatesText(state);
        if (want.value) {
            EXPECT_EQ(element.Value(), *want.value);
        }
        EXPECT_EQ(element.Description(), want.description);
        EXPECT_EQ(element.DefaultAction(), want.defaultAction);
        EXPECT_EQ(element.Shortcut(), want.shortcut);
        if (want.place) {
            const RECT at = element.Location();
            const RECT expectedAt = ExpectedOnScreen(form, want);
            EXPECT_TRUE(EqualRect(&at, &expectedAt))
                << "at " << at.left << "," << at.top << " " << at.right - at.left << "x"
                << at.bottom - at.top << ", expected " << expectedAt.left << "," << expectedAt.top
                << " " << expectedAt.right - expectedAt.left << "x"
                << expectedAt.bottom - expectedAt.top;
        }
    }
}

constexpr long kStatic = ROLE_SYSTEM_STATICTEXT;
constexpr long kButton = ROLE_SYSTEM_PUSHBUTTON;
constexpr long kReadOnly = STATE_SYSTEM_READONLY;
constexpr long kInvisible = STATE_SYSTEM_INVISIBLE;
constexpr long kUnavailable = STATE_SYSTEM_UNAVAILABLE;
constexpr wchar_t kPress[] = L"Нажать";

// The main window's elements in reading order, in its narrow (wide = false)
// or wide view.
std::vector<Expected> MainWindowElements(bool wide) {
    const long outOfView = wide ? 0 : kInvisible;
    const long inView = wide ? kInvisible : 0;
    return {
        {L"Установленные",
         kStatic,
         kReadOnly,
         kInvisible,
         {},
         L"",
         L"",
         L"",
         RECT{10, 16, 9, 113},
         {5, 8}},
        {L"Установленные",
         ROLE_SYSTEM_LIST,
         STATE_SYSTEM_FOCUSABLE,
         kInvisible,
         {},
         L"",
         L"",
         L"",
         RECT{30, 24, 41, 105},
         {5, 8}},
        {L"Выбор имени",
         kStatic,
         kReadOnly,
         kInvisible,
         {},
         L"",
         L"",
         L"",
         RECT{8, 16, 17, 113},
         {100, 8}},
        {L"Выбор имени",
         ROLE_SYSTEM_LIST,
         STATE_SYSTEM_FOCUSABLE,
         kInvisible | kUnavailable,
         {},
         L"",
         L"",
         L"",
         RECT{30, 16, 49, 113},
         {100, 8}},
        {L"Дополнительная информация",
         kButton,
         wide ? STATE_SYSTEM_EXPANDED : STATE_SYSTEM_COLLAPSED,
         kInvisible | (wide ? STATE_SYSTEM_COLLAPSED : STATE_SYSTEM_EXPANDED),
         {},
         L"",
         kPress,
         L"Ctrl+D",
         RECT{8, 16, 28, 17},
         {205, 8}},
        {L"Закрыть",
         kButton,
         0,
         kInvisible,
         {},
         L"",
         kPress,
         L"Alt+F4",
         RECT{6, 64, 33, 19},
         {205, 8}},
        {L"О программе",
         kButton,
         0,
         kInvisible,
         {},
         L"",
         kPress,
         L"F1",
         RECT{6, 112, 33, 19},
         {205, 8}},
        {L"Список дисков", ROLE_SYSTEM_TEXT, kReadOnly | outOfView, inView, L"", L"", L"", L"",
         RECT{272, 8, 329, 113}},
        {L"Выбранный диск", ROLE_SYSTEM_TEXT, kReadOnly | outOfView, inView, L"", L"", L"", L"",
         RECT{304, 136, 41, 22}},
        {L"Удалить выделенный диск",
         kButton,
         outOfView,
         inView | kUnavailable,
         {},
         L"Удаляет диск, выбранный в списке дисков: выберите его строку щелчком мыши или "
         L"перейдите в список клавишей Tab и выберите строку стрелками; буква диска появится в "
         L"поле рядом с кнопкой.",
         kPress,
         L"",
         RECT{368, 136, 201, 25}},
    };
}

std::vector<Expected> FolderWindowElements(const std::wstring& path) {
    const std::wstring prompt = L"Укажите папку для которой следует назначить диск";
    return {
        {prompt, kStatic, kReadOnly, kInvisible, {}, L"", L"", L"", RECT{16, 16, 289, 14}},
        {prompt, ROLE_SYSTEM_TEXT, STATE_SYSTEM_FOCUSABLE, kReadOnly | kInvisible, path, L"", L"",
         L"", RECT{16, 40, 297, 22}},
        {L"Обзор",
         kButton,
         STATE_SYSTEM_FOCUSABLE,
         kInvisible | STATE_SYSTEM_DEFAULT,
         {},
         L"",
         kPress,
         L"",
         RECT{32, 72, 75, 25}},
        {L"OK",
         kButton,
         STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_DEFAULT,
         kInvisible,
         {},
         L"",
         kPress,
         L"",
         RECT{128, 72, 75, 25}},
        {L"Отмена",
         kButton,
         STATE_SYSTEM_FOCUSABLE,
         kInvisible | STATE_SYSTEM_DEFAULT,
         {},
         L"",
         kPress,
         L"",
         RECT{224, 72, 75, 25}},
    };
}

std::wstring WebAddressShown() {
    std::wstring address = korvane::ui::kMakerWebAddress;
    if (address.ends_with(L'/')) {
        address.pop_back();
    }
    return address;
}

std::vector<Expected> AboutWindowElements() {
    const std::wstring mail = korvane::ui::kMakerMailAddress;
    const long link = STATE_SYSTEM_LINKED | STATE_SYSTEM_FOCUSABLE;
    return {
        {L"Korvane v 2.0 Vista",
         kStatic,
         kReadOnly,
         kInvisible,
         {},
         L"Программа для создания дисков из папок",
         L"",
         L"",
         RECT{0, 0, 327, 41}},
        {L"Win98, ME,2000, NT, XP, 2003, Vista", kStatic, kReadOnly, kInvisible, {}, L"", L"", L""},
        {L"Фотография",
         ROLE_SYSTEM_GRAPHIC,
         kReadOnly,
         kInvisible,
         {},
         L"",
         L"",
         L"",
         RECT{14, 55, 71, 98}},
        {korvane::ui::kCreditLine, kStatic, kReadOnly, kInvisible, {}, L"", L"", L""},
        {WebAddressShown(), ROLE_SYSTEM_LINK, link, kInvisible, WebAddressShown() + L"/", L"",
         L"Перейти", L""},
        {mail, ROLE_SYSTEM_LINK, link, kInvisible, L"mailto:" + mail, L"", L"Перейти", L""},
        {L"OK",
         kButton,
         STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_DEFAULT,
         kInvisible,
         {},
         L"",
         kPress,
         L"",
         RECT{152, 136, 75, 25}},
    };
}

std::vector<std::wstring> Names(const std::vector<Element>& elements) {
    std::vector<std::wstring> names;
    for (const Element& element : elements) {
        names.push_back(element.Name());
    }
    return names;
}

// The Run key's value for a drive name, if any.
std::optional<std::wstring> RunValue(const std::wstring& name) {
    wchar_t data[1024] = {};
    DWORD size = sizeof data - sizeof(wchar_t);
    if (RegGetValueW(HKEY_LOCAL_MACHINE, kRunKey, name.c_str(), RRF_RT_REG_SZ, nullptr, data,
                     &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return std::wstring(data);
}

bool DriveExists(const std::wstring& name) {
    return (GetLogicalDrives() >> (name[0] - L'A')) & 1u;
}

class ScreenReaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        ASSERT_TRUE(korvane_.Main()) << "Korvane's main window did not come up";
        // Shown, and done with its start.
        WaitForInputIdle(korvane_.Process(), 10000);
        // The 144 DPI run's display.
        if (const char* dpi = getenv("KORVANE_LOGPIXELS")) {
            ASSERT_EQ(Dpi(korvane_.Main()), atoi(dpi));
        }
    }
    void TearDown() override { CoUninitialize(); }

    Element MainClient() const { return ClientOf(korvane_.Main()); }
    Element Child(const Element& parent, size_t index) const {
        const std::vector<Element> children = Children(parent);
        return index < children.size() ? children[index] : Element{};
    }
    bool WidthIs(int designWidth) const {
        RECT rect{};
        GetWindowRect(korvane_.Main(), &rect);
        return rect.right - rect.left == MulDiv(designWidth, Dpi(korvane_.Main()), 96);
    }

    Korvane korvane_;
};

TEST_F(ScreenReaderTest, NothingIsMadeForScreenReadersUntilOneAsks) {
    EXPECT_FALSE(korvane_.HasLoaded(L"oleacc.dll"));
    EXPECT_EQ(MainClient().Name(), kMainTitle);
    EXPECT_TRUE(korvane_.HasLoaded(L"oleacc.dll"));
}

TEST_F(ScreenReaderTest, TheMainWindowShowsEveryElementInReadingOrderInBothViews) {
    const Element client = MainClient();
    EXPECT_EQ(client.Name(), kMainTitle);
    EXPECT_EQ(client.Role(), ROLE_SYSTEM_CLIENT);
    ExpectElements(korvane_.Main(), Children(client), MainWindowElements(false));

    // The lists' items: the installed letters, the free names as check buttons.
    const std::vector<std::wstring> installed = korvane::InstalledLetters(GetLogicalDrives());
    const std::vector<std::wstring> free = korvane::FreeNames(installed);
    const Element letters = Child(client, 1);
    const Element names = Child(client, 3);
    EXPECT_EQ(Names(Children(letters)), installed);
    EXPECT_EQ(Names(Children(names)), free);
    for (const Element& item : Children(letters)) {
        EXPECT_EQ(item.Role(), ROLE_SYSTEM_LISTITEM);
        EXPECT_EQ(item.DefaultAction(), L"");
    }
    for (const Element& item : Children(names)) {
        EXPECT_EQ(item.Role(), ROLE_SYSTEM_CHECKBUTTON);
        EXPECT_EQ(item.State() & (STATE_SYSTEM_CHECKED | kUnavailable), 0);
        EXPECT_EQ(item.DefaultAction(), L"Отметить");
    }

    // A windowed element is the very object its window answers with, so a
    // client walking the windows meets it once, not twice.
    HWND window = nullptr;
    ASSERT_EQ(WindowFromAccessibleObject(names.object.get(), &window), S_OK);
    ASSERT_NE(window, korvane_.Main());
    const Element fromWindow = ClientOf(window);
    Ref<IUnknown> a, b;
    names.object->QueryInterface(__uuidof(IUnknown), reinterpret_cast<void**>(a.put()));
    fromWindow.object->QueryInterface(__uuidof(IUnknown), reinterpret_cast<void**>(b.put()));
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(Names(Children(fromWindow)), free);

    // The detail toggle's default action: the wide view, told as expanded.
    EXPECT_EQ(Child(client, 4).DoDefaultAction(), S_OK);
    ASSERT_TRUE(PumpUntil([this] { return WidthIs(619); }));
    ExpectElements(korvane_.Main(), Children(client), MainWindowElements(true));
    EXPECT_EQ(Child(client, 4).DoDefaultAction(), S_OK);
    ASSERT_TRUE(PumpUntil([this] { return WidthIs(270); }));
    ExpectElements(korvane_.Main(), Children(client), MainWindowElements(false));
}

// Wine's browser and mailer settings pointed at a command while it lives;
// what was there before is put back, or taken away again, on every path.
class WineBrowserSettings {
  public:
    explicit WineBrowserSettings(const std::string& command) {
        DWORD disposition = 0;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            key_.put(), &disposition) != ERROR_SUCCESS) {
            return;
        }
        createdKey_ = disposition == REG_CREATED_NEW_KEY;
        ready_ = true;
        for (const wchar_t* name : kValues) {
            Saved& saved = saved_.emplace_back();
            DWORD size = 0;
            if (RegQueryValueExW(key_.get(), name, nullptr, &saved.type, nullptr, &size) ==
                ERROR_SUCCESS) {
                saved.bytes.resize(size);
                saved.exists = RegQueryValueExW(key_.get(), name, nullptr, &saved.type,
                                                saved.bytes.data(), &size) == ERROR_SUCCESS;
                saved.bytes.resize(size);
            }
        }
        for (const char* name : {"Browsers", "Mailers"}) {
            ready_ =
                ready_ && RegSetValueExA(key_.get(), name, 0, REG_SZ,
                                         reinterpret_cast<const BYTE*>(command.c_str()),
                                         static_cast<DWORD>(command.size() + 1)) == ERROR_SUCCESS;
        }
    }
    ~WineBrowserSettings() {
        for (size_t index = 0; index < saved_.size(); ++index) {
            const Saved& saved = saved_[index];
            if (saved.exists) {
                RegSetValueExW(key_.get(), kValues[index], 0, saved.type, saved.bytes.data(),
                               static_cast<DWORD>(saved.bytes.size()));
            } else {
                RegDeleteValueW(key_.get(), kValues[index]);
            }
        }
        if (createdKey_) {
            key_.reset();
            RegDeleteKeyW(HKEY_CURRENT_USER, kKey);
        }
    }
    WineBrowserSettings(const WineBrowserSettings&) = delete;
    WineBrowserSettings& operator=(const WineBrowserSettings&) = delete;

    bool Ready() const noexcept { return ready_; }

  private:
    static constexpr wchar_t kKey[] = L"Software\\Wine\\WineBrowser";
    static constexpr const wchar_t* kValues[] = {L"Browsers", L"Mailers"};
    struct Saved {
        bool exists = false;
        DWORD type = REG_NONE;
        std::vector<BYTE> bytes;
    };

    korvane::unique_hkey key_;
    std::vector<Saved> saved_;
    bool createdKey_ = false;
    bool ready_ = false;
};

TEST_F(ScreenReaderTest, TheAboutWindowAndItsLinksAreReachedThroughDefaultActions) {
    ASSERT_EQ(Child(MainClient(), 6).DoDefaultAction(), S_OK);  // " !"
    HWND about = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (about = korvane_.Window(kAboutTitle)) != nullptr; }));
    const Element client = ClientOf(about);
    EXPECT_EQ(client.Name(), kAboutTitle);
    EXPECT_EQ(client.Role(), ROLE_SYSTEM_DIALOG) << "read as a dialog when it opens";
    ExpectElements(about, Children(client), AboutWindowElements());
    SetForegroundWindow(about);
    for (const Element& element : Children(client)) {
        SCOPED_TRACE(Utf8(element.Name()));
        const auto found = AtPoint(Middle(element.Location()));
        ASSERT_TRUE(found);
        EXPECT_EQ(found->Name(), element.Name());
        EXPECT_EQ(found->Role(), element.Role());
    }

    // Wine hands an address to the browser named in its settings: a script
    // that writes it down.
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring output = std::wstring(temp) + L"korvane-a11y-address.txt";
    const std::wstring script = std::wstring(temp) + L"korvane-a11y-address.sh";
    using UnixName = char*(CDECL*)(const wchar_t*);
    const auto unixName = reinterpret_cast<UnixName>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!unixName) {
        GTEST_SKIP() << "the opened address is recorded only under Wine";
    }
    char* outputUnix = unixName(output.c_str());
    char* scriptUnix = unixName(script.c_str());
    {
        std::ofstream file(std::filesystem::path(script), std::ios::binary);
        file << "printf %s \"$1\" > '" << outputUnix << ".part' && mv '" << outputUnix << ".part' '"
             << outputUnix << "'\n";
    }
    std::string command = std::string("/bin/sh \"") + scriptUnix + "\"";
    HeapFree(GetProcessHeap(), 0, outputUnix);
    HeapFree(GetProcessHeap(), 0, scriptUnix);
    const Finally removeFiles([&] {
        DeleteFileW(output.c_str());
        DeleteFileW(script.c_str());
    });
    const WineBrowserSettings settings(command);
    ASSERT_TRUE(settings.Ready());
    const std::wstring addresses[] = {WebAddressShown() + L"/",
                                      L"mailto:" + std::wstring(korvane::ui::kMakerMailAddress)};
    for (size_t link = 0; link < 2; ++link) {
        SCOPED_TRACE(Utf8(addresses[link]));
        DeleteFileW(output.c_str());
        EXPECT_EQ(Child(client, 4 + link).DoDefaultAction(), S_OK);
        ASSERT_TRUE(PumpUntil(
            [&] { return GetFileAttributesW(output.c_str()) != INVALID_FILE_ATTRIBUTES; }, 30s));
        std::ifstream file(std::filesystem::path(output), std::ios::binary);
        const std::string opened{std::istreambuf_iterator<char>(file),
                                 std::istreambuf_iterator<char>()};
        EXPECT_EQ(opened, Utf8(addresses[link]));
    }

    // OK's default action closes the window, as a click does.
    EXPECT_EQ(Child(client, 6).DoDefaultAction(), S_OK);
    EXPECT_TRUE(PumpUntil([&] { return !IsWindowVisible(about); }));
    EXPECT_TRUE(Child(client, 6).State() & kInvisible);
}

TEST_F(ScreenReaderTest, AFreeNamesDefaultActionTicksItAndTheFolderWindowOpens) {
    const Element names = Child(MainClient(), 3);
    const Element first = Children(names).front();
    const std::wstring letter = first.Name();
    EXPECT_EQ(first.DoDefaultAction(), S_OK);
    HWND folder = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (folder = korvane_.Window(kFolderTitle)) != nullptr; }));
    EXPECT_TRUE(PumpUntil([this] { return WidthIs(619); }));
    EXPECT_TRUE(first.State() & STATE_SYSTEM_CHECKED);
    EXPECT_TRUE(first.State() & STATE_SYSTEM_SELECTED) << "the name ticked is the one selected";
    EXPECT_EQ(first.DefaultAction(), L"Снять отметку");
    EXPECT_TRUE(names.State() & kUnavailable) << "locked while the folder window is open";
    EXPECT_EQ(first.DoDefaultAction(), E_FAIL) << "a locked list takes no tick";

    const Element client = ClientOf(folder);
    EXPECT_EQ(client.Name(), kFolderTitle);
    EXPECT_EQ(client.Role(), ROLE_SYSTEM_DIALOG) << "read as a dialog when it opens";
    const std::vector<Element> elements = Children(client);
    ExpectElements(folder, elements,
                   FolderWindowElements(elements.size() > 1 ? elements[1].Value() : L""));
    // A screen reader's "move focus here", on the object itself: «Обзор»
    // takes the keyboard focus; nothing of it can be selected.
    const Element browse = Child(client, 2);
    ASSERT_EQ(browse.Name(), L"Обзор");
    ASSERT_FALSE(browse.State() & STATE_SYSTEM_FOCUSED);
    EXPECT_EQ(browse.object->accSelect(SELFLAG_TAKEFOCUS, ChildId(browse.id)), S_OK);
    EXPECT_TRUE(PumpUntil([&] { return (browse.State() & STATE_SYSTEM_FOCUSED) != 0; }));
    EXPECT_EQ(browse.object->accSelect(SELFLAG_TAKESELECTION, ChildId(browse.id)), E_INVALIDARG);
    // Cancel's default action: the window goes, the list is released.
    EXPECT_EQ(Child(client, 4).DoDefaultAction(), S_OK);
    EXPECT_TRUE(PumpUntil([&] { return !IsWindowVisible(folder); }));
    EXPECT_TRUE(PumpUntil([&] { return !(names.State() & kUnavailable); }));
    EXPECT_FALSE(first.State() & STATE_SYSTEM_CHECKED);
    EXPECT_EQ(Children(names).front().Name(), letter);
}

TEST_F(ScreenReaderTest, APointInTheMiddleOfAnElementFindsThatElement) {
    EXPECT_EQ(Child(MainClient(), 4).DoDefaultAction(), S_OK);  // all in view
    ASSERT_TRUE(PumpUntil([this] { return WidthIs(619); }));
    SetForegroundWindow(korvane_.Main());
    const std::vector<Expected> expected = MainWindowElements(true);
    for (const Expected& element : expected) {
        SCOPED_TRACE(Utf8(element.name));
        auto found = AtPoint(Middle(ExpectedOnScreen(korvane_.Main(), element)));
        ASSERT_TRUE(found);
        if (element.role == ROLE_SYSTEM_LIST && found->id != CHILDID_SELF) {
            found->id = CHILDID_SELF;  // an item of that list: the list is its object
        }
        EXPECT_EQ(found->Name(), element.name);
        EXPECT_EQ(found->Role(), element.role);
    }
    // An item of a list, by its own place.
    const Element names = Child(MainClient(), 3);
    const Element second = Children(names).at(1);
    const auto item = AtPoint(Middle(second.Location()));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->Name(), second.Name());
    EXPECT_EQ(item->Role(), ROLE_SYSTEM_CHECKBUTTON);
    // Blank space below the last installed letter: the list itself, no item.
    const Element installed = Child(MainClient(), 1);
    const std::vector<Element> letters = Children(installed);
    ASSERT_FALSE(letters.empty());
    const RECT last = letters.back().Location();
    const RECT list = installed.Location();
    const POINT blank{(last.left + last.right) / 2,
                      last.bottom + MulDiv(7, Dpi(korvane_.Main()), 96)};
    ASSERT_LT(blank.y, list.bottom - MulDiv(4, Dpi(korvane_.Main()), 96)) << "no blank space";
    const auto space = AtPoint(blank);
    ASSERT_TRUE(space);
    EXPECT_EQ(space->id, CHILDID_SELF) << "an item found below the last one";
    EXPECT_EQ(space->Role(), ROLE_SYSTEM_LIST);
    // The form between its elements.
    const RECT client = ClientOnScreen(korvane_.Main());
    const auto form = AtPoint({client.left + MulDiv(2, Dpi(korvane_.Main()), 96),
                               client.bottom - MulDiv(2, Dpi(korvane_.Main()), 96)});
    ASSERT_TRUE(form);
    EXPECT_EQ(form->Name(), kMainTitle);
    EXPECT_EQ(form->id, CHILDID_SELF);
}

TEST_F(ScreenReaderTest, AnObjectKeptAfterTheProgramEndedAnswersOnlyErrors) {
    const Element client = MainClient();
    const Element names = Child(client, 3);
    EXPECT_EQ(Child(client, 5).DoDefaultAction(), S_OK);  // "X" closes the program
    ASSERT_TRUE(PumpUntil([this] { return korvane_.Ended(); }));
    DWORD exitCode = 1;
    GetExitCodeProcess(korvane_.Process(), &exitCode);
    EXPECT_EQ(exitCode, 0u) << "it ended as a click on X ends it";
    long count = 7;
    EXPECT_TRUE(FAILED(client.object->get_accChildCount(&count)));
    BSTR name = nullptr;
    EXPECT_TRUE(FAILED(names.object->get_accName(ChildId(1), &name)));
    EXPECT_TRUE(FAILED(names.object->accDoDefaultAction(ChildId(1))));
}

// What a client hears while a user works: each event read back at once, as
// a screen reader does.
struct Heard {
    DWORD event;
    long role;
    std::wstring name;
    long state;
    std::wstring value;
};
std::vector<Heard>* heard = nullptr;
// Every event the hook was called with, whatever its object.
int eventsHeard = 0;

void CALLBACK Listen(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD,
                     DWORD) {
    ++eventsHeard;
    if (!heard || object != OBJID_CLIENT) {
        return;
    }
    Element element;
    VARIANT id{};
    if (FAILED(AccessibleObjectFromEvent(window, static_cast<DWORD>(object),
                                         static_cast<DWORD>(child), element.object.put(), &id))) {
        return;
    }
    element.id = id.vt == VT_I4 ? id.lVal : CHILDID_SELF;
    heard->push_back({event, element.Role(), element.Name(), element.State(), element.Value()});
}

// Handles the events until all that Korvane's thread raised before now have
// been heard. A message sent to its main window is answered only once that
// thread is back in its message loop, done with what it was handling, and
// each event it raised by then is already queued to this thread (the system
// queues an out-of-context event as it is raised): the answer is the marker.
// Waited for until two answers in a row bring no new event, so that what a
// message Korvane posted itself raises is heard too. A check that something
// was heard at most once then sees every repeat. False when not in time.
bool HeardAllRaisedBefore(HWND main, std::chrono::milliseconds limit = 20s) {
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(limit.count());
    int before = eventsHeard;
    for (int quiet = 0; quiet < 2;) {
        const ULONGLONG now = GetTickCount64();
        DWORD_PTR answer = 0;
        if (now >= end || !SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_NORMAL,
                                               static_cast<UINT>(end - now), &answer)) {
            return false;
        }
        PumpUntil([] { return true; }, 0ms);  // what was queued before the answer
        quiet = eventsHeard == before ? quiet + 1 : 0;
        before = eventsHeard;
    }
    return true;
}

int HeardCount(const std::vector<Heard>& events, DWORD event, const std::wstring& name,
               const std::function<bool(const Heard&)>& also = nullptr) {
    int count = 0;
    for (const Heard& one : events) {
        if (one.event == event && one.name == name && (!also || also(one))) {
            ++count;
        }
    }
    return count;
}

bool HeardOne(const std::vector<Heard>& events, DWORD event, const std::wstring& name,
              const std::function<bool(const Heard&)>& also = nullptr) {
    return HeardCount(events, event, name, also) > 0;
}

// An event that the system's own control raises on Windows (a list box its
// items' focus and selection, an edit its value changes) and the program
// leaves to it: heard once there. Wine's controls raise none of these, so
// here it may not be heard at all; never twice.
void ExpectFromTheSystemAtMostOnce(const std::vector<Heard>& events, DWORD event,
                                   const std::wstring& name, const char* what,
                                   const std::function<bool(const Heard&)>& also = nullptr) {
    const int count = HeardCount(events, event, name, also);
    EXPECT_LE(count, 1) << what << ": heard twice";
    if (count == 0) {
        std::printf(
            "note: %s not heard: this system's control does not raise it (Windows's "
            "does)\n",
            what);
    }
}

TEST_F(ScreenReaderTest, EventsTellATickAMappingAndARemovalAsTheUserMakesThem) {
    // Korvane records and removes a real entry and drive here.
    KORVANE_REQUIRE_THROWAWAY_ENVIRONMENT();
    const korvane::testing::SavedRunKey runKey;
    // A folder to map, and the first free name.
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"korvane-a11y-folder";
    CreateDirectoryW(folder.c_str(), nullptr);
    const Finally removeFolder([&] { RemoveDirectoryW(folder.c_str()); });
    const Element names = Child(MainClient(), 3);
    const Element first = Children(names).front();
    const std::wstring letter = first.Name();
    ASSERT_FALSE(RunValue(letter)) << "the Run key already has " << Utf8(letter);
    ASSERT_FALSE(DriveExists(letter));

    std::vector<Heard> events;
    heard = &events;
    const HWINEVENTHOOK hook = SetWinEventHook(EVENT_MIN, EVENT_MAX, nullptr, Listen, korvane_.Id(),
                                               0, WINEVENT_OUTOFCONTEXT);
    ASSERT_TRUE(hook);
    // Whatever happens below: nothing more heard, nothing left behind (the
    // entry goes with the saved key).
    const Finally cleanup([&] {
        UnhookWinEvent(hook);
        heard = nullptr;
        if (DriveExists(letter)) {
            DefineDosDeviceW(DDD_REMOVE_DEFINITION, (letter + L":").c_str(), nullptr);
        }
    });

    // The user clicks the first name's tick box, types the folder over the
    // selected path, presses Return.
    const RECT item = first.Location();
    const int dpi = Dpi(korvane_.Main());
    ClickAt({item.left + MulDiv(8, dpi, 96), (item.top + item.bottom) / 2});
    HWND folderWindow = nullptr;
    ASSERT_TRUE(
        PumpUntil([&] { return (folderWindow = korvane_.Window(kFolderTitle)) != nullptr; }));
    const Element path = Child(ClientOf(folderWindow), 1);
    ASSERT_TRUE(PumpUntil([&] { return path.State() & STATE_SYSTEM_FOCUSED; }));
    Type(folder);
    ASSERT_TRUE(PumpUntil([&] { return path.Value() == folder; }));
    PressKey(VK_RETURN);
    const std::wstring line = L"  " + letter + L"  <=>  " + folder;
    const Element listing = Child(MainClient(), 7);
    ASSERT_TRUE(PumpUntil([&] { return listing.Value() == line + L"\r\n"; }, 60s))
        << Utf8(listing.Value());
    EXPECT_TRUE(PumpUntil([&] { return !IsWindowVisible(folderWindow); }));

    // The user clicks the line, then the remove button.
    SetForegroundWindow(korvane_.Main());
    const RECT lines = listing.Location();
    ClickAt({lines.left + MulDiv(40, dpi, 96), lines.top + MulDiv(9, dpi, 96)});
    const Element letterBox = Child(MainClient(), 8);
    ASSERT_TRUE(PumpUntil([&] { return letterBox.Value() == L"    " + letter; }));
    ClickAt(Middle(Child(MainClient(), 9).Location()));
    EXPECT_TRUE(PumpUntil([&] { return !RunValue(letter) && WidthIs(270); }, 60s));
    EXPECT_TRUE(PumpUntil([&] { return !DriveExists(letter); }));
    ASSERT_TRUE(HeardAllRaisedBefore(korvane_.Main())) << "the last events";

    const auto has = [](long state) {
        return [state](const Heard& h) { return (h.state & state) == state; };
    };
    const auto lacks = [](long state) {
        return [state](const Heard& h) { return !(h.state & state); };
    };
    EXPECT_TRUE(HeardOne(events, EVENT_OBJECT_STATECHANGE, letter, [&](const Heard& h) {
        return h.role == ROLE_SYSTEM_CHECKBUTTON && (h.state & STATE_SYSTEM_CHECKED);
    })) << "the tick";
    // A windowed control's enabled state, and its coming into and going out
    // of view, are its window's: Windows raises those events itself.
    ExpectFromTheSystemAtMostOnce(events, EVENT_OBJECT_STATECHANGE, L"Выбор имени",
                                  "the list locked", has(kUnavailable));
    ExpectFromTheSystemAtMostOnce(events, EVENT_OBJECT_STATECHANGE, L"Выбор имени",
                                  "the list released", lacks(kUnavailable));
    EXPECT_TRUE(HeardOne(events, EVENT_OBJECT_STATECHANGE, L"Дополнительная информация",
                         has(STATE_SYSTEM_EXPANDED)));
    EXPECT_TRUE(HeardOne(events, EVENT_OBJECT_STATECHANGE, L"Дополнительная информация",
                         has(STATE_SYSTEM_COLLAPSED)));
    for (const wchar_t* name : {L"Список дисков", L"Выбранный диск", L"Удалить выделенный диск"}) {
        SCOPED_TRACE(Utf8(name));
        ExpectFromTheSystemAtMostOnce(events, EVENT_OBJECT_SHOW, name, "shown");
        ExpectFromTheSystemAtMostOnce(events, EVENT_OBJECT_HIDE, name, "hidden");
    }
    ExpectFromTheSystemAtMostOnce(events, EVENT_OBJECT_VALUECHANGE, L"Список дисков",
                                  "the line added",
                                  [&](const Heard& h) { return h.value == line + L"\r\n"; });
    ExpectFromTheSystemAtMostOnce(events, EVENT_OBJECT_VALUECHANGE, L"Список дисков",
                                  "the line removed",
                                  [&](const Heard& h) { return h.value.empty(); });
    ExpectFromTheSystemAtMostOnce(events, EVENT_OBJECT_VALUECHANGE, L"Выбранный диск",
                                  "the letter box filled",
                                  [&](const Heard& h) { return h.value == L"    " + letter; });
    ExpectFromTheSystemAtMostOnce(events, EVENT_OBJECT_FOCUS, letter,
                                  "the focus on the ticked name",
                                  [](const Heard& h) { return h.role == ROLE_SYSTEM_CHECKBUTTON; });
    ExpectFromTheSystemAtMostOnce(events, EVENT_OBJECT_SELECTION, letter,
                                  "the ticked name selected");
    if (HasFailure()) {  // what was heard instead
        for (const Heard& h : events) {
            std::printf("event 0x%04lx: role %ld, state 0x%lx, %s = %s\n", h.event, h.role, h.state,
                        Utf8(h.name).c_str(), Utf8(h.value).c_str());
        }
    }
}

// A keyboard user in the about window: Tab takes the focus from OK to each
// link and back, and a screen reader hears each one focused.
TEST_F(ScreenReaderTest, TheAboutWindowsLinksTakeTheFocusFromTheKeyboardAndAreHeard) {
    ASSERT_EQ(Child(MainClient(), 6).DoDefaultAction(), S_OK);  // " !"
    HWND about = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (about = korvane_.Window(kAboutTitle)) != nullptr; }));
    SetForegroundWindow(about);
    ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == about; }));
    const Element client = ClientOf(about);
    const Element ok = Child(client, 6);
    ASSERT_EQ(ok.Name(), L"OK");
    ASSERT_TRUE(PumpUntil([&] { return ok.State() & STATE_SYSTEM_FOCUSED; }))
        << "OK has the focus when the window opens";

    std::vector<Heard> events;
    heard = &events;
    const HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_FOCUS, nullptr,
                                               Listen, korvane_.Id(), 0, WINEVENT_OUTOFCONTEXT);
    ASSERT_TRUE(hook);
    const Finally unhook([&] {
        UnhookWinEvent(hook);
        heard = nullptr;
    });
    // The element with the focus, as the window's object reports it.
    const auto focusedName = [&] {
        VARIANT focus{};
        if (client.object->get_accFocus(&focus) != S_OK) {
            return std::wstring();
        }
        const auto element = ElementOf(client.object, focus);
        return element ? element->Name() : std::wstring();
    };
    for (const size_t element : {4u, 5u, 6u}) {
        const Element next = Child(client, element);
        SCOPED_TRACE(Utf8(next.Name()));
        events.clear();
        PressKey(VK_TAB);
        ASSERT_TRUE(PumpUntil([&] { return next.State() & STATE_SYSTEM_FOCUSED; }))
            << "state " << StatesText(next.State());
        EXPECT_EQ(focusedName(), next.Name());
        EXPECT_TRUE(PumpUntil([&] {
            return HeardOne(events, EVENT_OBJECT_FOCUS, next.Name(), [&](const Heard& h) {
                return h.role == next.Role() && (h.state & STATE_SYSTEM_FOCUSED);
            });
        })) << "no focus event told it";
        for (const size_t other : {4u, 5u, 6u}) {
            if (other != element) {
                EXPECT_FALSE(Child(client, other).State() & STATE_SYSTEM_FOCUSED);
            }
        }
    }
    PressKey(VK_RETURN);  // OK, focused again: the window goes
    EXPECT_TRUE(PumpUntil([&] { return !IsWindowVisible(about); }));
}

// A keyboard user in the list of drives: the line with the caret is the one
// the remove button takes, and the letter box that shows its drive is heard.
TEST_F(ScreenReaderTest, TheLetterBoxFollowsTheCaretInTheListOfDrives) {
    // Korvane must list the test's entries alone.
    KORVANE_REQUIRE_THROWAWAY_ENVIRONMENT();
    const korvane::testing::SavedRunKey runKey;  // the test's entries go with it
    const std::vector<std::wstring> names =
        korvane::FreeNames(korvane::InstalledLetters(GetLogicalDrives()));
    ASSERT_GE(names.size(), 2u);
    const std::wstring first = names[names.size() - 2];
    const std::wstring second = names.back();
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_SET_VALUE, &key),
                  ERROR_SUCCESS);
        const korvane::unique_hkey owned(key);
        for (const std::wstring& name : {first, second}) {
            const std::wstring command = L"subst " + name + L": C:\\" + name;
            ASSERT_EQ(RegSetValueExW(key, name.c_str(), 0, REG_SZ,
                                     reinterpret_cast<const BYTE*>(command.c_str()),
                                     static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t))),
                      ERROR_SUCCESS);
        }
    }
    // Started again, it lists them.
    Korvane korvane;
    ASSERT_TRUE(korvane.Main());
    WaitForInputIdle(korvane.Process(), 10000);
    const Element client = ClientOf(korvane.Main());
    const Element listing = Child(client, 7);
    const Element letterBox = Child(client, 8);
    ASSERT_EQ(listing.Name(), L"Список дисков");
    ASSERT_EQ(letterBox.Name(), L"Выбранный диск");
    ASSERT_TRUE(PumpUntil([&] { return !(listing.State() & kInvisible); }));

    std::vector<Heard> events;
    heard = &events;
    const HWINEVENTHOOK hook = SetWinEventHook(EVENT_MIN, EVENT_MAX, nullptr, Listen, korvane.Id(),
                                               0, WINEVENT_OUTOFCONTEXT);
    ASSERT_TRUE(hook);
    const Finally unhook([&] {
        UnhookWinEvent(hook);
        heard = nullptr;
    });
    SetForegroundWindow(korvane.Main());
    ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == korvane.Main(); }));
    // From the installed letters, Tab to the free names and Tab again: the
    // list of drives, its first line.
    ClickAt(Middle(Child(client, 1).Location()));
    ASSERT_TRUE(PumpUntil([&] { return Child(client, 1).State() & STATE_SYSTEM_FOCUSED; }));
    PressKey(VK_TAB);
    ASSERT_TRUE(PumpUntil([&] { return Child(client, 3).State() & STATE_SYSTEM_FOCUSED; }));
    const struct {
        WORD key;
        std::wstring name;
    } steps[] = {{VK_TAB, first}, {VK_DOWN, second}, {VK_UP, first}};
    for (const auto& step : steps) {
        SCOPED_TRACE(Utf8(step.name));
        events.clear();
        PressKey(step.key);
        ASSERT_TRUE(PumpUntil([&] { return letterBox.Value() == L"    " + step.name; }))
            << Utf8(letterBox.Value());
        EXPECT_TRUE(listing.State() & STATE_SYSTEM_FOCUSED);
        ASSERT_TRUE(HeardAllRaisedBefore(korvane.Main())) << "the step's last events";
        // The system's edit tells its new value itself, the program never a
        // second time.
        ExpectFromTheSystemAtMostOnce(
            events, EVENT_OBJECT_VALUECHANGE, L"Выбранный диск", "the letter box filled",
            [&](const Heard& h) { return h.value == L"    " + step.name; });
    }
}

}  // namespace
