#include "core/startup_store.h"

#include "core/drive_names.h"
#include "core/listing_lines.h"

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

}  // namespace

void StartupStore::WriteStartupEntry(const std::wstring& letter, const std::wstring& commandText) {
    KeyScope scope(registry_);
    registry_.SetRootKey(RootKey::LocalMachine);
    registry_.OpenKey(RunKeyPath, true, KeyAccess::Full);  // a refusal shows in the write
    registry_.WriteString(letter, commandText);
}

void StartupStore::DeleteStartupEntry(const std::wstring& letter) {
    KeyScope scope(registry_);
    registry_.SetRootKey(RootKey::LocalMachine);
    if (registry_.OpenKey(RunKeyPath, true, KeyAccess::Full)) {
        if (registry_.ValueExists(letter) && !registry_.DeleteValue(letter)) {
            throw RegistryError::FailedToDelete(letter, registry_.LastFailureDenied());
        }
        return;
    }
    // Without the right to change the key the entry would silently stay and
    // bring the drive back at the next log-on: tell the caller when it exists.
    const bool denied = registry_.LastFailureDenied();
    if (registry_.OpenKey(RunKeyPath, false, KeyAccess::Read) && registry_.ValueExists(letter)) {
        throw RegistryError::FailedToDelete(letter, denied);
    }
}

std::optional<std::wstring> StartupStore::ReadStartupEntry(const std::wstring& letter) {
    KeyScope scope(registry_);
    registry_.SetRootKey(RootKey::LocalMachine);
    if (!registry_.OpenKey(RunKeyPath, false, KeyAccess::Read) || !registry_.ValueExists(letter)) {
        return std::nullopt;
    }
    return registry_.ReadString(letter);
}

void StartupStore::ListRecordedMappings(
    const std::function<void(const std::wstring& line)>& addLine) {
    KeyScope scope(registry_);
    registry_.SetRootKey(RootKey::LocalMachine);
    // Reading needs no more than read access, so users who may not change the
    // key still see their drives.
    registry_.OpenKey(RunKeyPath, false, KeyAccess::Read);
    for (const std::wstring& name : registry_.GetValueNames()) {
        if (!IsDriveName(name)) {
            continue;
        }
        const std::wstring data = registry_.ReadString(name);
        if (data.find(L"subst") == std::wstring::npos) {
            continue;
        }
        addLine(StoredListingLine(data));
    }
}

}  // namespace korvane
