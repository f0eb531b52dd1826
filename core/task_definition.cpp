#include "core/task_definition.h"

#include <algorithm>
#include <cstdint>

namespace korvane {
namespace {

constexpr std::wstring_view kSubstPrefix = L"subst ";

bool IsHighSurrogate(wchar_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(wchar_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Whether XML 1.0 text can hold every character (UTF-16 code units) as it is.
// Tab, line feed and carriage return are Chars too, but a parser turns line
// ends into line feeds; no folder of the program holds any of them.
bool XmlCarries(std::wstring_view text) {
    for (std::size_t index = 0; index < text.size(); ++index) {
        const wchar_t unit = text[index];
        // Wider than a UTF-16 code unit (where wchar_t can be): no text of the program's.
        if ((static_cast<std::uint32_t>(unit) >> 16) != 0) {
            return false;
        }
        if (unit < 0x20 || unit == 0xFFFE || unit == 0xFFFF || IsLowSurrogate(unit)) {
            return false;
        }
        if (IsHighSurrogate(unit)) {
            if (index + 1 == text.size() || !IsLowSurrogate(text[index + 1])) {
                return false;
            }
            ++index;
        }
    }
    return true;
}

// The Task Scheduler expands environment variables in an Exec action's
// arguments: "%NAME%" would become another folder.
bool MayBeExpanded(std::wstring_view text) {
    return std::count(text.begin(), text.end(), L'%') >= 2;
}

std::wstring Escaped(std::wstring_view text) {
    std::wstring escaped;
    escaped.reserve(text.size());
    for (const wchar_t character : text) {
        switch (character) {
            case L'&':
                escaped += L"&amp;";
                break;
            case L'<':
                escaped += L"&lt;";
                break;
            case L'>':
                escaped += L"&gt;";
                break;
            case L'"':
                escaped += L"&quot;";
                break;
            case L'\'':
                escaped += L"&apos;";
                break;
            default:
                escaped += character;
        }
    }
    return escaped;
}

}  // namespace

std::optional<std::wstring> SubstArguments(const std::wstring& mapCommand) {
    if (!mapCommand.starts_with(kSubstPrefix)) {
        return std::nullopt;
    }
    return mapCommand.substr(kSubstPrefix.size());
}

std::optional<std::wstring> LogonTaskDefinition(const std::wstring& substPath,
                                                const std::wstring& mapCommand) {
    const auto arguments = SubstArguments(mapCommand);
    if (!arguments || substPath.empty() || !XmlCarries(substPath) || !XmlCarries(*arguments) ||
        MayBeExpanded(substPath) || MayBeExpanded(*arguments)) {
        return std::nullopt;
    }
    // A log-on trigger without a user: any user's log-on. The group principal
    // runs the task in the session of each member who logs on, with the
    // member's full token (highest run level). It may run on battery and ends
    // within a minute. Administrators logging on together each start their
    // own instance, in their own session: none may wait for or drop another.
    return L"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n"
           L"<Task version=\"1.2\" "
           L"xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\">\n"
           L"  <RegistrationInfo>\n"
           L"    <Author>Korvane</Author>\n"
           L"    <Description>Korvane: subst " +
           Escaped(*arguments) +
           L"</Description>\n"
           L"  </RegistrationInfo>\n"
           L"  <Triggers>\n"
           L"    <LogonTrigger>\n"
           L"      <Enabled>true</Enabled>\n"
           L"    </LogonTrigger>\n"
           L"  </Triggers>\n"
           L"  <Principals>\n"
           L"    <Principal id=\"Administrators\">\n"
           L"      <GroupId>S-1-5-32-544</GroupId>\n"
           L"      <RunLevel>HighestAvailable</RunLevel>\n"
           L"    </Principal>\n"
           L"  </Principals>\n"
           L"  <Settings>\n"
           L"    <MultipleInstancesPolicy>Parallel</MultipleInstancesPolicy>\n"
           L"    <DisallowStartIfOnBatteries>false</DisallowStartIfOnBatteries>\n"
           L"    <StopIfGoingOnBatteries>false</StopIfGoingOnBatteries>\n"
           L"    <ExecutionTimeLimit>PT1M</ExecutionTimeLimit>\n"
           L"    <Enabled>true</Enabled>\n"
           L"  </Settings>\n"
           L"  <Actions Context=\"Administrators\">\n"
           L"    <Exec>\n"
           L"      <Command>" +
           Escaped(substPath) +
           L"</Command>\n"
           L"      <Arguments>" +
           Escaped(*arguments) +
           L"</Arguments>\n"
           L"    </Exec>\n"
           L"  </Actions>\n"
           L"</Task>\n";
}

}  // namespace korvane
