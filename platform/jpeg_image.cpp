#include "platform/jpeg_image.h"

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE

#include <jpeglib.h>

namespace korvane {

namespace {

// libjpeg's own error handler ends the process; ours jumps back to the decoder.
struct ErrorManager {
    jpeg_error_mgr library;  // first, so the library's pointer is ours too
    std::jmp_buf escape;
};

[[noreturn]] void JumpOut(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->escape, 1);
}

// A warning means corrupt or truncated data (the library would carry on and
// fill the rest with grey); showing nothing is better than half a picture.
void OnMessage(j_common_ptr info, int level) {
    if (level < 0) {
        JumpOut(info);
    }
}

// All the decoder's state, kept in the caller's frame so that nothing in
// DecodeInto's frame is lost or left undestroyed when libjpeg jumps out.
struct Decoding {
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    HBITMAP bitmap = nullptr;
    int width = 0;
    int height = 0;
};

// Plain C data only between setjmp and the library calls: a longjmp must not
// skip any destructor.
bool DecodeInto(Decoding& decoding, const unsigned char* data, unsigned long size) {
    jpeg_decompress_struct& info = decoding.info;
    info.err = jpeg_std_error(&decoding.errors.library);
    decoding.errors.library.error_exit = JumpOut;
    decoding.errors.library.emit_message = OnMessage;
    if (setjmp(decoding.errors.escape) != 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, size);
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_BGRA;  // a 32-bit DIB's byte order, opaque
    jpeg_start_decompress(&info);

    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof(format.bmiHeader);
    format.bmiHeader.biWidth = static_cast<LONG>(info.output_width);
    format.bmiHeader.biHeight = -static_cast<LONG>(info.output_height);  // top-down
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    decoding.bitmap = CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!decoding.bitmap) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    const std::size_t stride = std::size_t{info.output_width} * 4;
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = static_cast<JSAMPLE*>(bits) + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    decoding.width = static_cast<int>(info.output_width);
    decoding.height = static_cast<int>(info.output_height);
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

}  // namespace

JpegImage DecodeJpeg(std::span<const unsigned char> data) {
    if (data.empty() || data.size() > 0xFFFFFFFFu) {
        return {};
    }
    Decoding decoding;
    const bool decoded = DecodeInto(decoding, data.data(), static_cast<unsigned long>(data.size()));
    unique_hbitmap bitmap(decoding.bitmap);  // freed here when decoding failed late
    if (!decoded) {
        return {};
    }
    return {std::move(bitmap), decoding.width, decoding.height};
}

JpegImage LoadJpegResource(int id, HMODULE module) {
    if (!module) {
        module = GetModuleHandleW(nullptr);
    }
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), RT_RCDATA);
    if (!found) {
        return {};
    }
    // Resources of a loaded module stay mapped; there is nothing to free.
    HGLOBAL loaded = LoadResource(module, found);
    const auto* bytes = loaded ? static_cast<const unsigned char*>(LockResource(loaded)) : nullptr;
    if (!bytes) {
        return {};
    }
    return DecodeJpeg({bytes, SizeofResource(module, found)});
}

}  // namespace korvane
