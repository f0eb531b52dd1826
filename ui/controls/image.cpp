#include "ui/controls/image.h"

#include <oleacc.h>

#include <utility>

namespace korvane::ui {

long TImage::AccessibleRole() const {
    return ROLE_SYSTEM_GRAPHIC;
}

long TImage::AccessibleState() const {
    return TControl::AccessibleState() | STATE_SYSTEM_READONLY;
}

TImage::TImage(TWinControl& parent, const ImageParams& params, JpegImage picture)
    : TControl(parent, params.control), color_(params.color) {
    CreateGraphicControl();
    SetPicture(std::move(picture));
}

void TImage::SetPicture(JpegImage picture) {
    picture_ = std::move(picture);
    FitToPicture();
    Invalidate();
}

void TImage::ChangeDpi() {
    TControl::ChangeDpi();
    FitToPicture();
}

void TImage::FitToPicture() {
    if (picture_) {
        SetDeviceSize(Scale(picture_.width), Scale(picture_.height));
    }
}

void TImage::Paint(HDC dc, const RECT& client) {
    FillSolid(dc, client, color_);
    if (!picture_) {
        return;
    }
    unique_memory_dc source(CreateCompatibleDC(dc));
    if (!source) {
        return;
    }
    selected_object chosen(source.get(), picture_.bitmap.get());
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    if (width == picture_.width && height == picture_.height) {
        BitBlt(dc, client.left, client.top, width, height, source.get(), 0, 0, SRCCOPY);
        return;
    }
    // On a screen of more than 96 DPI the photograph grows with the window.
    SetStretchBltMode(dc, HALFTONE);
    SetBrushOrgEx(dc, 0, 0, nullptr);
    StretchBlt(dc, client.left, client.top, width, height, source.get(), 0, 0, picture_.width,
               picture_.height, SRCCOPY);
}

}  // namespace korvane::ui
