// The forms of a start-up request, for the parser's tests in the core and for
// the elevated run's in the platform: one table, read by each against its own
// side (the parser refuses or takes the form; the elevated run refuses it
// without a change, or carries it out).
#pragma once

#include <string>
#include <vector>

#include "core/commands.h"
#include "core/startup_request.h"

namespace korvane::testing {

// Full folder paths a set takes, whether or not they exist where the
// elevated run looks, on a drive letter or on a network share. `absent` is a
// drive name the elevated session lacks.
inline std::vector<std::wstring> AcceptedRequestFolders(const std::wstring& absent) {
    return {
        L"C:\\Temp",
        L"D:\\My Music",
        L"C:\\",
        L"c:\\temp",
        L"C:\\Фото",
        L"C:\\照片",
        L"C:\\x&calc",
        L"C:\\Tom & Jerry",
        L"C:\\Nowhere\\at all",        // not there: the user's session checked it
        absent + L":\\Shared Work",    // a letter the elevated session lacks
        L"\\\\server\\share",          // a share's own root
        L"\\\\server\\share\\folder",  // a folder on it
        L"\\\\fileserver\\Общая папка",
        L"\\\\192.168.0.7\\Общая папка\\Фото 2024",
    };
}

struct RequestForm {
    const char* why;
    std::vector<std::wstring> arguments;
};

// Every form refused, for the drive name `letter` of the table; `other` is
// another name of it. A set of `letter` is the only change any of them names
// (besides the names outside the table), so that a side that carries one out
// shows it on that entry.
inline std::vector<RequestForm> RefusedRequestForms(const std::wstring& letter,
                                                    const std::wstring& other) {
    const std::wstring set(kSetStartupEntryVerb);
    const std::wstring del(kDeleteStartupEntryVerb);
    const std::wstring flag(kForAdministratorsFlag);
    const std::wstring subst = L"subst " + letter + L": ";
    const std::wstring command = MapCommand(letter, L"D:\\My Music");
    // What a delete carries: the data the window listed.
    const std::wstring data = subst + L"C:\\Temp";
    std::wstring lower = letter;
    lower[0] = static_cast<wchar_t>(lower[0] - L'A' + L'a');
    return {
        {"nothing", {}},
        {"another verb", {L"/write", letter, subst + L"C:\\Temp"}},
        {"another verb to delete", {L"/delete", letter, data}},
        {"the verb in capitals", {L"/SET-STARTUP-ENTRY", letter, subst + L"C:\\Temp"}},
        {"a verb alone", {set}},
        {"no command", {set, letter}},
        {"an extra argument", {set, letter, subst + L"C:\\Temp", L"x"}},
        {"an extra argument to delete", {del, letter, data, L"x"}},
        {"a delete without its data", {del, letter}},
        {"a delete of empty data", {del, letter, L""}},
        {"a delete of data that maps nothing", {del, letter, L"C:\\Vendor\\updater.exe"}},
        {"a delete of data that merely holds subst", {del, letter, L"subst"}},
        {"a delete of the removal form", {del, letter, subst + L"/D"}},
        {"a delete with the verb in capitals", {L"/DELETE-STARTUP-ENTRY", letter, data}},
        {"a name outside the table", {set, L"A", L"subst A: C:\\Temp"}},
        {"a name outside the table to delete", {del, L"A", L"subst A: C:\\Temp"}},
        {"a lower-case name", {set, lower, L"subst " + lower + L": C:\\Temp"}},
        {"a two-letter name", {set, letter + other, L"subst " + letter + other + L": C:\\Temp"}},
        {"a name with its colon", {del, letter + L":", data}},
        {"delete of an empty name", {del, L"", data}},
        {"delete of a lower-case name", {del, lower, data}},
        {"a command for another letter", {set, letter, L"subst " + other + L": C:\\Temp"}},
        {"another program", {set, letter, L"calc.exe"}},
        {"another program running subst", {set, letter, L"cmd /c " + subst + L"C:\\Temp"}},
        {"subst with its path", {set, letter, L"C:\\Windows\\system32\\" + subst + L"C:\\Temp"}},
        {"the removal form", {set, letter, subst + L"/D"}},
        {"a relative folder", {set, letter, subst + L"Temp"}},
        {"a drive-relative folder", {set, letter, subst + L"C:Temp"}},
        {"a folder from the current drive's root", {set, letter, subst + L"\\Temp"}},
        {"a trailing backslash", {set, letter, subst + L"C:\\Temp\\"}},
        {"a share with a trailing backslash", {set, letter, subst + L"\\\\server\\share\\"}},
        {"a path with ..", {set, letter, subst + L"C:\\Temp\\..\\Windows"}},
        {"a path ending in ..", {set, letter, subst + L"C:\\Temp\\.."}},
        {"a path with .", {set, letter, subst + L"C:\\.\\Temp"}},
        {"a share above itself", {set, letter, subst + L"\\\\server\\share\\.."}},
        {"an empty part", {set, letter, subst + L"C:\\Temp\\\\x"}},
        {"forward slashes", {set, letter, subst + L"C:/Temp"}},
        {"a wildcard", {set, letter, subst + L"C:\\Te?p"}},
        {"a stream", {set, letter, subst + L"C:\\Temp:stream"}},
        {"a server without a share", {set, letter, subst + L"\\\\server"}},
        {"an empty server", {set, letter, subst + L"\\\\\\share"}},
        {"the long-path form", {set, letter, subst + L"\\\\?\\C:\\Temp"}},
        {"the long-path form of a share", {set, letter, subst + L"\\\\?\\UNC\\server\\share"}},
        {"a device path", {set, letter, subst + L"\\\\.\\C:\\Temp"}},
        {"an object-manager path", {set, letter, subst + L"\\??\\C:\\Temp"}},
        {"a path the system would complete otherwise", {set, letter, subst + L"C:\\Temp."}},
        {"a path ending in a space the system would drop",
         {set, letter, subst + L"\"C:\\My Temp \""}},
        {"quotes without a space", {set, letter, subst + L"\"C:\\Temp\""}},
        {"no quotes round a space", {set, letter, subst + L"D:\\My Music"}},
        {"a second command after &", {set, letter, subst + L"C:\\Temp & calc"}},
        {"a second command after |", {set, letter, subst + L"C:\\Temp|calc"}},
        {"quotes closed early", {set, letter, subst + L"\"C:\\Temp\" & calc \""}},
        {"a quote inside", {set, letter, subst + L"\"C:\\Tom \" Jerry\""}},
        {"a second space after the colon", {set, letter, subst + L" C:\\Temp"}},
        {"a leading space", {set, letter, L" " + subst + L"C:\\Temp"}},
        {"upper-case SUBST", {set, letter, L"SUBST " + letter + L": C:\\Temp"}},
        {"too long to run at log-on", {set, letter, subst + L"C:\\Temp" + std::wstring(260, L'x')}},
        {"too long to run at log-on, on a share",
         {set, letter, subst + L"\\\\server\\share\\" + std::wstring(250, L'x')}},
        // The one optional argument: last, once, exactly written; the forms
        // before it as strict as without it.
        {"the flag alone", {flag}},
        {"the flag first", {flag, set, letter, command}},
        {"the flag first to delete", {flag, del, letter, data}},
        {"the flag before the command", {set, letter, flag, command}},
        {"the flag before the name", {del, flag, letter, data}},
        {"the flag before the data", {del, letter, flag, data}},
        {"the flag twice", {set, letter, command, flag, flag}},
        {"the flag twice to delete", {del, letter, data, flag, flag}},
        {"the flag as the data", {del, letter, flag}},
        {"something after the flag", {set, letter, command, flag, L"x"}},
        {"something after the flag to delete", {del, letter, data, flag, L"x"}},
        {"the flag in capitals", {set, letter, command, L"/FOR-ADMINISTRATORS"}},
        {"the flag in capitals to delete", {del, letter, data, L"/FOR-ADMINISTRATORS"}},
        {"the flag with a trailing space", {set, letter, command, flag + L" "}},
        {"the flag with a dash", {del, letter, data, L"-for-administrators"}},
        {"the flag shortened", {del, letter, data, L"/for-administrator"}},
        {"the flag as the command", {set, letter, flag}},
        {"the flag and another program", {set, letter, L"calc.exe", flag}},
        {"the flag and a second command", {set, letter, subst + L"C:\\Temp & calc", flag}},
        {"the flag and a path with ..", {set, letter, subst + L"C:\\Temp\\..", flag}},
        {"the flag and a name outside the table", {del, L"A", L"subst A: C:\\Temp", flag}},
        {"the flag and the verb alone", {del, flag}},
    };
}

}  // namespace korvane::testing
