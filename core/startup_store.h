#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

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
// is 3 (2 is on; the other bytes hold when it was turned off). Data of any
// other form cannot be read and counts as on.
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
    static RegistryError FailedToGet(const std::wstring& name) {
        return RegistryError(L"Failed to get data for '" + name + L"'");
    }
    static RegistryError InvalidType(const std::wstring& name) {
        return RegistryError(L"Invalid data type for '" + name + L"'");
    }

  private:
    bool denied_;
};

enum class RootKey { LocalMachine, CurrentUser };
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
    // REG_SZ or REG_EXPAND_SZ (unexpanded) data cut at its first zero; "" for a
    // value of size 0 or one that cannot be queried; throws RegistryError.
    virtual std::wstring ReadString(const std::wstring& name) = 0;
    // REG_BINARY data; nothing for a missing value, another type or data that
    // cannot be read.
    virtual std::optional<std::vector<std::uint8_t>> ReadBinary(const std::wstring& name) = 0;
    virtual void CloseKey() = 0;
    // Whether the last failed open or delete was refused for want of rights.
    virtual bool LastFailureDenied() const noexcept = 0;
};

// One recorded start-up entry as the listing shows it.
struct RecordedMapping {
    std::wstring valueName;  // the value it came from ("G", or "g", or "X" holding "subst Y: ...")
    std::wstring data;       // its data when it was read
    std::wstring letter;     // the drive its line names: the line's third character
    // The folder it maps; none for data that maps nothing.
    std::optional<std::wstring> folder;
    bool turnedOff = false;  // turned off in Windows' Startup apps: not run at log-on
    std::wstring line;
};

// The mappings recorded as start-up commands, one value per drive name.
class StartupStore {
  public:
    // systemFolder: the Windows system folder, whose subst an entry may name by
    // its full path.
    explicit StartupStore(RegistryAccessor& registry, std::wstring systemFolder = {})
        : registry_(registry), systemFolder_(std::move(systemFolder)) {}

    // Records the command started for the drive name, clearing first any mark
    // that would have it born turned off; throws "Failed to set data for 'L'"
    // when either cannot be changed.
    void WriteStartupEntry(const std::wstring& letter, const std::wstring& commandText);

    // Deletes the entry of that value name, if there is one, and its mark. An
    // entry that exists but cannot be deleted raises "Failed to delete data
    // for 'L'", marked denied when the key refused for want of rights.
    void DeleteStartupEntry(const std::wstring& valueName);

    // The data recorded under the value name, read with read access alone;
    // nothing when there is no such entry or the key cannot be read.
    std::optional<std::wstring> ReadStartupEntry(const std::wstring& valueName);

    // Hands each recorded mapping to add, in the registry's enumeration order,
    // one per drive: where several entries map one letter, the one named by
    // it, else the first. Those handed over before an unreadable value stay.
    void ListRecordedMappings(const std::function<void(const RecordedMapping& mapping)>& add);

    // The letters that have an entry: the values named by a drive name, in
    // either case, whatever they hold (bit 0 = A ... bit 25 = Z).
    std::uint32_t EntryNameMask();

    // The listing's mapping of the drive, if any entry maps it now.
    std::optional<RecordedMapping> RecordedMappingOf(const std::wstring& letter);

  private:
    std::optional<RecordedMapping> MappingOfValue(const std::wstring& name);
    bool TurnedOff(const std::wstring& valueName);

    RegistryAccessor& registry_;
    std::wstring systemFolder_;
};

}  // namespace korvane
