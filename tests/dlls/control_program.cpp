// Imports msimg32 as korvane.exe once did. Started beside a planted
// msimg32.dll with the search order of Windows, it loads the planted copy:
// the proof that the search order the test sets is in force. It draws
// through the import (TransparentBlt), and exits with 0 when that worked.
#include <windows.h>

int wmain() {
    HDC source = CreateCompatibleDC(nullptr);
    HDC target = CreateCompatibleDC(nullptr);
    HBITMAP sourceBitmap = CreateCompatibleBitmap(source, 4, 4);
    HBITMAP targetBitmap = CreateCompatibleBitmap(target, 4, 4);
    HGDIOBJ oldSource = SelectObject(source, sourceBitmap);
    HGDIOBJ oldTarget = SelectObject(target, targetBitmap);
    const BOOL drawn = TransparentBlt(target, 0, 0, 4, 4, source, 0, 0, 4, 4, RGB(255, 0, 255));
    SelectObject(source, oldSource);
    SelectObject(target, oldTarget);
    DeleteObject(sourceBitmap);
    DeleteObject(targetBitmap);
    DeleteDC(source);
    DeleteDC(target);
    return drawn ? 0 : 1;
}
