// A stand-in for the system's subst, for test prefixes whose own subst maps
// nothing: "subst L: path" defines the drive, "subst L: /D" removes it. As
// Windows' subst does, a drive is defined with the object manager's raw
// target: "\??\C:\folder" for a folder on a drive, "\??\UNC\server\share\folder"
// for a network folder "\\server\share\folder".
// When KORVANE_SUBST_LOG names a file, each command line is appended to it;
// when KORVANE_SUBST_CONSOLE_LOG does, whether it had a console window.
// When KORVANE_SUBST_MAPS_TO names a folder, a map command maps that folder
// instead and still succeeds: a subst that went wrong without saying so.
// When KORVANE_SUBST_REMOVAL is "fail", a removal fails and the drive stays,
// as for a drive in use.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cwctype>
#include <string>

#include "platform/handles.h"

namespace {

int Fail(const std::wstring& message) {
    std::fwprintf(stdout, L"%ls\n", message.c_str());
    return 1;
}

// Appends a line to the file the environment variable names, if it is set.
void AppendToLog(const wchar_t* variable, const std::string& utf8Line) {
    wchar_t logPath[MAX_PATH];
    if (!GetEnvironmentVariableW(variable, logPath, MAX_PATH)) {
        return;
    }
    const korvane::unique_file file(CreateFileW(logPath, FILE_APPEND_DATA,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file) {
        DWORD written = 0;
        WriteFile(file.get(), utf8Line.data(), static_cast<DWORD>(utf8Line.size()), &written,
                  nullptr);
    }
}

void LogCommandLine() {
    const std::wstring line = std::wstring(GetCommandLineW()) + L"\n";
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()),
                                          nullptr, 0, nullptr, nullptr);
    std::string utf8(bytes, '\0');
    WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), utf8.data(), bytes,
                        nullptr, nullptr);
    AppendToLog(L"KORVANE_SUBST_LOG", utf8);
}

// Whether the stand-in was started with a console window ("console") or
// without one ("none").
void LogConsole() {
    AppendToLog(L"KORVANE_SUBST_CONSOLE_LOG", GetConsoleWindow() ? "console\n" : "none\n");
}

bool DriveExists(wchar_t letter) {
    return (GetLogicalDrives() >> (letter - L'A')) & 1u;
}

}  // namespace

// A subst that goes wrong once the drive is there: KORVANE_SUBST_AFTER_MAPPING
// "fail" reports a failure all the same, "hang" never ends; "slow" succeeds
// after two seconds.
int AfterMapping() {
    wchar_t then[16] = {};
    GetEnvironmentVariableW(L"KORVANE_SUBST_AFTER_MAPPING", then, 16);
    if (std::wstring(then) == L"fail") {
        return 1;
    }
    if (std::wstring(then) == L"hang") {
        Sleep(INFINITE);
    }
    if (std::wstring(then) == L"slow") {
        Sleep(2000);
    }
    return 0;
}

int main() {
    LogConsole();
    LogCommandLine();
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc != 3) {
        return Fail(L"Incorrect number of parameters - " +
                    std::wstring(argc > 1 && argv ? argv[1] : L""));
    }
    std::wstring drive = argv[1];
    std::wstring target = argv[2];
    LocalFree(argv);

    if (drive.size() != 2 || drive[1] != L':' || std::towupper(drive[0]) < L'A' ||
        std::towupper(drive[0]) > L'Z') {
        return Fail(L"Invalid parameter - " + drive);
    }
    drive[0] = static_cast<wchar_t>(std::towupper(drive[0]));
    if (target == L"/D" || target == L"/d") {
        wchar_t removal[16] = {};
        GetEnvironmentVariableW(L"KORVANE_SUBST_REMOVAL", removal, 16);
        if (std::wstring(removal) == L"fail") {
            return Fail(L"Cannot remove the drive: it is in use");
        }
        if (!DriveExists(drive[0]) ||
            !DefineDosDeviceW(DDD_REMOVE_DEFINITION, drive.c_str(), nullptr)) {
            return Fail(L"Invalid parameter - " + drive);
        }
        return 0;
    }
    if (DriveExists(drive[0])) {
        return Fail(L"Drive already SUBSTed");
    }
    wchar_t instead[MAX_PATH];
    if (GetEnvironmentVariableW(L"KORVANE_SUBST_MAPS_TO", instead, MAX_PATH)) {
        target = instead;
    }
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return Fail(L"Path not found - " + target);
    }
    wchar_t full[32768];
    const DWORD length = GetFullPathNameW(target.c_str(), 32768, full, nullptr);
    if (length == 0 || length >= 32768) {
        return Fail(L"Path not found - " + target);
    }
    const std::wstring path(full, length);
    std::wstring rawTarget;
    if (path.starts_with(L"\\\\") && !path.starts_with(L"\\\\?\\") &&
        !path.starts_with(L"\\\\.\\")) {
        rawTarget = L"\\??\\UNC\\" + path.substr(2);
    } else if (path.size() >= 3 && path[1] == L':' && path[2] == L'\\') {
        rawTarget = L"\\??\\" + path;
    } else {
        return Fail(L"Invalid parameter - " + target);
    }
    if (!DefineDosDeviceW(DDD_RAW_TARGET_PATH, drive.c_str(), rawTarget.c_str())) {
        return Fail(L"Path not found - " + target);
    }
    return AfterMapping();
}
