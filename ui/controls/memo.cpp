#include "ui/controls/memo.h"

#include <windowsx.h>
#include <oleacc.h>

#include <algorithm>

namespace korvane::ui {

TMemo::TMemo(TWinControl& parent, const MemoParams& params)
    : TControl(parent, params.control),
      readOnly_(params.readOnly),
      wordWrap_(params.wordWrap),
      keysPickLines_(params.keysPickLines) {
    DWORD style = WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL | ES_NOHIDESEL;
    style |= params.readOnly ? ES_READONLY : ES_WANTRETURN;
    style |= params.wordWrap ? 0 : ES_AUTOHSCROLL;
    style |= params.horizontalScrollBar ? WS_HSCROLL : 0;
    style |= params.verticalScrollBar ? WS_VSCROLL : 0;
    style |= params.control.tabOrder >= 0 ? WS_TABSTOP : 0;
    CreateSystemControl(L"EDIT", style, WS_EX_CLIENTEDGE);
}

void TMemo::WindowMade() {
    // Lines added before the window was made left the caret after them.
    if (caretAtEnd_) {
        const int end = TextLength();
        Select(end, end);
    }
}

std::wstring TMemo::Text() const {
    return Caption();
}

void TMemo::Clear() {
    SetCaption(L"");
    caretAtEnd_ = false;
    NotifyAccessible(EVENT_OBJECT_VALUECHANGE);
}

long TMemo::AccessibleRole() const {
    return ROLE_SYSTEM_TEXT;
}

long TMemo::AccessibleState() const {
    return TControl::AccessibleState() | (readOnly_ ? STATE_SYSTEM_READONLY : 0);
}

int TMemo::TextLength() const {
    HWND window = WindowIfMade();
    return window ? GetWindowTextLengthW(window) : static_cast<int>(Caption().size());
}

int TMemo::LineStart(int index) const {
    return static_cast<int>(SendMessageW(Handle(), EM_LINEINDEX, static_cast<WPARAM>(index), 0));
}

int TMemo::LineLength(int index) const {
    const int start = LineStart(index);
    return start < 0 ? 0
                     : static_cast<int>(
                           SendMessageW(Handle(), EM_LINELENGTH, static_cast<WPARAM>(start), 0));
}

int TMemo::LineCount() const {
    if (!WindowIfMade() && !wordWrap_) {
        // Without a window and without wrapping, a line is what a break ends.
        const std::wstring text = Text();
        int count = 0;
        for (size_t at = text.find(L"\r\n"); at != std::wstring::npos;
             at = text.find(L"\r\n", at + 2)) {
            ++count;
        }
        const bool endsInBreak = text.size() >= 2 && text.ends_with(L"\r\n");
        return count + (text.empty() || endsInBreak ? 0 : 1);
    }
    int count = static_cast<int>(SendMessageW(Handle(), EM_GETLINECOUNT, 0, 0));
    // The line after a final line break (or of an empty box) is no line.
    if (count > 0 && LineStart(count - 1) == TextLength()) {
        --count;
    }
    return count;
}

std::wstring TMemo::Line(int index) const {
    const int start = LineStart(index);
    if (index < 0 || start < 0) {
        return {};
    }
    const std::wstring text = Text();
    const int length = LineLength(index);
    return text.substr(static_cast<size_t>(start), static_cast<size_t>(length));
}

std::vector<std::wstring> TMemo::Lines() const {
    std::vector<std::wstring> lines;
    for (int index = 0, count = LineCount(); index < count; ++index) {
        lines.push_back(Line(index));
    }
    return lines;
}

void TMemo::ReplaceSelection(const std::wstring& text) {
    SendMessageW(Handle(), EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}

void TMemo::AppendLine(const std::wstring& text) {
    const int end = TextLength();
    const std::wstring whole = Text();
    const bool endsInBreak = whole.size() >= 2 && whole.compare(whole.size() - 2, 2, L"\r\n") == 0;
    if (!WindowIfMade()) {
        // Kept until the box comes into view.
        SetCaption(whole + (end > 0 && !endsInBreak ? L"\r\n" : L"") + text + L"\r\n");
        caretAtEnd_ = true;
    } else {
        Select(end, end);
        ReplaceSelection((end > 0 && !endsInBreak ? L"\r\n" : L"") + text + L"\r\n");
    }
    NotifyAccessible(EVENT_OBJECT_VALUECHANGE);
}

void TMemo::DeleteLine(int index) {
    const int start = LineStart(index);
    if (index < 0 || start < 0) {
        return;
    }
    int end = LineStart(index + 1);
    if (end < 0) {  // the last line: it has no break of its own
        end = start + LineLength(index);
    }
    Select(start, end);
    ReplaceSelection(L"");
    NotifyAccessible(EVENT_OBJECT_VALUECHANGE);
}

void TMemo::ReplaceLine(int index, const std::wstring& text) {
    const int start = LineStart(index);
    if (index < 0 || start < 0) {
        return;
    }
    Select(start, start + LineLength(index));
    ReplaceSelection(text);
    NotifyAccessible(EVENT_OBJECT_VALUECHANGE);
}

int TMemo::SelectionStart() const {
    DWORD start = 0;
    SendMessageW(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
    return static_cast<int>(start);
}

int TMemo::SelectionEnd() const {
    DWORD end = 0;
    SendMessageW(Handle(), EM_GETSEL, 0, reinterpret_cast<LPARAM>(&end));
    return static_cast<int>(end);
}

void TMemo::Select(int start, int end) {
    SendMessageW(Handle(), EM_SETSEL, static_cast<WPARAM>(start), end);
    SendMessageW(Handle(), EM_SCROLLCARET, 0, 0);
}

int TMemo::LineOfPosition(int position) const {
    return static_cast<int>(
        SendMessageW(Handle(), EM_LINEFROMCHAR, static_cast<WPARAM>(position), 0));
}

void TMemo::SelectLine(int index) {
    const int start = LineStart(index);
    if (start < 0) {
        return;
    }
    Select(start, start + LineLength(index));
}

void TMemo::PickLine(int index) {
    const int start = LineStart(index);
    Select(start, start);
    lastLine_ = index;
    if (OnClick) {
        OnClick();
    }
}

LRESULT TMemo::KeyDown(WPARAM key, LPARAM lParam) {
    const int before = CaretLine();
    const int selectionStart = SelectionStart();
    const int selectionEnd = SelectionEnd();
    const LRESULT result = DefaultProc(WM_KEYDOWN, key, lParam);
    const int count = LineCount();
    if (count == 0) {
        return result;
    }
    int line = CaretLine();
    if (line >= count) {  // the empty line after the last break is no line
        line = count - 1;
        if (line == before) {
            Select(selectionStart, selectionEnd);
            return result;
        }
    }
    if (line != before) {
        PickLine(line);
    }
    return result;
}

LRESULT TMemo::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_LBUTTONDOWN:
            pressed_ = true;
            return DefaultProc(message, wParam, lParam);
        case WM_KEYDOWN:
            if (keysPickLines_) {
                return KeyDown(wParam, lParam);
            }
            return DefaultProc(message, wParam, lParam);
        case WM_SETFOCUS: {
            const LRESULT result = DefaultProc(message, wParam, lParam);
            // Not for a press of the mouse: its click picks the line.
            if (keysPickLines_ && !pressed_) {
                if (const int count = LineCount(); count > 0) {
                    int line = CaretLine();
                    if (line >= count) {
                        line = lastLine_ >= 0 ? std::min(lastLine_, count - 1) : 0;
                    }
                    PickLine(line);
                }
            }
            return result;
        }
        case WM_LBUTTONUP: {
            const bool wasPressed = pressed_;
            pressed_ = false;
            const LRESULT result = DefaultProc(message, wParam, lParam);
            RECT client{};
            GetClientRect(Handle(), &client);
            const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            if (wasPressed && PtInRect(&client, point) && OnClick) {
                OnClick();
                if (const int line = CaretLine(); line < LineCount()) {
                    lastLine_ = line;
                }
            }
            return result;
        }
        case WM_GETDLGCODE: {
            // Tab, Enter and Esc keep their dialog meaning in a box that cannot
            // be typed in; the arrows still move the caret.
            LRESULT code = DefaultProc(message, wParam, lParam);
            if (readOnly_) {
                code &= ~(DLGC_WANTALLKEYS | DLGC_WANTTAB);
            }
            // Reached with Tab, it takes a line, not all its text.
            if (keysPickLines_) {
                code &= ~DLGC_HASSETSEL;
            }
            return code;
        }
        default:
            return DefaultProc(message, wParam, lParam);
    }
}

std::optional<LRESULT> TMemo::ParentNotification(UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_CTLCOLORSTATIC || message == WM_CTLCOLOREDIT) {
        return TextBoxColors(reinterpret_cast<HDC>(wParam), FontColor());
    }
    return std::nullopt;
}

}  // namespace korvane::ui
