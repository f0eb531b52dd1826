#include "platform/registry.h"

#include <cstring>

namespace korvane {

void Win32Registry::SetRootKey(RootKey root) {
    root_ = root == RootKey::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

bool Win32Registry::OpenKey(std::wstring_view path, bool create, KeyAccess access) {
    CloseKey();
    const std::wstring subKey(path);
    const REGSAM sam = access == KeyAccess::Full ? KEY_ALL_ACCESS : KEY_READ;
    const LONG rc = create ? RegCreateKeyExW(root_, subKey.c_str(), 0, nullptr, 0, sam, nullptr,
                                             key_.put(), nullptr)
                           : RegOpenKeyExW(root_, subKey.c_str(), 0, sam, key_.put());
    if (rc != ERROR_SUCCESS) {
        key_.release();  // the slot may hold garbage after a failure
        lastFailureDenied_ = rc == ERROR_ACCESS_DENIED;
        return false;
    }
    return true;
}

void Win32Registry::WriteString(const std::wstring& name, const std::wstring& data) {
    const auto bytes = static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t));
    if (!key_) {
        throw RegistryError::FailedToSet(name, lastFailureDenied_);
    }
    const LONG rc = RegSetValueExW(key_.get(), name.c_str(), 0, REG_SZ,
                                   reinterpret_cast<const BYTE*>(data.c_str()), bytes);
    if (rc != ERROR_SUCCESS) {
        throw RegistryError::FailedToSet(name, rc == ERROR_ACCESS_DENIED);
    }
}

bool Win32Registry::ValueExists(const std::wstring& name) {
    return key_ && RegQueryValueExW(key_.get(), name.c_str(), nullptr, nullptr, nullptr, nullptr) ==
                       ERROR_SUCCESS;
}

bool Win32Registry::DeleteValue(const std::wstring& name) {
    if (!key_) {
        return false;
    }
    const LONG rc = RegDeleteValueW(key_.get(), name.c_str());
    lastFailureDenied_ = rc == ERROR_ACCESS_DENIED;
    return rc == ERROR_SUCCESS;
}

std::vector<std::wstring> Win32Registry::GetValueNames() {
    std::vector<std::wstring> names;
    if (!key_) {
        return names;
    }
    DWORD longest = 0;
    RegQueryInfoKeyW(key_.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     &longest, nullptr, nullptr, nullptr);
    std::wstring buffer(longest + 1, L'\0');
    for (DWORD index = 0;;) {
        auto length = static_cast<DWORD>(buffer.size());
        const LONG rc = RegEnumValueW(key_.get(), index, buffer.data(), &length, nullptr, nullptr,
                                      nullptr, nullptr);
        if (rc == ERROR_MORE_DATA) {  // a longer name was added meanwhile
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (rc != ERROR_SUCCESS) {
            break;
        }
        names.emplace_back(buffer.data(), length);
        ++index;
    }
    return names;
}

std::vector<std::wstring> Win32Registry::GetKeyNames() {
    std::vector<std::wstring> names;
    if (!key_) {
        return names;
    }
    // A key name holds at most 255 characters.
    wchar_t name[256] = {};
    for (DWORD index = 0;; ++index) {
        DWORD length = 256;
        if (RegEnumKeyExW(key_.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
        names.emplace_back(name, length);
    }
    return names;
}

std::optional<Win32Registry::StoredValue> Win32Registry::Query(const std::wstring& name) {
    DWORD type = 0;
    DWORD size = 0;
    if (!key_ || RegQueryValueExW(key_.get(), name.c_str(), nullptr, &type, nullptr, &size) !=
                     ERROR_SUCCESS) {
        return std::nullopt;
    }
    if (size == 0) {
        return StoredValue{type, {}};
    }
    for (;;) {
        // Room for a terminator the stored data may lack.
        std::vector<BYTE> buffer(size + 2 * sizeof(wchar_t), 0);
        DWORD got = size;
        const LONG rc =
            RegQueryValueExW(key_.get(), name.c_str(), nullptr, &type, buffer.data(), &got);
        if (rc == ERROR_MORE_DATA) {  // the value grew since it was sized
            size = got > size ? got : size * 2;
            continue;
        }
        if (rc != ERROR_SUCCESS) {
            return std::nullopt;
        }
        buffer.resize(got);
        return StoredValue{type, std::move(buffer)};
    }
}

namespace {

bool IsTextType(DWORD type) {
    return type == REG_SZ || type == REG_EXPAND_SZ;
}

// An odd trailing byte is half a character and is dropped; the text ends at
// its first zero.
std::wstring TextOf(const std::vector<BYTE>& bytes) {
    std::wstring text(bytes.size() / sizeof(wchar_t), L'\0');
    std::memcpy(text.data(), bytes.data(), text.size() * sizeof(wchar_t));
    text.resize(text.find(L'\0') == std::wstring::npos ? text.size() : text.find(L'\0'));
    return text;
}

}  // namespace

std::optional<RegistryText> Win32Registry::ReadText(const std::wstring& name) {
    const auto value = Query(name);
    if (!value || (!value->bytes.empty() && !IsTextType(value->type))) {
        return std::nullopt;
    }
    return RegistryText{TextOf(value->bytes), value->type == REG_EXPAND_SZ};
}

std::wstring ExpandedEnvironmentText(const std::wstring& text) {
    std::wstring expanded(text.size() + 1, L'\0');
    for (;;) {
        const DWORD needed = ExpandEnvironmentStringsW(text.c_str(), expanded.data(),
                                                       static_cast<DWORD>(expanded.size()));
        if (needed == 0) {
            return text;
        }
        if (needed <= expanded.size()) {
            expanded.resize(needed - 1);
            return expanded;
        }
        expanded.resize(needed);
    }
}

std::optional<std::vector<std::uint8_t>> Win32Registry::ReadBinary(const std::wstring& name) {
    if (!key_) {
        return std::nullopt;
    }
    // The marks this reads are a few bytes; anything larger is not one.
    std::vector<std::uint8_t> data(64);
    DWORD type = 0;
    auto size = static_cast<DWORD>(data.size());
    if (RegQueryValueExW(key_.get(), name.c_str(), nullptr, &type, data.data(), &size) !=
            ERROR_SUCCESS ||
        type != REG_BINARY) {
        return std::nullopt;
    }
    data.resize(size);
    return data;
}

void Win32Registry::CloseKey() {
    key_.reset();
}

}  // namespace korvane
