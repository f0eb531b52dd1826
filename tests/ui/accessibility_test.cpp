// The objects screen readers are handed, in the program's own process: one
// held after its control or form has gone answers only errors, and none
// answers on another thread than its window's; a list's hit test and
// selection of items; and which events the program leaves to the system's
// own controls. (What a client in another process sees of the three windows
// is tests/a11y.)
#include <windows.h>
#include <oleacc.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "ui/controls/bit_btn.h"
#include "ui/controls/check_list_box.h"
#include "ui/controls/list_box.h"
#include "ui/controls/edit.h"
#include "ui/controls/label.h"
#include "ui/controls/memo.h"
#include "ui/framework/accessibility.h"
#include "ui/framework/form.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"
#include "settle.h"
#include "ui_test_support.h"

namespace korvane::ui::testing {
namespace {

class SmallForm : public TForm {
  public:
    SmallForm()
        : TForm({.caption = L"Small", .clientWidth = 200, .clientHeight = 80}),
          Label1(*this, {.control = {.bounds = {8, 8, 100, 14}, .caption = L"Папка:"}}) {}

    TLabel Label1;
    std::unique_ptr<TEdit> Edit1 = std::make_unique<TEdit>(
        *this, EditParams{.control = {.bounds = {8, 30, 120, 22}, .tabOrder = 0}});
};

IAccessible* ClientObject(HWND window) {
    IAccessible* object = nullptr;
    EXPECT_EQ(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT),
                                         __uuidof(IAccessible), reinterpret_cast<void**>(&object)),
              S_OK);
    return object;
}

VARIANT Id(long id) {
    VARIANT child{};
    child.vt = VT_I4;
    child.lVal = id;
    return child;
}

// Every kind of call an object answers, each one failing.
void ExpectOnlyErrors(IAccessible* object, HRESULT expected) {
    long count = 0;
    BSTR text = nullptr;
    VARIANT result{};
    IDispatch* dispatch = nullptr;
    long left = 0, top = 0, width = 0, height = 0;
    EXPECT_EQ(object->get_accChildCount(&count), expected);
    EXPECT_EQ(object->get_accName(Id(CHILDID_SELF), &text), expected);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(object->get_accValue(Id(CHILDID_SELF), &text), expected);
    EXPECT_EQ(object->get_accRole(Id(CHILDID_SELF), &result), expected);
    EXPECT_EQ(object->get_accState(Id(1), &result), expected);
    EXPECT_EQ(object->get_accChild(Id(1), &dispatch), expected);
    EXPECT_EQ(object->get_accParent(&dispatch), expected);
    EXPECT_EQ(object->accLocation(&left, &top, &width, &height, Id(CHILDID_SELF)), expected);
    EXPECT_EQ(object->accHitTest(10, 10, &result), expected);
    EXPECT_EQ(object->get_accFocus(&result), expected);
    EXPECT_EQ(object->accNavigate(NAVDIR_FIRSTCHILD, Id(CHILDID_SELF), &result), expected);
    EXPECT_EQ(object->accDoDefaultAction(Id(1)), expected);
}

class AccessibleObjectTest : public ::testing::Test {
  protected:
    void SetUp() override {
        form_ = std::make_unique<SmallForm>();
        form_->Show();
        ASSERT_TRUE(PumpUntil([this] { return form_->Edit1->WindowIfMade() != nullptr; }));
    }
    std::unique_ptr<SmallForm> form_;
};

TEST_F(AccessibleObjectTest, AnObjectHeldAfterItsControlOrFormIsGoneAnswersOnlyErrors) {
    IAccessible* form = ClientObject(form_->Handle());
    ASSERT_NE(form, nullptr);
    long count = 0;
    ASSERT_EQ(form->get_accChildCount(&count), S_OK);
    EXPECT_EQ(count, 2);
    IAccessible* edit = ClientObject(form_->Edit1->WindowIfMade());
    ASSERT_NE(edit, nullptr);

    form_->Edit1.reset();  // the control and its window go; the form stays
    ExpectOnlyErrors(edit, CO_E_OBJNOTCONNECTED);
    ASSERT_EQ(form->get_accChildCount(&count), S_OK);
    EXPECT_EQ(count, 1) << "the label alone";

    form_.reset();
    ExpectOnlyErrors(form, CO_E_OBJNOTCONNECTED);
    edit->Release();
    form->Release();
}

TEST_F(AccessibleObjectTest, AnObjectAnswersOnlyOnItsWindowsThread) {
    IAccessible* form = ClientObject(form_->Handle());
    ASSERT_NE(form, nullptr);
    std::thread other([form] { ExpectOnlyErrors(form, RPC_E_WRONG_THREAD); });
    other.join();
    BSTR name = nullptr;
    EXPECT_EQ(form->get_accName(Id(CHILDID_SELF), &name), S_OK);
    SysFreeString(name);
    form->Release();
}

// A form with the lists and text boxes of the windows, each beside a plain
// system control of the same class for comparison.
class ListsForm : public TForm {
  public:
    ListsForm()
        : TForm({.caption = L"Lists", .clientWidth = 320, .clientHeight = 200}),
          Names(*this, {.control = {.bounds = {8, 8, 60, 150}, .tabOrder = 0},
                        .sorted = true,
                        .itemHeight = 14}),
          Letters(*this, {.control = {.bounds = {80, 8, 60, 150}, .tabOrder = 1},
                          .sorted = true,
                          .itemHeight = 14}),
          Letter(*this, {.control = {.bounds = {160, 8, 60, 22}, .tabOrder = 2}, .readOnly = true}),
          Listing(*this,
                  {.control = {.bounds = {160, 40, 150, 60}, .tabOrder = 3}, .readOnly = true}) {}

    TCheckListBox Names;
    TListBox Letters;
    TEdit Letter;
    TMemo Listing;
};

// What Windows documents of LB_ITEMFROMPOINT, standing in for Wine's list,
// which tells a point below the last item by the high word: anywhere in the
// client area, the nearest item, high word 0.
class NearestItemFromPoint {
  public:
    explicit NearestItemFromPoint(HWND list)
        : list_(list),
          previous_(reinterpret_cast<WNDPROC>(
              SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Proc)))) {
        SetPropW(list, kPrevious, reinterpret_cast<HANDLE>(previous_));
    }
    ~NearestItemFromPoint() {
        SetWindowLongPtrW(list_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
        RemovePropW(list_, kPrevious);
    }
    NearestItemFromPoint(const NearestItemFromPoint&) = delete;
    NearestItemFromPoint& operator=(const NearestItemFromPoint&) = delete;

  private:
    static constexpr wchar_t kPrevious[] = L"korvane-test-previous-proc";
    static LRESULT CALLBACK Proc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
        const auto previous = reinterpret_cast<WNDPROC>(GetPropW(list, kPrevious));
        if (message == LB_ITEMFROMPOINT) {
            const auto count = static_cast<int>(CallWindowProcW(previous, list, LB_GETCOUNT, 0, 0));
            const auto top =
                static_cast<int>(CallWindowProcW(previous, list, LB_GETTOPINDEX, 0, 0));
            const auto height =
                static_cast<int>(CallWindowProcW(previous, list, LB_GETITEMHEIGHT, 0, 0));
            const int y = static_cast<short>(HIWORD(lParam));
            int index = top + (height > 0 ? y / height : 0);
            index = index >= count ? count - 1 : index < 0 ? 0 : index;
            return MAKELRESULT(index, 0);
        }
        return CallWindowProcW(previous, list, message, wParam, lParam);
    }
    HWND list_;
    WNDPROC previous_;
};

class ListObjectTest : public ::testing::Test {
  protected:
    void SetUp() override {
        form_ = std::make_unique<ListsForm>();
        for (const wchar_t* name : {L"E", L"F", L"G"}) {
            form_->Names.AddItem(name);
            form_->Letters.AddItem(name);
        }
        form_->Show();
        ASSERT_TRUE(PumpUntil([this] {
            return form_->Names.WindowIfMade() && form_->Letters.WindowIfMade() &&
                   form_->Listing.WindowIfMade();
        }));
        form_->Names.OnClick = [this] { ++clicks_; };
    }
    void TearDown() override {
        if (names_) {
            names_->Release();
        }
    }

    IAccessible* Names() {
        if (!names_) {
            names_ = ClientObject(form_->Names.WindowIfMade());
        }
        return names_;
    }
    // The point on the screen at (x, y) of a list's client area.
    static POINT OnScreen(const TControl& list, int x, int y) {
        POINT point{x, y};
        ClientToScreen(list.WindowIfMade(), &point);
        return point;
    }
    static RECT ItemRect(const TControl& list, int index) {
        RECT item{};
        SendMessageW(list.WindowIfMade(), LB_GETITEMRECT, static_cast<WPARAM>(index),
                     reinterpret_cast<LPARAM>(&item));
        return item;
    }
    long HitTest(POINT point) {
        VARIANT child{};
        EXPECT_EQ(Names()->accHitTest(point.x, point.y, &child), S_OK);
        return child.vt == VT_I4 ? child.lVal : -1;
    }
    long StateOf(long id) {
        VARIANT state{};
        EXPECT_EQ(Names()->get_accState(Id(id), &state), S_OK);
        return state.lVal;
    }

    std::unique_ptr<ListsForm> form_;
    IAccessible* names_ = nullptr;
    int clicks_ = 0;
};

TEST_F(ListObjectTest, AHitTestTakesAnItemOnlyInsideItsRectangle) {
    const RECT last = ItemRect(form_->Names, 2);
    const POINT onItem = OnScreen(form_->Names, (last.left + last.right) / 2, last.bottom - 2);
    const POINT belowItems = OnScreen(form_->Names, (last.left + last.right) / 2, last.bottom + 20);
    const POINT tickBelowItems = {last.left + 4, last.bottom + 20};
    EXPECT_EQ(HitTest(onItem), 3);
    EXPECT_EQ(HitTest(belowItems), CHILDID_SELF) << "blank space is the list itself";

    // The same where the list answers as Windows documents: the nearest item
    // for any point of its client area.
    const NearestItemFromPoint windowsList(form_->Names.WindowIfMade());
    EXPECT_EQ(HitTest(onItem), 3);
    EXPECT_EQ(HitTest(belowItems), CHILDID_SELF) << "the nearest item taken for the point";
    // Nor does a press in the tick column below the last item tick it.
    ClickAt(form_->Names.WindowIfMade(), tickBelowItems);
    EXPECT_FALSE(form_->Names.Checked(2)) << "a press below the last item ticked it";
    ClickAt(form_->Names.WindowIfMade(), {last.left + 4, (last.top + last.bottom) / 2});
    EXPECT_TRUE(form_->Names.Checked(2)) << "a press on its box ticks it";
}

// accSelect as the SELFLAG documentation has it for a list of one
// selection: the selection moves the caret with it, the focus alone leaves
// the selection as it is and so can stand only on the selected item, and the
// list itself takes the focus. Nothing is ticked or clicked.
TEST_F(ListObjectTest, SelectingFollowsTheSelectionFlagsAndTicksNothing) {
    HWND list = form_->Names.WindowIfMade();
    HWND letter = form_->Letter.WindowIfMade();
    struct Case {
        const char* name;
        long flags;
        long child;
        HRESULT result;
        int selected;  // the list's selection afterwards
        HWND focus;    // the keyboard focus afterwards
    };
    const Case cases[] = {
        {"the selection alone", SELFLAG_TAKESELECTION, 2, S_OK, 1, letter},
        {"the focus alone, on another item", SELFLAG_TAKEFOCUS, 3, E_INVALIDARG, 1, letter},
        {"the focus alone, on the selected item", SELFLAG_TAKEFOCUS, 2, S_OK, 1, list},
        {"the focus and the selection", SELFLAG_TAKEFOCUS | SELFLAG_TAKESELECTION, 3, S_OK, 2,
         list},
        {"nothing", SELFLAG_NONE, 1, S_OK, 2, list},
        {"added to a selection of one", SELFLAG_TAKEFOCUS | SELFLAG_ADDSELECTION, 1, E_INVALIDARG,
         2, list},
        {"extended", SELFLAG_EXTENDSELECTION, 1, E_INVALIDARG, 2, list},
        {"removed", SELFLAG_REMOVESELECTION, 3, E_INVALIDARG, 2, list},
        {"taken and added", SELFLAG_TAKESELECTION | SELFLAG_ADDSELECTION, 1, E_INVALIDARG, 2, list},
        {"no such item", SELFLAG_TAKESELECTION, 4, E_INVALIDARG, 2, list},
        {"the list's own selection", SELFLAG_TAKESELECTION, CHILDID_SELF, E_INVALIDARG, 2, list},
    };
    SetFocus(letter);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Names()->accSelect(c.flags, Id(c.child)), c.result);
        EXPECT_EQ(form_->Names.ItemIndex(), c.selected);
        EXPECT_EQ(SendMessageW(list, LB_GETCARETINDEX, 0, 0), c.selected);
        EXPECT_TRUE(StateOf(c.selected + 1) & STATE_SYSTEM_SELECTED);
        EXPECT_EQ(GetFocus(), c.focus);
        if (c.focus == list) {
            EXPECT_TRUE(StateOf(c.selected + 1) & STATE_SYSTEM_FOCUSED);
        }
        for (int index = 0; index < 3; ++index) {
            EXPECT_FALSE(form_->Names.Checked(index)) << "ticked " << index;
        }
    }
    // The list itself takes the focus, its selection left as it is.
    SetFocus(letter);
    EXPECT_EQ(Names()->accSelect(SELFLAG_TAKEFOCUS, Id(CHILDID_SELF)), S_OK);
    EXPECT_EQ(GetFocus(), list);
    EXPECT_EQ(form_->Names.ItemIndex(), 2);
    EXPECT_EQ(clicks_, 0) << "a selection made for a client is no click";

    // A list the user cannot use now.
    form_->Names.SetEnabled(false);
    EXPECT_EQ(Names()->accSelect(SELFLAG_TAKESELECTION, Id(2)), E_FAIL);
    EXPECT_EQ(form_->Names.ItemIndex(), 2);
}

// Every object that takes the keyboard focus takes it from a client, through
// its own object and through its form's; nothing of it is selected, and an
// object that never takes the focus says it does not support it.
class FocusForm : public TForm {
  public:
    FocusForm()
        : TForm({.caption = L"Focus", .clientWidth = 320, .clientHeight = 200}),
          Button(*this,
                 {.control = {.bounds = {8, 8, 75, 25}, .caption = L"Обзор", .tabOrder = 0}}),
          Box(*this, {.control = {.bounds = {8, 40, 120, 22}, .tabOrder = 1}}),
          List(*this, {.control = {.bounds = {140, 8, 60, 100}, .tabOrder = 2}, .itemHeight = 14}),
          Link(*this, {.control = {.bounds = {8, 120, 100, 16}, .caption = L"link", .tabOrder = 3},
                       .handCursor = true}),
          Caption(*this, {.control = {.bounds = {8, 150, 100, 16}, .caption = L"Папка:"}}) {}

    TBitBtn Button;
    TEdit Box;
    TListBox List;
    TLabel Link;
    TLabel Caption;
};

TEST(FocusByClientTest, EveryObjectThatTakesTheFocusTakesItOnItself) {
    FocusForm form;
    form.List.AddItem(L"E");
    form.Show();
    ASSERT_TRUE(
        PumpUntil([&] { return form.List.WindowIfMade() && GetActiveWindow() == form.Handle(); }));
    IAccessible* formObject = ClientObject(form.Handle());
    ASSERT_TRUE(formObject);
    std::vector<TControl*> elements = AccessibleElements(form);
    const auto childOf = [&](const TControl& control) {
        const auto found = std::find(elements.begin(), elements.end(), &control);
        return static_cast<long>(found - elements.begin() + 1);
    };
    struct Flags {
        long flags;
        HRESULT result;
        bool takesFocus;
    };
    const Flags table[] = {
        {SELFLAG_NONE, S_OK, false},
        {SELFLAG_TAKESELECTION, E_INVALIDARG, false},
        {SELFLAG_TAKEFOCUS | SELFLAG_TAKESELECTION, E_INVALIDARG, false},
        {SELFLAG_TAKEFOCUS | SELFLAG_ADDSELECTION, E_INVALIDARG, false},
        {SELFLAG_TAKEFOCUS, S_OK, true},
    };
    for (TControl* control :
         {static_cast<TControl*>(&form.Button), static_cast<TControl*>(&form.Box),
          static_cast<TControl*>(&form.List), static_cast<TControl*>(&form.Link)}) {
        SCOPED_TRACE(::testing::PrintToString(control->Caption()));
        // Its own object where it has a window, and its form's child for it.
        std::vector<std::pair<IAccessible*, long>> objects{{formObject, childOf(*control)}};
        IAccessible* own = control->IsGraphic() ? nullptr : ClientObject(control->WindowIfMade());
        if (own) {
            objects.emplace_back(own, CHILDID_SELF);
        }
        for (const auto& [object, child] : objects) {
            for (const Flags& row : table) {
                SCOPED_TRACE(row.flags);
                // Elsewhere first: the form's window itself.
                SetFocus(form.Handle());
                EXPECT_EQ(object->accSelect(row.flags, Id(child)), row.result);
                EXPECT_EQ(control->Focused(), row.takesFocus);
            }
        }
        if (own) {
            own->Release();
        }
    }
    // A caption never takes the focus.
    SetFocus(form.Handle());
    EXPECT_EQ(formObject->accSelect(SELFLAG_TAKEFOCUS, Id(childOf(form.Caption))),
              DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(GetFocus(), form.Handle());
    formObject->Release();
}

// The events of the program's process, as an out-of-context client hears
// them: how many of each kind for each window, of one kind of object.
class HeardEvents {
  public:
    explicit HeardEvents(DWORD first = EVENT_OBJECT_FOCUS, DWORD last = EVENT_OBJECT_VALUECHANGE,
                         LONG object = OBJID_CLIENT)
        : first_(first), object_(object) {
        listening_ = this;
        marker_ = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                                  nullptr);
        EXPECT_NE(marker_, nullptr);
        hook_ = SetWinEventHook(first, last, nullptr, Heard, GetCurrentProcessId(), 0,
                                WINEVENT_OUTOFCONTEXT);
        EXPECT_NE(hook_, nullptr);
    }
    ~HeardEvents() {
        UnhookWinEvent(hook_);
        DestroyWindow(marker_);
        listening_ = nullptr;
    }
    HeardEvents(const HeardEvents&) = delete;
    HeardEvents& operator=(const HeardEvents&) = delete;

    // How many of an event for a window's client area since the last call,
    // once all raised so far have come.
    int Count(HWND window, DWORD event) {
        WaitForAllRaised();
        return heard_[{window, event}];
    }
    void Clear() {
        WaitForAllRaised();
        heard_.clear();
    }

  private:
    // Out of context, events come through the queue, in the order they were
    // raised: once a marker raised after the rest is heard, so are they.
    void WaitForAllRaised() {
        EXPECT_TRUE(Settled());
        const LONG marker = ++markersRaised_;
        NotifyWinEvent(first_, marker_, object_, marker);
        EXPECT_TRUE(PumpUntil([&] { return markerHeard_ == marker; }))
            << "the events raised so far did not come";
    }
    static void CALLBACK Heard(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child,
                               DWORD, DWORD) {
        if (!listening_ || object != listening_->object_) {
            return;
        }
        if (window == listening_->marker_) {
            listening_->markerHeard_ = child;
        } else {
            ++listening_->heard_[{window, event}];
        }
    }
    static inline HeardEvents* listening_ = nullptr;
    DWORD first_;
    LONG object_;
    HWND marker_ = nullptr;
    LONG markersRaised_ = 0;
    LONG markerHeard_ = 0;
    HWINEVENTHOOK hook_ = nullptr;
    std::map<std::pair<HWND, DWORD>, int> heard_;
};

// The system's list box tells of its items' focus and selection, the edit of
// its value (on Windows; Wine's controls raise none of these): a client must
// hear each once, not once from the system and again from the program. A
// plain system control beside each, given the same change, shows how many
// the system raises itself. The tick, which only the program knows, is told.
TEST_F(ListObjectTest, NoEventTheSystemsControlRaisesIsRaisedAgain) {
    HWND plainList = CreateWindowExW(0, L"LISTBOX", nullptr, WS_CHILD | WS_VISIBLE | LBS_NOTIFY, 8,
                                     160, 60, 30, form_->Handle(), nullptr, nullptr, nullptr);
    HWND plainEdit = CreateWindowExW(0, L"EDIT", nullptr, WS_CHILD | WS_VISIBLE | ES_READONLY, 80,
                                     160, 60, 22, form_->Handle(), nullptr, nullptr, nullptr);
    HWND plainMemo =
        CreateWindowExW(0, L"EDIT", nullptr, WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY,
                        160, 110, 150, 40, form_->Handle(), nullptr, nullptr, nullptr);
    ASSERT_TRUE(plainList && plainEdit && plainMemo);
    for (const wchar_t* name : {L"E", L"F", L"G"}) {
        SendMessageW(plainList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    }
    HWND names = form_->Names.WindowIfMade();
    HWND letters = form_->Letters.WindowIfMade();
    HeardEvents events;

    struct Change {
        const char* name;
        std::vector<std::pair<HWND, HWND>> windows;  // the program's, the plain one
        DWORD event;
        std::function<void(HWND window, bool program)> make;
    };
    const Change changes[] = {
        {"the focus into a list",
         {{names, plainList}, {letters, plainList}},
         EVENT_OBJECT_FOCUS,
         [](HWND window, bool) { SetFocus(window); }},
        {"an arrow key in a list",
         {{names, plainList}, {letters, plainList}},
         EVENT_OBJECT_SELECTION,
         [](HWND window, bool) {
             SetFocus(window);
             SendMessageW(window, WM_KEYDOWN, VK_DOWN, 0);
         }},
        {"an arrow key moves the focused item",
         {{names, plainList}, {letters, plainList}},
         EVENT_OBJECT_FOCUS,
         [](HWND window, bool) { SendMessageW(window, WM_KEYDOWN, VK_DOWN, 0); }},
        {"the program selects an item",
         {{names, plainList}, {letters, plainList}},
         EVENT_OBJECT_SELECTION,
         [this](HWND window, bool program) {
             if (!program) {
                 SendMessageW(window, LB_SETCURSEL, 0, 0);
             } else if (window == form_->Names.WindowIfMade()) {
                 form_->Names.SetItemIndex(0);
             } else {
                 form_->Letters.SetItemIndex(0);
             }
         }},
        {"the program sets a text box's text",
         {{form_->Letter.WindowIfMade(), plainEdit}},
         EVENT_OBJECT_VALUECHANGE,
         [this](HWND window, bool program) {
             if (program) {
                 form_->Letter.SetText(L"    E");
             } else {
                 SetWindowTextW(window, L"    E");
             }
         }},
        {"the program adds a line to a listing",
         {{form_->Listing.WindowIfMade(), plainMemo}},
         EVENT_OBJECT_VALUECHANGE,
         [this](HWND window, bool program) {
             if (program) {
                 form_->Listing.AppendLine(L"  E  <=>  C:\\data");
             } else {
                 SendMessageW(window, EM_SETSEL, 0, 0);
                 SendMessageW(window, EM_REPLACESEL, FALSE,
                              reinterpret_cast<LPARAM>(L"  E  <=>  C:\\data\r\n"));
             }
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        for (const auto& [program, plain] : change.windows) {
            events.Clear();
            change.make(plain, false);
            const int bySystem = events.Count(plain, change.event);
            change.make(program, true);
            const int heard = events.Count(program, change.event);
            EXPECT_EQ(heard, bySystem) << "the system raised " << bySystem;
            if (bySystem == 0) {
                std::printf(
                    "note: %s: this system's control raises no event 0x%04lx itself "
                    "(Windows's does)\n",
                    change.name, static_cast<unsigned long>(change.event));
            }
        }
    }

    // What only the program knows is told: a tick.
    events.Clear();
    form_->Names.SetChecked(1, true);
    EXPECT_EQ(events.Count(names, EVENT_OBJECT_STATECHANGE), 1);
    DestroyWindow(plainList);
    DestroyWindow(plainEdit);
    DestroyWindow(plainMemo);
}

// A form that is a dialog to screen readers has the dialog's role and tells
// its opening and closing as the system does for its own dialogs; a plain
// form neither.
TEST(DialogFormTest, ADialogFormHasTheDialogsRoleAndTellsItsStartAndEnd) {
    TForm dialog(
        {.caption = L"Dialog", .clientWidth = 200, .clientHeight = 80, .accessibleAsDialog = true});
    TForm plain({.caption = L"Plain", .clientWidth = 200, .clientHeight = 80});
    HeardEvents events(EVENT_SYSTEM_DIALOGSTART, EVENT_SYSTEM_DIALOGEND, OBJID_WINDOW);
    for (TForm* form : {&dialog, &plain}) {
        form->Show();
        form->Hide();
    }
    EXPECT_EQ(events.Count(dialog.Handle(), EVENT_SYSTEM_DIALOGSTART), 1);
    EXPECT_EQ(events.Count(dialog.Handle(), EVENT_SYSTEM_DIALOGEND), 1);
    EXPECT_EQ(events.Count(plain.Handle(), EVENT_SYSTEM_DIALOGSTART), 0);
    EXPECT_EQ(events.Count(plain.Handle(), EVENT_SYSTEM_DIALOGEND), 0);

    const std::pair<TForm*, long> roles[] = {{&dialog, ROLE_SYSTEM_DIALOG},
                                             {&plain, ROLE_SYSTEM_CLIENT}};
    for (const auto& [form, role] : roles) {
        IAccessible* object = ClientObject(form->Handle());
        ASSERT_NE(object, nullptr);
        VARIANT found{};
        EXPECT_EQ(object->get_accRole(Id(CHILDID_SELF), &found), S_OK);
        EXPECT_EQ(found.lVal, role);
        object->Release();
    }
}

// Minimised, the main window takes the folder and about windows along, and
// brings them back restored: each time they tell screen readers so, once.
class DialogsWithTheMainWindowTest : public ApplicationTest {};

TEST_F(DialogsWithTheMainWindowTest, TheDialogsTellTheirEndAndStartWhenTakenAlong) {
    CreateForms();
    ShowMainForm();
    Form2->ShowForName(L"E");
    Form1->ReactiveLabel3Click();
    ASSERT_TRUE(PumpUntil([] { return Form2->Visible() && Form3->Visible(); }));
    HeardEvents events(EVENT_SYSTEM_DIALOGSTART, EVENT_SYSTEM_DIALOGEND, OBJID_WINDOW);
    SendMessageW(Form1->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_TRUE(PumpUntil([] { return !Form2->Visible() && !Form3->Visible(); }));
    for (HWND dialog : {Form2->Handle(), Form3->Handle()}) {
        EXPECT_EQ(events.Count(dialog, EVENT_SYSTEM_DIALOGEND), 1);
        EXPECT_EQ(events.Count(dialog, EVENT_SYSTEM_DIALOGSTART), 0);
    }
    events.Clear();
    SendMessageW(Form1->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
    ASSERT_TRUE(PumpUntil([] { return Form2->Visible() && Form3->Visible(); }));
    for (HWND dialog : {Form2->Handle(), Form3->Handle()}) {
        EXPECT_EQ(events.Count(dialog, EVENT_SYSTEM_DIALOGSTART), 1);
        EXPECT_EQ(events.Count(dialog, EVENT_SYSTEM_DIALOGEND), 0);
    }
}

}  // namespace
}  // namespace korvane::ui::testing
