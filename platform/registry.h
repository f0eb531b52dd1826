#pragma once

#include "core/startup_store.h"
#include "platform/handles.h"

namespace korvane {

// The registry accessor over the wide registry functions.
class Win32Registry : public RegistryAccessor {
  public:
    void SetRootKey(RootKey root) override;
    bool OpenKey(std::wstring_view path, bool create, KeyAccess access) override;
    void WriteString(const std::wstring& name, const std::wstring& data) override;
    bool ValueExists(const std::wstring& name) override;
    bool DeleteValue(const std::wstring& name) override;
    std::vector<std::wstring> GetValueNames() override;
    std::optional<RegistryText> ReadText(const std::wstring& name) override;
    std::optional<std::vector<std::uint8_t>> ReadBinary(const std::wstring& name) override;
    void CloseKey() override;
    bool LastFailureDenied() const noexcept override { return lastFailureDenied_; }
    // The names of the open key's subkeys; empty when no key is open.
    std::vector<std::wstring> GetKeyNames();

  private:
    struct StoredValue {
        DWORD type;
        std::vector<BYTE> bytes;
    };
    // The value's type and data; nothing when it is missing or cannot be read.
    std::optional<StoredValue> Query(const std::wstring& name);

    HKEY root_ = HKEY_CURRENT_USER;
    unique_hkey key_;
    bool lastFailureDenied_ = false;
};

// The text with its environment variables expanded, as Windows expands a
// REG_EXPAND_SZ start-up command before it runs it; the text itself when
// that fails.
std::wstring ExpandedEnvironmentText(const std::wstring& text);

}  // namespace korvane
