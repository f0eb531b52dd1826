#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/startup_store.h"

namespace korvane::testing {

// An in-memory key that keeps values in insertion order and can refuse opens,
// so the store's failure paths can be driven without a real registry.
class FakeRegistry : public RegistryAccessor {
  public:
    struct Value {
        std::wstring name;
        std::wstring data;
        bool isString = true;
    };

    std::vector<Value> values;
    bool refuseFullAccess = false;
    bool refuseReadAccess = false;
    bool refuseDelete = false;
    std::optional<KeyAccess> openAccess;
    int opens = 0;
    int closes = 0;

    void Put(std::wstring name, std::wstring data, bool isString = true) {
        values.push_back({std::move(name), std::move(data), isString});
    }
    const Value* Find(const std::wstring& name) const {
        auto it = std::find_if(values.begin(), values.end(),
                               [&](const Value& v) { return v.name == name; });
        return it == values.end() ? nullptr : &*it;
    }

    void SetRootKey(RootKey root) override { rootSet = root == RootKey::LocalMachine; }
    bool OpenKey(std::wstring_view path, bool, KeyAccess access) override {
        CloseKey();
        ++opens;
        if (!rootSet || path != RunKeyPath) {
            return false;
        }
        if ((access == KeyAccess::Full && refuseFullAccess) ||
            (access == KeyAccess::Read && refuseReadAccess)) {
            return false;
        }
        openAccess = access;
        return true;
    }
    void WriteString(const std::wstring& name, const std::wstring& data) override {
        if (openAccess != KeyAccess::Full) {
            throw RegistryError::FailedToSet(name, refuseFullAccess);
        }
        values.erase(std::remove_if(values.begin(), values.end(),
                                    [&](const Value& v) { return v.name == name; }),
                     values.end());
        Put(name, data);
    }
    bool ValueExists(const std::wstring& name) override {
        return openAccess.has_value() && Find(name) != nullptr;
    }
    bool DeleteValue(const std::wstring& name) override {
        if (openAccess != KeyAccess::Full || refuseDelete) {
            return false;
        }
        auto before = values.size();
        values.erase(std::remove_if(values.begin(), values.end(),
                                    [&](const Value& v) { return v.name == name; }),
                     values.end());
        return values.size() != before;
    }
    std::vector<std::wstring> GetValueNames() override {
        std::vector<std::wstring> names;
        if (openAccess) {
            for (const Value& v : values) {
                names.push_back(v.name);
            }
        }
        return names;
    }
    std::wstring ReadString(const std::wstring& name) override {
        const Value* v = openAccess ? Find(name) : nullptr;
        if (!v) {
            return {};
        }
        if (!v->isString && !v->data.empty()) {
            throw RegistryError::InvalidType(name);
        }
        return v->isString ? v->data : std::wstring{};
    }
    void CloseKey() override {
        if (openAccess) {
            ++closes;
        }
        openAccess.reset();
    }

    // A refused open or delete is a refusal for want of rights.
    bool LastFailureDenied() const noexcept override { return refuseFullAccess || refuseDelete; }

    bool KeyOpen() const { return openAccess.has_value(); }

  private:
    bool rootSet = false;
};

}  // namespace korvane::testing
