#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/framework/control.h"

namespace korvane::ui {

struct MemoParams {
    ControlParams control;
    bool readOnly = false;
    bool wordWrap = true;  // off: lines run on, with a horizontal scroll bar
    bool horizontalScrollBar = false;
    bool verticalScrollBar = false;
    // A list of lines picked with the keyboard too: see TMemo.
    bool keysPickLines = false;
};

// A multi-line text box. Lines are counted from 0; the count leaves out the
// empty line after a final line break, so an empty box has no lines. Until it
// comes into view it keeps its text without a window: clearing, adding lines
// and counting them need none; anything else makes the window.
//
// With keysPickLines, the line with the caret counts as the clicked line: a
// key that moves the caret onto another line (arrows, Home/End, PgUp/PgDn,
// Ctrl+Home/End) leaves the caret at that line's start and raises OnClick,
// as a click there does; a key that would carry it past the last line leaves
// it where it was. The focus coming in (Tab) puts the caret on a line, the
// one it was on if any, else the one the user was on last, else the first,
// and raises OnClick for it; the text is never selected all at once. A click
// works as without.
class TMemo : public TControl {
  public:
    TMemo(TWinControl& parent, const MemoParams& params);

    std::wstring Text() const;
    void Clear();
    int LineCount() const;
    std::wstring Line(int index) const;
    std::vector<std::wstring> Lines() const;
    // Adds a line at the end, the box then ending in a line break; the caret
    // is left after it.
    void AppendLine(const std::wstring& text);
    // Deletes a line with its line break; the caret goes to the start of the
    // line that followed.
    void DeleteLine(int index);
    // Puts new text in place of a line's, its line break kept; the caret is
    // left after it.
    void ReplaceLine(int index, const std::wstring& text);

    // Selection, in characters from the start of the text.
    int SelectionStart() const;
    int SelectionEnd() const;
    void Select(int start, int end);
    // The line that holds a character position, and where a line starts.
    int LineOfPosition(int position) const;
    int LineStart(int index) const;
    // The line that holds the end of the selection (the caret when none).
    int CaretLine() const { return LineOfPosition(SelectionEnd()); }
    // Selects a whole line without its line break.
    void SelectLine(int index);

    // Text, its value the lines; read-only where the user cannot type.
    long AccessibleRole() const override;
    long AccessibleState() const override;
    std::optional<std::wstring> AccessibleValue() const override { return Text(); }
    // The system's edit tells of its value changes itself.
    bool SystemRaises(DWORD event) const noexcept override {
        return event == EVENT_OBJECT_VALUECHANGE;
    }

    // A mouse click in the box, after it placed the caret; with keysPickLines
    // also the keyboard's moving the caret onto a line.
    std::function<void()> OnClick;

  protected:
    void WindowMade() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    std::optional<LRESULT> ParentNotification(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    int LineLength(int index) const;
    int TextLength() const;
    void ReplaceSelection(const std::wstring& text);
    // The caret at a line's start, told as a click there.
    void PickLine(int index);
    LRESULT KeyDown(WPARAM key, LPARAM lParam);

    bool readOnly_;
    bool wordWrap_;
    bool keysPickLines_;
    int lastLine_ = -1;  // the line the user last put the caret on; -1: none yet
    bool pressed_ = false;
    bool caretAtEnd_ = false;  // lines were added before the window was made
};

}  // namespace korvane::ui
