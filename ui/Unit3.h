#pragma once

#include "ui/framework/form.h"

namespace korvane::ui {

// The about window.
class TForm3 : public TForm {
  public:
    TForm3();
};

extern TForm3* Form3;

}  // namespace korvane::ui
