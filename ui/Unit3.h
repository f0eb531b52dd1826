#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "ui/controls/bit_btn.h"
#include "ui/controls/header_band.h"
#include "ui/controls/image.h"
#include "ui/controls/label.h"
#include "ui/framework/application.h"
#include "ui/framework/form.h"

namespace korvane::ui {

// The about window: name and version, supported systems, a photograph, the
// credit line and links to the maker's web site and e-mail address. It is made
// once, hidden; closing only hides it.
class TForm3 : public TForm {
  public:
    TForm3();

    TglWizardHeader glWizardHeader1;
    TLabel Label5;
    TImage Image1;
    TLabel Label1;
    TLabel Label3;
    TLabel Label4;
    TBitBtn BitBtn1;

    void Label3Click();
    void Label4Click();
    void BitBtn1Click();
};

// Made when first used.
extern DeferredForm<TForm3> Form3;

// How the links hand an address to the shell (OpenAddress); tests put a
// recorder here.
extern std::function<void(HWND parent, const std::wstring& address)> AddressOpener;

}  // namespace korvane::ui
