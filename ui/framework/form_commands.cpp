#include <utility>

#include "ui/framework/form.h"
#include "ui/framework/guard.h"

namespace korvane::ui {
namespace {

// Where the system menu's Close is; -1 when it has none.
int PositionOfClose(HMENU menu) {
    const int count = GetMenuItemCount(menu);
    for (int position = 0; position < count; ++position) {
        if (GetMenuItemID(menu, position) == SC_CLOSE) {
            return position;
        }
    }
    return -1;
}

UINT ModifiersHeld() {
    UINT held = 0;
    held |= GetKeyState(VK_CONTROL) < 0 ? MOD_CONTROL : 0;
    held |= GetKeyState(VK_SHIFT) < 0 ? MOD_SHIFT : 0;
    held |= GetKeyState(VK_MENU) < 0 ? MOD_ALT : 0;
    return held;
}

BOOL CALLBACK TellOfNewColors(HWND child, LPARAM) {
    SendMessageW(child, WM_SYSCOLORCHANGE, 0, 0);
    return TRUE;
}

}  // namespace

void TForm::AddCommand(FormCommand command) {
    const size_t index = commands_.size();
    const bool inMenu = !command.menuText.empty();
    const std::wstring text = command.menuText;
    commands_.push_back(std::move(command));
    if (!inMenu) {
        return;
    }
    HMENU menu = GetSystemMenu(Handle(), FALSE);
    if (!menu) {
        return;
    }
    const UINT id = CommandMenuId(index);
    const int close = PositionOfClose(menu);
    if (close < 0) {
        AppendMenuW(menu, MF_STRING, id, text.c_str());
    } else if (!commandSeparatorAdded_) {
        // Ours, then a separator, then Close.
        InsertMenuW(menu, close, MF_BYPOSITION | MF_STRING, id, text.c_str());
        InsertMenuW(menu, close + 1, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
        commandSeparatorAdded_ = true;
    } else {
        InsertMenuW(menu, close - 1, MF_BYPOSITION | MF_STRING, id, text.c_str());
    }
    UpdateCommands();
}

void TForm::UpdateCommands() {
    HMENU menu = nullptr;
    for (size_t index = 0; index < commands_.size(); ++index) {
        const FormCommand& command = commands_[index];
        if (command.menuText.empty() || !command.checked) {
            continue;
        }
        if (!menu && !(menu = GetSystemMenu(Handle(), FALSE))) {
            return;
        }
        CheckMenuItem(menu, CommandMenuId(index),
                      MF_BYCOMMAND | (command.checked() ? MF_CHECKED : MF_UNCHECKED));
    }
}

bool TForm::Usable() const {
    return IsWindowEnabled(Handle()) && !IsIconic(Handle());
}

bool TForm::HandleShortCut(const MSG& message) {
    if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN) {
        return false;
    }
    // Held down, a key repeats: a command runs once per press.
    const bool repeat = (message.lParam & (1 << 30)) != 0;
    const UINT modifiers = ModifiersHeld();
    for (const FormCommand& command : commands_) {
        if (command.key == 0 || command.key != message.wParam || command.modifiers != modifiers) {
            continue;
        }
        if (Usable() && !repeat && command.action) {
            Guarded(command.action);
        }
        return true;  // taken even when not run: no control acts on it instead
    }
    return false;
}

bool TForm::RunMenuCommand(WPARAM systemCommand) {
    const UINT id = static_cast<UINT>(systemCommand) & 0xFFF0;
    for (size_t index = 0; index < commands_.size(); ++index) {
        if (!commands_[index].menuText.empty() && CommandMenuId(index) == id) {
            if (Usable() && commands_[index].action) {
                commands_[index].action();  // within the window procedure's guard
            }
            return true;
        }
    }
    return false;
}

void TForm::RepaintForNewColors(bool colorsChanged) {
    if (colorsChanged) {
        // The system tells only top-level windows; the controls' windows
        // keep brushes and pictures of the old colours until told.
        EnumChildWindows(Handle(), TellOfNewColors, 0);
    }
    RedrawWindow(Handle(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

}  // namespace korvane::ui
