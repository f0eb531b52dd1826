#pragma once

#include <windows.h>

#include <span>

#include "platform/handles.h"

namespace korvane {

// A decoded picture: a 32-bit top-down DIB section (blue, green, red, 0xFF per
// pixel) and its size. Empty when the data could not be decoded.
struct JpegImage {
    unique_hbitmap bitmap;
    int width = 0;
    int height = 0;

    explicit operator bool() const noexcept { return static_cast<bool>(bitmap); }
};

// Decodes a whole JPEG file held in memory. Corrupt, truncated or empty data,
// or anything that is not a JPEG, gives an empty result.
JpegImage DecodeJpeg(std::span<const unsigned char> data);

// Decodes the RCDATA resource `id` of `module` (the program itself when null).
JpegImage LoadJpegResource(int id, HMODULE module = nullptr);

}  // namespace korvane
