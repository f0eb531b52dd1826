#pragma once

#include <windows.h>

#include <string>

namespace korvane {

// Hands an address (a web page, "mailto:...") to the shell, which opens it in
// the user's browser or mail program with its default action. The outcome is
// not looked at: with no program for the address nothing happens.
void OpenAddress(HWND parent, const std::wstring& address);

}  // namespace korvane
