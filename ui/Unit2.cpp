#include "ui/Unit2.h"

namespace korvane::ui {

TForm2* Form2 = nullptr;

TForm2::TForm2()
    : TForm({.caption = L"Выбор директории",
             .width = 341,
             .height = 144,
             .border = BorderStyle::Sizeable,
             .minimizeBox = true,
             .maximizeBox = false,
             .font = {.name = L"Arial", .height = -11, .bold = true, .charset = RUSSIAN_CHARSET},
             .color = clBtnFace,
             .position = FormPosition::ScreenCenter}) {}

}  // namespace korvane::ui
