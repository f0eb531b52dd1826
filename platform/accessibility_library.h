#pragma once

#include <windows.h>
#include <ole2.h>
#include <oleacc.h>

#include <string>

namespace korvane::accessibility {

// What screen readers are answered through: the accessibility library
// (oleacc) and the automation one (oleaut32, for the strings). Neither is a
// KnownDLL: both are loaded from System32, and only when a client first asks
// for an object, never at start.

// Hands an object to the client that sent WM_GETOBJECT; a failure code
// (negative) where the library is missing.
LRESULT LresultFromObject(REFIID riid, WPARAM wParam, IUnknown* object);
// The system's own object for a window (OBJID_WINDOW...).
HRESULT CreateStdAccessibleObject(HWND window, LONG objectId, REFIID riid, void** object);
// A string for a client, which frees it; null where the library is missing.
BSTR AllocString(const std::wstring& text);

// COM for the calling thread, once: calls from other processes then arrive
// through its message loop, on this thread. False when it could not start.
bool StartComForThisThread();

}  // namespace korvane::accessibility
