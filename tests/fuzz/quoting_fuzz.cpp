// Any list of arguments, joined, is split back into the same list by the
// documented rules of the system's command-line parser, and the start of the
// program sees that the line holds arguments whenever the list has any.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/command_line.h"
#include "documented_parser.h"
#include "fuzz_input.h"
#include "property.h"

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::wstring> arguments = fuzz::TextsOf(data, size);
    const std::wstring joined = JoinArguments(arguments);

    const fuzz::ParsedArguments parsed = fuzz::ParseDocumentedArguments(joined);
    KORVANE_PROPERTY(parsed.arguments == arguments);
    KORVANE_PROPERTY(!parsed.reliesOnDoubledQuote);

    for (const std::wstring& argument : arguments) {
        const fuzz::ParsedArguments alone = fuzz::ParseDocumentedArguments(QuoteArgument(argument));
        KORVANE_PROPERTY(alone.arguments == std::vector<std::wstring>{argument});
    }

    // The program's name first, as the system's start makes the line: plain,
    // or quoted for a path with spaces.
    for (const std::wstring name :
         {L"korvane.exe", L"\"C:\\Program Files\\Korvane\\korvane.exe\""}) {
        KORVANE_PROPERTY(MayHoldArguments(name + L" " + joined) == !arguments.empty());
    }
    return 0;
}
