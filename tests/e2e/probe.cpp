// Looks at Korvane from outside, as the end-to-end test needs it: where its
// windows and controls are on the screen, what they show, which drives exist.
//   probe window <title>       client origin and outer size: "x y width height"
//   probe controls <title>     one line per control: class, n-th of its class,
//                              screen rectangle, text (list items joined by '|')
//   probe drive <letter>       exit 0 when the drive exists
//   probe free-names           the drive names not in use, separated by spaces
//   probe target <letter>      what the drive stands for (its first device target)
//   probe box <title>          the message box of that title, if one is up: its
//                              text, then the screen point at the middle of its
//                              first button ("x y")
//   probe run-key read-only|writable
//                              the Run key's access list: as a standard user meets
//                              it on Windows (changes refused), or open to all
//   probe focus                where the keys go: the foreground window's title
//                              and class, the focused control's class and n-th
//                              of its class in that window ("-" when none)
//   probe syscommand <title> minimize|close
//                              posts the system command to the window, as a
//                              click on its caption button brings it
//   probe iconic <title>       exit 0 when the window is minimised
// Titles and texts are UTF-8.
#include <windows.h>
#include <sddl.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/drive_names.h"

namespace {

std::string Utf8(const std::wstring& text) {
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                          nullptr, 0, nullptr, nullptr);
    std::string out(bytes, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), bytes,
                        nullptr, nullptr);
    return out;
}

std::wstring Wide(const char* text) {
    const int chars = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring out(chars, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), chars);
    out.resize(chars > 0 ? chars - 1 : 0);
    return out;
}

// Finds a visible top-level window by its exact title, and of a window class
// when one is named (message boxes are dialogs of the system's class "#32770").
HWND FindVisible(const std::wstring& title, const std::wstring& className = L"") {
    struct Search {
        const std::wstring* title;
        const std::wstring* className;
        HWND found;
    } search{&title, &className, nullptr};
    EnumWindows(
        [](HWND window, LPARAM context) -> BOOL {
            auto* s = reinterpret_cast<Search*>(context);
            wchar_t text[256] = {};
            wchar_t name[64] = {};
            GetWindowTextW(window, text, 256);
            GetClassNameW(window, name, 64);
            if (IsWindowVisible(window) && *s->title == text &&
                (s->className->empty() || *s->className == name)) {
                s->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::wstring TextOf(HWND control, const std::wstring& className) {
    std::wstring text;
    if (className == L"ListBox") {
        const LRESULT count = SendMessageW(control, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            const LRESULT length = SendMessageW(control, LB_GETTEXTLEN, i, 0);
            std::wstring item(length + 1, L'\0');
            SendMessageW(control, LB_GETTEXT, i, reinterpret_cast<LPARAM>(item.data()));
            item.resize(length);
            text += (i ? L"|" : L"") + item;
        }
        return text;
    }
    const LRESULT length = SendMessageW(control, WM_GETTEXTLENGTH, 0, 0);
    text.assign(length + 1, L'\0');
    SendMessageW(control, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()));
    text.resize(length);
    std::wstring escaped;
    for (wchar_t c : text) {
        escaped += c == L'\r' ? L"\\r" : c == L'\n' ? L"\\n" : std::wstring(1, c);
    }
    return escaped;
}

// One spelling of the system classes, which report themselves in any case.
std::wstring ClassOf(HWND control) {
    wchar_t name[128] = {};
    GetClassNameW(control, name, 128);
    for (const wchar_t* known : {L"ListBox", L"Edit", L"Button"}) {
        if (_wcsicmp(name, known) == 0) {
            return known;
        }
    }
    return name;
}

int Focus() {
    HWND foreground = GetForegroundWindow();
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!foreground || !GetGUIThreadInfo(GetWindowThreadProcessId(foreground, nullptr), &info)) {
        return 1;
    }
    wchar_t title[256] = {};
    GetWindowTextW(foreground, title, 256);
    std::wstring focusClass = L"-";
    int index = -1;
    if (info.hwndFocus && info.hwndFocus != foreground && IsChild(foreground, info.hwndFocus)) {
        struct Walk {
            HWND target;
            std::wstring className;
            int index;
        } walk{info.hwndFocus, ClassOf(info.hwndFocus), 0};
        EnumChildWindows(
            foreground,
            [](HWND control, LPARAM context) -> BOOL {
                auto* w = reinterpret_cast<Walk*>(context);
                if (control == w->target) {
                    return FALSE;
                }
                w->index += ClassOf(control) == w->className ? 1 : 0;
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&walk));
        focusClass = walk.className;
        index = walk.index;
    }
    std::printf("%s\t%s\t%s\t%d\n", Utf8(title).c_str(), Utf8(ClassOf(foreground)).c_str(),
                Utf8(focusClass).c_str(), index);
    return 0;
}

int Controls(HWND window) {
    struct Walk {
        std::map<std::wstring, int> seen;
    } walk;
    EnumChildWindows(
        window,
        [](HWND control, LPARAM context) -> BOOL {
            auto* w = reinterpret_cast<Walk*>(context);
            wchar_t name[128] = {};
            GetClassNameW(control, name, 128);
            std::wstring className = name;
            // System classes report themselves in any case; one spelling here.
            if (_wcsicmp(name, L"listbox") == 0)
                className = L"ListBox";
            if (_wcsicmp(name, L"edit") == 0)
                className = L"Edit";
            if (_wcsicmp(name, L"button") == 0)
                className = L"Button";
            RECT r;
            GetWindowRect(control, &r);
            const int index = w->seen[className]++;
            std::printf("%s\t%d\t%ld %ld %ld %ld\t%s\n", Utf8(className).c_str(), index, r.left,
                        r.top, r.right, r.bottom, Utf8(TextOf(control, className)).c_str());
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&walk));
    return 0;
}

int SetRunKeyRights(const std::string& rights) {
    const wchar_t* sddl = rights == "read-only" ? L"D:P(A;;KR;;;WD)" : L"D:P(A;;KA;;;WD)";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor,
                                                              nullptr)) {
        return 1;
    }
    HKEY key = nullptr;
    LONG rc =
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", 0,
                      READ_CONTROL | WRITE_DAC, &key);
    if (rc == ERROR_SUCCESS) {
        rc = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor);
        RegCloseKey(key);
    }
    LocalFree(descriptor);
    return rc == ERROR_SUCCESS ? 0 : 1;
}

}  // namespace

int main() {
    int argc = 0;
    wchar_t** wargv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) {
        args.push_back(Utf8(wargv[i]));
    }
    LocalFree(wargv);
    const std::string command = argc > 1 ? args[1] : "";

    if ((command == "window" || command == "controls") && argc > 2) {
        HWND window = FindVisible(Wide(args[2].c_str()));
        if (!window) {
            return 1;
        }
        if (command == "controls") {
            return Controls(window);
        }
        POINT origin{0, 0};
        ClientToScreen(window, &origin);
        RECT outer;
        GetWindowRect(window, &outer);
        std::printf("%ld %ld %ld %ld\n", origin.x, origin.y, outer.right - outer.left,
                    outer.bottom - outer.top);
        return 0;
    }
    if (command == "drive" && argc > 2) {
        const int bit = args[2][0] - 'A';
        return (GetLogicalDrives() >> bit) & 1u ? 0 : 1;
    }
    if (command == "focus") {
        return Focus();
    }
    if (command == "free-names") {
        for (const std::wstring& name :
             korvane::FreeNames(korvane::InstalledLetters(GetLogicalDrives()))) {
            std::printf("%s ", Utf8(name).c_str());
        }
        std::printf("\n");
        return 0;
    }
    if (command == "target" && argc > 2) {
        wchar_t target[4096] = {};
        const std::wstring device = Wide(args[2].c_str()) + L":";
        if (!QueryDosDeviceW(device.c_str(), target, 4096)) {
            return 1;
        }
        std::printf("%s\n", Utf8(target).c_str());
        return 0;
    }
    if (command == "box" && argc > 2) {
        HWND box = FindVisible(Wide(args[2].c_str()), L"#32770");
        if (!box) {
            return 1;
        }
        wchar_t text[1024] = {};
        GetDlgItemTextW(box, 0xFFFF, text, 1024);  // the message's static text
        RECT button{};
        GetWindowRect(FindWindowExW(box, nullptr, L"Button", nullptr), &button);
        std::printf("%s\n%ld %ld\n", Utf8(text).c_str(), (button.left + button.right) / 2,
                    (button.top + button.bottom) / 2);
        return 0;
    }
    if (command == "run-key" && argc > 2) {
        return SetRunKeyRights(args[2]);
    }
    if (command == "syscommand" && argc > 3) {
        HWND window = FindVisible(Wide(args[2].c_str()));
        const WPARAM systemCommand = args[3] == "minimize" ? SC_MINIMIZE
                                     : args[3] == "close"  ? SC_CLOSE
                                                           : 0;
        return window && systemCommand && PostMessageW(window, WM_SYSCOMMAND, systemCommand, 0) ? 0
                                                                                                : 1;
    }
    if (command == "iconic" && argc > 2) {
        HWND window = FindVisible(Wide(args[2].c_str()));
        return window && IsIconic(window) ? 0 : 1;
    }
    std::fprintf(stderr,
                 "usage: probe window|controls <title> | drive <letter> | free-names | focus | "
                 "target <letter> | box <title> | run-key read-only|writable | "
                 "syscommand <title> minimize|close | iconic <title>\n");
    return 2;
}
