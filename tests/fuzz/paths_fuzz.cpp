// The listing lines, the store's reading of the start-up values, device
// targets and final path names: any text is read without a fault, and every
// folder of full form comes back from its stored line, its device target and
// its final name.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/commands.h"
#include "core/device_paths.h"
#include "core/drive_names.h"
#include "core/folder_path.h"
#include "core/listing_lines.h"
#include "core/startup_request.h"
#include "core/startup_store.h"
#include "fake_registry.h"
#include "fuzz_input.h"
#include "property.h"

using namespace korvane;

namespace {

bool EqualIgnoringAsciiCase(std::wstring_view a, std::wstring_view b) {
    const auto lower = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c; };
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t index = 0; index < a.size(); ++index) {
        if (lower(a[index]) != lower(b[index])) {
            return false;
        }
    }
    return true;
}

// A path read from a device target or final name is a drive or network path,
// and the text is exactly its prefix and that path.
void CheckReadPath(const std::wstring& text, std::wstring_view prefix,
                   const std::optional<std::wstring>& path) {
    if (!path) {
        return;
    }
    if (IsDriveAbsolute(*path)) {
        KORVANE_PROPERTY(text == std::wstring(prefix) + *path);
        return;
    }
    KORVANE_PROPERTY(IsUncPath(*path));
    const std::wstring uncPrefix = std::wstring(prefix) + L"UNC";
    KORVANE_PROPERTY(text.size() == uncPrefix.size() + path->size() - 1);
    KORVANE_PROPERTY(
        EqualIgnoringAsciiCase(std::wstring_view(text).substr(0, uncPrefix.size()), uncPrefix));
    KORVANE_PROPERTY(text.substr(uncPrefix.size()) == path->substr(1));
}

// The device target and final name of a folder, as the system writes them.
std::wstring WithPrefix(std::wstring_view prefix, const std::wstring& folder,
                        std::wstring_view unc) {
    if (folder.starts_with(L"\\\\")) {
        return std::wstring(prefix) + std::wstring(unc) + folder.substr(1);
    }
    return std::wstring(prefix) + folder;
}

void CheckFolder(const std::wstring& letter, const std::wstring& folder) {
    if (!IsFullFolderForm(folder)) {
        return;
    }
    const std::wstring command = MapCommand(letter, folder);
    KORVANE_PROPERTY(FolderOfMapCommand(letter, command) == folder);

    const std::wstring line = NewListingLine(letter, folder);
    KORVANE_PROPERTY(LetterOfLine(line) == letter);
    KORVANE_PROPERTY(line == L"  " + letter + L"  <=>  " + folder);
    // The line of a recorded entry is one space shorter after the arrow.
    const std::wstring stored = StoredListingLine(command);
    KORVANE_PROPERTY(LetterOfLine(stored) == letter);
    KORVANE_PROPERTY(stored == L"  " + letter + L"  <=> " + folder);

    for (const std::wstring_view unc : {L"UNC", L"unc", L"Unc"}) {
        KORVANE_PROPERTY(FolderOfDeviceTarget(WithPrefix(L"\\??\\", folder, unc)) == folder);
        KORVANE_PROPERTY(PathOfFinalName(WithPrefix(L"\\\\?\\", folder, unc)) == folder);
    }
}

// The texts in pairs as values of the start-up key (name, data), every third
// of another type; all are listed without a fault, each mapping from a value
// of a drive's name that holds its data, one per drive, each line naming its
// drive third, and every entry the program itself would write listed unless
// an unreadable value stopped the listing.
void CheckStoreReading(const std::vector<std::wstring>& texts) {
    testing::FakeRegistry registry;
    for (std::size_t index = 0; index + 1 < texts.size(); index += 2) {
        if (!registry.Find(texts[index])) {  // a key's value names are unique
            registry.Put(texts[index], texts[index + 1], index % 6 != 4);
        }
    }
    std::vector<RecordedMapping> mappings;
    StartupStore(registry, {.systemFolder = L"C:\\Windows\\System32"})
        .ListRecordedMappings([&](const RecordedMapping& m) { mappings.push_back(m); });
    KORVANE_PROPERTY(!registry.KeyOpen());

    std::uint32_t drivesListed = 0;
    for (const RecordedMapping& mapping : mappings) {
        const auto* value = registry.Find(mapping.valueName);
        KORVANE_PROPERTY(value && value->isString && value->data == mapping.data);
        KORVANE_PROPERTY(IsDriveName(UpperAscii(mapping.valueName)));
        // A line that maps nothing claims no letter.
        KORVANE_PROPERTY(mapping.folder.has_value() == !mapping.letter.empty());
        if (mapping.folder) {
            KORVANE_PROPERTY(LetterOfLine(mapping.line) == mapping.letter);
            KORVANE_PROPERTY(mapping.line == L"  " + mapping.letter + L"  <=> " + *mapping.folder);
        }
        if (IsDriveName(mapping.letter)) {
            const std::uint32_t bit = 1u << (mapping.letter[0] - L'A');
            KORVANE_PROPERTY((drivesListed & bit) == 0);
            drivesListed |= bit;
        }
    }
    // Every value is read alone: one that is no text hides none of the others.
    for (const auto& value : registry.values) {
        const auto folder =
            value.isString ? FolderOfMapCommand(value.name, value.data) : std::nullopt;
        if (IsDriveName(value.name) && folder && IsFullFolderForm(*folder)) {
            KORVANE_PROPERTY((drivesListed >> (value.name[0] - L'A')) & 1u);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::wstring> texts = fuzz::TextsOf(data, size);
    const std::wstring letter(DriveNameTable[size % DriveNameTable.size()]);
    for (const std::wstring& text : texts) {
        // Any text, read as each kind of thing.
        const std::wstring stored = StoredListingLine(text);
        KORVANE_PROPERTY(stored.starts_with(L" "));
        KORVANE_PROPERTY(stored.find(L" <=> ") != std::wstring::npos);
        KORVANE_PROPERTY(stored.find(L'"') == std::wstring::npos);
        KORVANE_PROPERTY(LetterOfLine(text).size() == (text.size() >= 3 ? 1u : 0u));
        CheckReadPath(text, L"\\??\\", FolderOfDeviceTarget(text));
        CheckReadPath(text, L"\\\\?\\", PathOfFinalName(text));
        (void)FolderOfMapCommand(letter, text);

        for (const std::wstring& folder :
             {text, L"C:\\" + text, L"\\\\server\\share\\" + text, L"\\\\" + text}) {
            CheckFolder(letter, folder);
        }
    }
    CheckStoreReading(texts);
    return 0;
}
