// The objects screen readers are handed, in the program's own process: one
// held after its control or form has gone answers only errors, and none
// answers on another thread than its window's. (What a client in another
// process sees of the three windows is tests/a11y.)
#include <windows.h>
#include <oleacc.h>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "ui/controls/edit.h"
#include "ui/controls/label.h"
#include "ui/framework/form.h"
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

}  // namespace
}  // namespace korvane::ui::testing
