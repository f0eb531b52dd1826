#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// The drive mapping a Run value's data makes when Windows runs it at log-on.
struct RunEntryMapping {
    std::wstring letter;  // the drive it maps: one upper-case Latin letter "A".."Z"
    std::wstring folder;  // the folder subst gets, as its argument after parsing (quotes gone)
    bool operator==(const RunEntryMapping&) const = default;
};

// The mapping of a start-up command that is surely subst with a drive and a
// folder: the program "subst" or "subst.exe" in any ASCII case, bare or by its
// full path in the system folder, quoted or not, alone at the start of the
// line and followed by a space; then exactly two arguments, split by the C
// runtime's rules: "L:" (a Latin letter in either case) and the folder.
// Nothing when the data is not a subst mapping Windows would run: another
// program, subst with another number of arguments, the removal form "/D", a
// letter followed by anything but ':' ... systemFolder is the Windows system
// folder ("C:\Windows\System32"), the only folder whose subst is accepted by full path.
// The data is read as stored: environment variables in it are not expanded.
std::optional<RunEntryMapping> MappingOfRunEntry(std::wstring_view data,
                                                 std::wstring_view systemFolder);

}  // namespace korvane
