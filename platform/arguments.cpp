#include "platform/arguments.h"

#include <windows.h>
#include <shellapi.h>

#include "core/command_line.h"

namespace korvane {

std::vector<std::wstring> ArgumentsOf(const std::wstring& commandLine) {
    if (!MayHoldArguments(commandLine)) {
        return {};
    }
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(commandLine.c_str(), &count);
    std::vector<std::wstring> result;
    if (arguments) {
        for (int index = 1; index < count; ++index) {
            result.emplace_back(arguments[index]);
        }
        LocalFree(arguments);
    }
    return result;
}

}  // namespace korvane
