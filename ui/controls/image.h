#pragma once

#include "platform/jpeg_image.h"
#include "ui/framework/control.h"

namespace korvane::ui {

struct ImageParams {
    ControlParams control;     // place, and the size kept while there is no picture
    TColor color = clBtnFace;  // what shows where there is no picture
};

// A picture at its natural size (scaled with the window, as every other
// length). It takes the picture's size; without a picture, for example one
// that could not be decoded, its area stays plain. Painted by its form.
class TImage : public TControl {
  public:
    TImage(TWinControl& parent, const ImageParams& params, JpegImage picture = {});

    void SetPicture(JpegImage picture);
    void ChangeDpi() override;
    bool Empty() const noexcept { return !picture_; }
    // The picture's own size in pixels; 0 x 0 when empty.
    int PictureWidth() const noexcept { return picture_.width; }
    int PictureHeight() const noexcept { return picture_.height; }
    long AccessibleRole() const override;
    long AccessibleState() const override;

  protected:
    void Paint(HDC dc, const RECT& client) override;

  private:
    void FitToPicture();

    TColor color_;
    JpegImage picture_;
};

}  // namespace korvane::ui
