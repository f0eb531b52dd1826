#pragma once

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
    virtual void CloseKey() = 0;
    // Whether the last failed open or delete was refused for want of rights.
    virtual bool LastFailureDenied() const noexcept = 0;
};

// The mappings recorded as start-up commands, one value per drive name.
class StartupStore {
  public:
    explicit StartupStore(RegistryAccessor& registry) : registry_(registry) {}

    // Records the command started for the drive name; throws
    // "Failed to set data for 'L'" when the value cannot be set.
    void WriteStartupEntry(const std::wstring& letter, const std::wstring& commandText);

    // Deletes the entry of the drive name, if there is one. An entry that exists
    // but cannot be deleted raises "Failed to delete data for 'L'", marked
    // denied when the key refused for want of rights.
    void DeleteStartupEntry(const std::wstring& letter);

    // The command recorded for the drive name, read with read access alone;
    // nothing when there is no such entry or the key cannot be read.
    std::optional<std::wstring> ReadStartupEntry(const std::wstring& letter);

    // Hands each recorded mapping's listing line to addLine, in the registry's
    // enumeration order. Lines handed over before an unreadable value stay.
    void ListRecordedMappings(const std::function<void(const std::wstring& line)>& addLine);

  private:
    RegistryAccessor& registry_;
};

}  // namespace korvane
