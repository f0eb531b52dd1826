#pragma once

#include "ui/framework/form.h"

namespace korvane::ui {

// The folder window: the folder for the drive name ticked in the main window.
class TForm2 : public TForm {
  public:
    TForm2();
};

extern TForm2* Form2;

}  // namespace korvane::ui
