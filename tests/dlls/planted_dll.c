/* A DLL planted beside a program under the name of a system DLL, as a
 * download can land beside a program unpacked in Downloads. Whenever a
 * process loads it, it leaves a marker beside itself, "<its name>.loaded",
 * holding the path of the program that loaded it. */
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    (void)reserved;
    if (reason != DLL_PROCESS_ATTACH) {
        return TRUE;
    }
    wchar_t marker[MAX_PATH + 16];
    const DWORD length = GetModuleFileNameW(instance, marker, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return TRUE;
    }
    lstrcatW(marker, L".loaded");
    wchar_t program[MAX_PATH];
    const DWORD programLength = GetModuleFileNameW(NULL, program, MAX_PATH);
    HANDLE file = CreateFileW(marker, GENERIC_WRITE, FILE_SHARE_READ, NULL, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(file, program, programLength * sizeof(wchar_t), &written, NULL);
        CloseHandle(file);
    }
    return TRUE;
}
