#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/startup_store.h"

namespace korvane::testing {

// An in-memory Run key, and the key of its entries' marks, that keep values in
// insertion order and can refuse opens, so the store's failure paths can be
// driven without a real registry.
class FakeRegistry : public RegistryAccessor {
  public:
    struct Value {
        std::wstring name;
        std::wstring data;
        bool isString = true;
        std::vector<std::uint8_t> bytes = {};  // a binary value's data
        bool expandable = false;               // REG_EXPAND_SZ
    };

    std::vector<Value> values;  // the Run key's
    std::vector<Value> marks;   // the StartupApproved key's
    bool refuseFullAccess = false;
    bool refuseReadAccess = false;
    bool refuseDelete = false;
    std::optional<KeyAccess> openAccess;
    int opens = 0;
    int closes = 0;

    void Put(std::wstring name, std::wstring data, bool isString = true) {
        values.push_back({std::move(name), std::move(data), isString});
    }
    void PutExpandable(std::wstring name, std::wstring data) {
        values.push_back({std::move(name), std::move(data), true, {}, true});
    }
    // A mark as Windows' Startup apps settings write it: 2 on, 3 off.
    void PutMark(std::wstring name, std::vector<std::uint8_t> bytes) {
        marks.push_back({std::move(name), L"", false, std::move(bytes)});
    }
    static std::vector<std::uint8_t> TurnedOffMark() {
        return {3, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
    }
    static std::vector<std::uint8_t> TurnedOnMark() { return {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}; }

    const Value* Find(const std::wstring& name) const { return FindIn(values, name); }
    const Value* FindMark(const std::wstring& name) const { return FindIn(marks, name); }

    void SetRootKey(RootKey root) override { rootSet = root == RootKey::LocalMachine; }
    bool OpenKey(std::wstring_view path, bool, KeyAccess access) override {
        CloseKey();
        ++opens;
        if (!rootSet || (path != RunKeyPath && path != StartupApprovedKeyPath)) {
            return false;
        }
        if ((access == KeyAccess::Full && refuseFullAccess) ||
            (access == KeyAccess::Read && refuseReadAccess)) {
            return false;
        }
        openAccess = access;
        open = path == RunKeyPath ? &values : &marks;
        return true;
    }
    void WriteString(const std::wstring& name, const std::wstring& data) override {
        if (openAccess != KeyAccess::Full) {
            throw RegistryError::FailedToSet(name, refuseFullAccess);
        }
        Erase(*open, name);
        open->push_back({name, data});
    }
    bool ValueExists(const std::wstring& name) override {
        return openAccess.has_value() && FindIn(*open, name) != nullptr;
    }
    bool DeleteValue(const std::wstring& name) override {
        if (openAccess != KeyAccess::Full || refuseDelete) {
            return false;
        }
        return Erase(*open, name);
    }
    std::vector<std::wstring> GetValueNames() override {
        std::vector<std::wstring> names;
        if (openAccess) {
            for (const Value& v : *open) {
                names.push_back(v.name);
            }
        }
        return names;
    }
    std::optional<RegistryText> ReadText(const std::wstring& name) override {
        const Value* v = openAccess ? FindIn(*open, name) : nullptr;
        if (!v || (!v->isString && (!v->data.empty() || !v->bytes.empty()))) {
            return std::nullopt;
        }
        return RegistryText{v->isString ? v->data : std::wstring{}, v->expandable};
    }
    std::optional<std::vector<std::uint8_t>> ReadBinary(const std::wstring& name) override {
        const Value* v = openAccess ? FindIn(*open, name) : nullptr;
        if (!v || v->isString) {
            return std::nullopt;
        }
        return v->bytes;
    }
    void CloseKey() override {
        if (openAccess) {
            ++closes;
        }
        openAccess.reset();
        open = nullptr;
    }

    // A refused open or delete is a refusal for want of rights.
    bool LastFailureDenied() const noexcept override { return refuseFullAccess || refuseDelete; }

    bool KeyOpen() const { return openAccess.has_value(); }

  private:
    // Value names are the same in any letter case, as in the registry.
    static bool SameName(const std::wstring& a, const std::wstring& b) {
        const auto upper = [](wchar_t c) { return c >= L'a' && c <= L'z' ? c - L'a' + L'A' : c; };
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(),
                          [&](wchar_t x, wchar_t y) { return upper(x) == upper(y); });
    }
    static const Value* FindIn(const std::vector<Value>& key, const std::wstring& name) {
        auto it = std::find_if(key.begin(), key.end(),
                               [&](const Value& v) { return SameName(v.name, name); });
        return it == key.end() ? nullptr : &*it;
    }
    static bool Erase(std::vector<Value>& key, const std::wstring& name) {
        const auto before = key.size();
        key.erase(std::remove_if(key.begin(), key.end(),
                                 [&](const Value& v) { return SameName(v.name, name); }),
                  key.end());
        return key.size() != before;
    }

    bool rootSet = false;
    std::vector<Value>* open = nullptr;
};

}  // namespace korvane::testing
