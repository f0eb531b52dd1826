#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/handles.h"

namespace korvane::ui {

// Drawing work a form's first painting needs that touches none of its
// windows (the theme's pictures loaded, a picture drawn ahead): each piece on
// a thread of its own, started as the control that needs it is made, so that
// it runs while the form goes on making its windows. Everything started is
// waited for before the form shows or paints anything, so no drawing of the
// windows' thread ever meets it half-done.
class PaintPreparation {
  public:
    PaintPreparation() = default;
    ~PaintPreparation() { Finish(); }
    PaintPreparation(const PaintPreparation&) = delete;
    PaintPreparation& operator=(const PaintPreparation&) = delete;

    // Starts work. The work owns what it touches, or its owner waits with
    // Finish before letting it go. Where no thread can be started the work is
    // done here and now.
    void Start(std::function<void()> work);
    // The same, once per name for the life of this object: work every
    // control of a kind would ask for (pictures the system loads once).
    void StartOnce(const std::wstring& name, std::function<void()> work);
    // Returns once all work started is done.
    void Finish() noexcept;
    bool Pending() const noexcept { return !threads_.empty(); }

  private:
    std::vector<std::wstring> started_;
    std::vector<unique_kernel_handle> threads_;
};

}  // namespace korvane::ui
