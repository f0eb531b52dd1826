#include "core/startup_store.h"

#include <array>
#include <vector>

#include "core/drive_names.h"
#include "core/listing_lines.h"
#include "core/run_entry.h"

namespace korvane {
namespace {

// Every operation leaves no key open, also when a step throws.
class KeyScope {
  public:
    explicit KeyScope(RegistryAccessor& registry) : registry_(registry) {}
    ~KeyScope() { registry_.CloseKey(); }
    KeyScope(const KeyScope&) = delete;
    KeyScope& operator=(const KeyScope&) = delete;

  private:
    RegistryAccessor& registry_;
};

// After an entry turned off: it stays listed, but does not come back at log-on.
constexpr std::wstring_view kTurnedOffNote = L"  (отключён в автозагрузке Windows)";

// Deletes the value of the open key; throws when it exists and stays.
void DeleteValueOrThrow(RegistryAccessor& registry, const std::wstring& name,
                        RegistryError (*failure)(const std::wstring&, bool)) {
    if (registry.ValueExists(name) && !registry.DeleteValue(name)) {
        throw failure(name, registry.LastFailureDenied());
    }
}

// Deletes a value of the key at path; without the right to change the key,
// a value that exists is reported (marked denied), a missing one is not.
void DeleteValueAt(RegistryAccessor& registry, std::wstring_view path, const std::wstring& name,
                   RegistryError (*failure)(const std::wstring&, bool)) {
    registry.SetRootKey(RootKey::LocalMachine);
    if (registry.OpenKey(path, false, KeyAccess::Full)) {
        DeleteValueOrThrow(registry, name, failure);
        return;
    }
    const bool denied = registry.LastFailureDenied();
    if (registry.OpenKey(path, false, KeyAccess::Read) && registry.ValueExists(name)) {
        throw failure(name, denied);
    }
}

}  // namespace

bool IsTurnedOffMark(const std::vector<std::uint8_t>& data) {
    return data.size() == 12 && (data[0] & 1) != 0;
}

std::optional<RunEntryMapping> EntryReader::MappingOf(const RegistryText& data) const {
    if (data.expandable && expand) {
        return MappingOfRunEntry(expand(data.text), systemFolder);
    }
    return MappingOfRunEntry(data.text, systemFolder);
}

const RecordedMapping* StartupEntries::MappingOf(std::wstring_view letter) const {
    for (const RecordedMapping& mapping : listed) {
        if (!mapping.letter.empty() && mapping.letter == letter) {
            return &mapping;
        }
    }
    return nullptr;
}

void StartupStore::WriteStartupEntry(const std::wstring& letter, const std::wstring& commandText) {
    KeyScope scope(registry_);
    // The mark first: an entry written under a name turned off earlier would
    // be born turned off.
    DeleteValueAt(registry_, StartupApprovedKeyPath, letter, &RegistryError::FailedToSet);
    registry_.SetRootKey(RootKey::LocalMachine);
    registry_.OpenKey(RunKeyPath, true, KeyAccess::Full);  // a refusal shows in the write
    registry_.WriteString(letter, commandText);
}

void StartupStore::DeleteStartupEntry(const std::wstring& valueName) {
    KeyScope scope(registry_);
    registry_.SetRootKey(RootKey::LocalMachine);
    if (registry_.OpenKey(RunKeyPath, true, KeyAccess::Full)) {
        DeleteValueOrThrow(registry_, valueName, &RegistryError::FailedToDelete);
    } else {
        // Without the right to change the key the entry would silently stay and
        // bring the drive back at the next log-on: tell the caller when it exists.
        const bool denied = registry_.LastFailureDenied();
        if (registry_.OpenKey(RunKeyPath, false, KeyAccess::Read) &&
            registry_.ValueExists(valueName)) {
            throw RegistryError::FailedToDelete(valueName, denied);
        }
        return;
    }
    // A mark left behind does no harm: the next write of the name clears it.
    try {
        DeleteValueAt(registry_, StartupApprovedKeyPath, valueName, &RegistryError::FailedToDelete);
    } catch (const RegistryError&) {
    }
}

std::optional<RegistryText> StartupStore::ReadEntryText(const std::wstring& valueName) {
    KeyScope scope(registry_);
    registry_.SetRootKey(RootKey::LocalMachine);
    if (!registry_.OpenKey(RunKeyPath, false, KeyAccess::Read)) {
        return std::nullopt;
    }
    return registry_.ReadText(valueName);
}

StartupEntries StartupStore::ReadEntries() {
    StartupEntries entries;
    std::vector<RecordedMapping> mappings;
    std::vector<RecordedMapping> unmapped;
    {
        KeyScope scope(registry_);
        registry_.SetRootKey(RootKey::LocalMachine);
        // Reading needs no more than read access, so users who may not change
        // the key still see their drives.
        registry_.OpenKey(RunKeyPath, false, KeyAccess::Read);
        for (const std::wstring& name : registry_.GetValueNames()) {
            // A drive name in either case: the registry knows "g" and "G" as one value.
            if (!IsDriveName(UpperAscii(name))) {
                continue;
            }
            entries.namedMask |= MaskOfLetter(name);
            // Each value alone: one that is not text is passed over, and the
            // letter it is named by stays taken.
            const auto data = registry_.ReadText(name);
            if (!data) {
                ++entries.unreadable;
                continue;
            }
            RecordedMapping mapping;
            mapping.valueName = name;
            mapping.data = data->text;
            if (const auto mapped = reader_.MappingOf(*data)) {
                mapping.letter = mapped->letter;
                mapping.folder = mapped->folder;
                // For the program's own entries ("subst L: P", P quoted when it
                // holds a space) this is the line cut from the data, byte for byte.
                mapping.line = L"  " + mapped->letter + L"  <=> " + mapped->folder;
                entries.mappedMask |= MaskOfLetter(mapped->letter);
                mappings.push_back(std::move(mapping));
            } else if (data->text.find(L"subst") != std::wstring::npos) {
                // Maps nothing: listed as it is cut, but it names no drive.
                mapping.line = StoredListingLine(data->text);
                unmapped.push_back(std::move(mapping));
            }
        }
    }
    // One line per drive: Windows runs every entry, and the first subst to
    // take the letter wins, but the one named by the letter is what a removal
    // of that drive must find first. The others come up once it is gone.
    std::array<const RecordedMapping*, 26> chosen{};
    for (const RecordedMapping& mapping : mappings) {
        const RecordedMapping*& first = chosen[mapping.letter[0] - L'A'];
        if (!first || (UpperAscii(first->valueName) != first->letter &&
                       UpperAscii(mapping.valueName) == mapping.letter)) {
            first = &mapping;
        }
    }
    for (RecordedMapping& mapping : mappings) {
        if (chosen[mapping.letter[0] - L'A'] == &mapping) {
            entries.listed.push_back(std::move(mapping));
        }
    }
    for (RecordedMapping& mapping : unmapped) {
        entries.listed.push_back(std::move(mapping));
    }
    // The marks' key once, for the lines listed.
    if (!entries.listed.empty()) {
        KeyScope scope(registry_);
        registry_.SetRootKey(RootKey::LocalMachine);
        if (registry_.OpenKey(StartupApprovedKeyPath, false, KeyAccess::Read)) {
            for (RecordedMapping& mapping : entries.listed) {
                const auto mark = registry_.ReadBinary(mapping.valueName);
                mapping.turnedOff = mark && IsTurnedOffMark(*mark);
                if (mapping.turnedOff) {
                    mapping.line += kTurnedOffNote;
                }
            }
        }
    }
    return entries;
}

void StartupStore::ListRecordedMappings(
    const std::function<void(const RecordedMapping& mapping)>& add) {
    for (const RecordedMapping& mapping : ReadEntries().listed) {
        add(mapping);
    }
}

std::uint32_t StartupStore::EntryNameMask() {
    return ReadEntries().namedMask;
}

std::optional<RecordedMapping> StartupStore::RecordedMappingOf(const std::wstring& letter) {
    const StartupEntries entries = ReadEntries();
    if (const RecordedMapping* mapping = entries.MappingOf(letter)) {
        return *mapping;
    }
    return std::nullopt;
}

}  // namespace korvane
