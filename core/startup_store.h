#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/run_entry.h"

namespace korvane {

// The key whose values the system runs at every log-on (below HKEY_LOCAL_MACHINE).
inline constexpr std::wstring_view RunKeyPath =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

// Where Windows keeps the marks of the Run key's entries that its Startup
// apps settings (Settings, Task Manager) turned off, one binary value per
// entry, named as the entry. Not documented by Microsoft; what the sources
// agree on is read by IsTurnedOffMark.
inline constexpr std::wstring_view StartupApprovedKeyPath =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

// Whether a mark's REG_BINARY data turns its entry off: 12 bytes whose first
// is odd (Windows turns 02 into 03 and 06 into 07; 00, 02, 06 and 08 are on;
// the other bytes hold when it was turned off). Data of any other form cannot
// be read and counts as on.
bool IsTurnedOffMark(const std::vector<std::uint8_t>& data);

// Raised by the registry accessor and the store: "Failed to set data for 'X'"
// and the like. Denied() tells a refusal for want of rights, which an
// administrator could still carry out, from any other failure.
class RegistryError : public Error {
  public:
    explicit RegistryError(std::wstring message, bool denied = false)
        : Error(std::move(message)), denied_(denied) {}
    bool Denied() const noexcept { return denied_; }

    static RegistryError FailedToSet(const std::wstring& name, bool denied = false) {
        return RegistryError(L"Failed to set data for '" + name + L"'", denied);
    }
    static RegistryError FailedToDelete(const std::wstring& name, bool denied = false) {
        return RegistryError(L"Failed to delete data for '" + name + L"'", denied);
    }

  private:
    bool denied_;
};

enum class RootKey { LocalMachine, CurrentUser };

// A value's text as stored: REG_SZ, or REG_EXPAND_SZ, whose environment
// variables Windows expands before it runs the line at log-on.
struct RegistryText {
    std::wstring text;
    bool expandable = false;
    bool operator==(const RegistryText&) const = default;
};
enum class KeyAccess { Read, Full };

// The registry as the start-up store needs it: one open key at a time, below
// a root that each operation sets first.
class RegistryAccessor {
  public:
    virtual ~RegistryAccessor() = default;

    virtual void SetRootKey(RootKey root) = 0;
    // Opens the key by its full path below the root, closing any key open before.
    virtual bool OpenKey(std::wstring_view path, bool create, KeyAccess access) = 0;
    // Stores a REG_SZ value, replacing any value of that name; throws
    // RegistryError, marked denied when the key or the value refused for want of rights.
    virtual void WriteString(const std::wstring& name, const std::wstring& data) = 0;
    // False when no key is open.
    virtual bool ValueExists(const std::wstring& name) = 0;
    virtual bool DeleteValue(const std::wstring& name) = 0;
    // Empty when no key is open.
    virtual std::vector<std::wstring> GetValueNames() = 0;
    // The value's text, cut at its first zero; "" for a value of size 0,
    // whatever its type. Nothing for a missing value, one of another type or
    // one that cannot be read: never throws.
    virtual std::optional<RegistryText> ReadText(const std::wstring& name) = 0;
    // REG_BINARY data; nothing for a missing value, another type or data that
    // cannot be read.
    virtual std::optional<std::vector<std::uint8_t>> ReadBinary(const std::wstring& name) = 0;
    virtual void CloseKey() = 0;
    // Whether the last failed open or delete was refused for want of rights.
    virtual bool LastFailureDenied() const noexcept = 0;
};

// How a start-up entry's data is read, the same by the windows and by the
// elevated run: REG_EXPAND_SZ data expanded as Windows does at log-on, then
// MappingOfRunEntry with the system folder.
struct EntryReader {
    std::wstring systemFolder;
    // Expands environment variables; none given reads the text as it is.
    std::wstring (*expand)(const std::wstring& text) = nullptr;

    std::optional<RunEntryMapping> MappingOf(const RegistryText& data) const;
};

// One recorded start-up entry as the listing shows it.
struct RecordedMapping {
    std::wstring valueName;  // the value it came from ("G", or "g", or "X" holding "subst Y: ...")
    std::wstring data;       // its data when it was read, as stored
    // The drive it maps ("G"); "" for data that maps nothing, whose line
    // names no drive and claims no letter.
    std::wstring letter;
    // The folder it maps; none for data that maps nothing.
    std::optional<std::wstring> folder;
    bool turnedOff = false;  // turned off in Windows' Startup apps: not run at log-on
    std::wstring line;
};

// The Run key as one reading found it: one enumeration of its names, the
// values named by a drive name read each alone, the marks' key opened once.
struct StartupEntries {
    // The listing: one line per drive in enumeration order, where several
    // entries map one letter the one named by it, else the first; then the
    // lines that map nothing.
    std::vector<RecordedMapping> listed;
    std::uint32_t namedMask = 0;   // letters with a value named by them, readable or not
    std::uint32_t mappedMask = 0;  // letters some entry maps
    int unreadable = 0;            // values named by a drive name that are not text

    // The letters an entry holds: named by it or mapping it.
    std::uint32_t TakenMask() const noexcept { return namedMask | mappedMask; }
    const RecordedMapping* MappingOf(std::wstring_view letter) const;
};

// The mappings recorded as start-up commands, one value per drive name.
class StartupStore {
  public:
    explicit StartupStore(RegistryAccessor& registry, EntryReader reader = {})
        : registry_(registry), reader_(std::move(reader)) {}

    // Records the command started for the drive name, clearing first any mark
    // that would have it born turned off; throws "Failed to set data for 'L'"
    // when either cannot be changed.
    void WriteStartupEntry(const std::wstring& letter, const std::wstring& commandText);

    // Deletes the entry of that value name, if there is one, and its mark. An
    // entry that exists but cannot be deleted raises "Failed to delete data
    // for 'L'", marked denied when the key refused for want of rights.
    void DeleteStartupEntry(const std::wstring& valueName);

    // The value's text and type as stored; nothing when it is missing, not
    // text or the key cannot be read.
    std::optional<RegistryText> ReadEntryText(const std::wstring& valueName);

    // The whole key, read once (see StartupEntries). Reading needs no more
    // than read access; a key that cannot be read has no entries.
    StartupEntries ReadEntries();

    // Hands each line of the listing to add (StartupEntries::listed).
    void ListRecordedMappings(const std::function<void(const RecordedMapping& mapping)>& add);

    // The letters that have a value named by them, in either case, whatever
    // they hold (bit 0 = A ... bit 25 = Z).
    std::uint32_t EntryNameMask();

    // The listing's mapping of the drive, if any entry maps it now.
    std::optional<RecordedMapping> RecordedMappingOf(const std::wstring& letter);

    const EntryReader& Reader() const noexcept { return reader_; }

  private:
    RegistryAccessor& registry_;
    EntryReader reader_;
};

}  // namespace korvane
