#pragma once

#include <exception>
#include <string>

#include "core/error.h"
#include "ui/framework/message_box.h"

namespace korvane::ui {

// The message of an error that is not one of ours, as best it can be read.
std::wstring DescribeForeignError(const std::exception& error);

// Runs one event handler. An error raised in it ends the handler and is shown
// in the error box; the program goes on. No exception leaves, so this is also
// the boundary that keeps errors out of the system's window procedures.
template <typename Handler>
void Guarded(Handler&& handler) noexcept {
    try {
        handler();
    } catch (const Error& error) {
        ShowErrorBox(error.Message());
    } catch (const std::exception& error) {
        ShowErrorBox(DescribeForeignError(error));
    } catch (...) {
        ShowErrorBox(L"Unexpected error");
    }
}

}  // namespace korvane::ui
