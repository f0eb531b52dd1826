#pragma once

#include <string>

namespace korvane::ui {

// The plain message box: the application title as caption, the text, one "OK"
// button, no icon, centred on the screen, modal to all of the program's windows.
// It belongs to the active window of the program (or the main window), which
// has the activation and the focus back when it is dismissed.
void ShowMessage(const std::wstring& text);

// The error box's text: a full stop is added only when the message's last
// character sorts after '.', so messages ending in a quote or a bracket stand.
std::wstring ErrorBoxText(std::wstring message);

// The error box: as the plain message box, with the stop icon.
void ShowErrorBox(const std::wstring& message) noexcept;

}  // namespace korvane::ui
