#include "ui/Unit3.h"

namespace korvane::ui {

TForm3* Form3 = nullptr;

TForm3::TForm3()
    : TForm({.caption = L"О программе",
             .clientWidth = 327,
             .clientHeight = 169,
             .border = BorderStyle::Single,
             .minimizeBox = true,
             .maximizeBox = false,
             .font = {.name = L"MS Sans Serif", .height = -11},
             .color = clBtnFace,
             .position = FormPosition::ScreenCenter}) {}

}  // namespace korvane::ui
