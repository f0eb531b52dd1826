#pragma once

#include <windows.h>
#include <oleauto.h>

#include "platform/unique_handle.h"

namespace korvane {

struct KeyTraits {
    using pointer = HKEY;
    static pointer invalid() noexcept { return nullptr; }
    static void close(pointer h) noexcept { RegCloseKey(h); }
};
struct KernelHandleTraits {
    using pointer = HANDLE;
    static pointer invalid() noexcept { return nullptr; }
    static void close(pointer h) noexcept { CloseHandle(h); }
};
// CreateFile reports failure as INVALID_HANDLE_VALUE, not null.
struct FileHandleTraits {
    using pointer = HANDLE;
    static pointer invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void close(pointer h) noexcept { CloseHandle(h); }
};
struct WindowTraits {
    using pointer = HWND;
    static pointer invalid() noexcept { return nullptr; }
    static void close(pointer h) noexcept { DestroyWindow(h); }
};
// Fonts, brushes, pens and bitmaps.
template <typename T>
struct GdiObjectTraits {
    using pointer = T;
    static pointer invalid() noexcept { return nullptr; }
    static void close(pointer h) noexcept { DeleteObject(h); }
};
struct MemoryDcTraits {
    using pointer = HDC;
    static pointer invalid() noexcept { return nullptr; }
    static void close(pointer h) noexcept { DeleteDC(h); }
};
struct IconTraits {
    using pointer = HICON;
    static pointer invalid() noexcept { return nullptr; }
    static void close(pointer h) noexcept { DestroyIcon(h); }
};

// A COM interface pointer, released when it goes.
template <typename T>
struct ComTraits {
    using pointer = T*;
    static pointer invalid() noexcept { return nullptr; }
    static void close(pointer p) noexcept { p->Release(); }
};

// A string allocated for COM (BSTR).
struct BstrTraits {
    using pointer = BSTR;
    static pointer invalid() noexcept { return nullptr; }
    static void close(pointer p) noexcept { SysFreeString(p); }
};

using unique_hkey = unique_handle<KeyTraits>;
using unique_kernel_handle = unique_handle<KernelHandleTraits>;
using unique_file = unique_handle<FileHandleTraits>;
using unique_hwnd = unique_handle<WindowTraits>;
using unique_hfont = unique_handle<GdiObjectTraits<HFONT>>;
using unique_hbrush = unique_handle<GdiObjectTraits<HBRUSH>>;
using unique_hpen = unique_handle<GdiObjectTraits<HPEN>>;
using unique_hbitmap = unique_handle<GdiObjectTraits<HBITMAP>>;
using unique_hrgn = unique_handle<GdiObjectTraits<HRGN>>;
using unique_memory_dc = unique_handle<MemoryDcTraits>;
using unique_hicon = unique_handle<IconTraits>;
template <typename T>
using unique_com = unique_handle<ComTraits<T>>;
using unique_bstr = unique_handle<BstrTraits>;

// A device context got with GetDC, released to its window.
class window_dc {
  public:
    explicit window_dc(HWND window) : window_(window), dc_(GetDC(window)) {}
    ~window_dc() {
        if (dc_) {
            ReleaseDC(window_, dc_);
        }
    }
    window_dc(const window_dc&) = delete;
    window_dc& operator=(const window_dc&) = delete;
    HDC get() const noexcept { return dc_; }

  private:
    HWND window_;
    HDC dc_;
};

// A device context's state (colours, mode, selected objects), restored when
// the scope ends.
class saved_dc_state {
  public:
    explicit saved_dc_state(HDC dc) : dc_(dc), state_(SaveDC(dc)) {}
    ~saved_dc_state() {
        if (state_) {
            RestoreDC(dc_, state_);
        }
    }
    saved_dc_state(const saved_dc_state&) = delete;
    saved_dc_state& operator=(const saved_dc_state&) = delete;

  private:
    HDC dc_;
    int state_;
};

// An object selected into a device context, put back when the scope ends.
class selected_object {
  public:
    selected_object(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
    ~selected_object() {
        if (previous_) {
            SelectObject(dc_, previous_);
        }
    }
    selected_object(const selected_object&) = delete;
    selected_object& operator=(const selected_object&) = delete;

  private:
    HDC dc_;
    HGDIOBJ previous_;
};

}  // namespace korvane
