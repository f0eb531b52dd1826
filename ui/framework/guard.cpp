#include "ui/framework/guard.h"

#include <windows.h>

#include <cstring>
#include <new>

namespace korvane::ui {

std::wstring DescribeForeignError(const std::exception& error) {
    if (dynamic_cast<const std::bad_alloc*>(&error)) {
        return L"Out of memory";
    }
    const char* text = error.what();
    const int length = static_cast<int>(std::strlen(text));
    std::wstring message(static_cast<size_t>(length), L'\0');
    const int converted = MultiByteToWideChar(CP_ACP, 0, text, length, message.data(),
                                              static_cast<int>(message.size()));
    message.resize(static_cast<size_t>(converted > 0 ? converted : 0));
    return message;
}

}  // namespace korvane::ui
