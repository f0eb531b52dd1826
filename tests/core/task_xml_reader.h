// A log-on task's definition read back with a real XML parser (expat), as the
// Task Scheduler reads the text it is given: the UTF-16 the program hands it.
#pragma once

#include <expat.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "../fuzz/fuzz_input.h"

namespace korvane::testing {

// Each element by its path from the root ("Task/Actions/Exec/Command") with
// its text (UTF-16 code units, in a wstring as the program keeps text), its
// attributes as "path@name"; an element that occurs again adds "#2", "#3"...
// Nothing when the text is not well-formed XML.
using TaskXmlFields = std::map<std::string, std::wstring>;

namespace detail {

struct ReadState {
    std::vector<std::string> path;
    std::vector<std::string> keys;  // the key of each open element
    TaskXmlFields fields;
};

inline std::string Joined(const std::vector<std::string>& path) {
    std::string joined;
    for (const std::string& part : path) {
        joined += (joined.empty() ? "" : "/") + part;
    }
    return joined;
}

inline void XMLCALL Start(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto& state = *static_cast<ReadState*>(data);
    state.path.emplace_back(name);
    std::string key = Joined(state.path);
    for (int occurrence = 2; state.fields.contains(key); ++occurrence) {
        key = Joined(state.path) + "#" + std::to_string(occurrence);
    }
    state.fields[key];
    state.keys.push_back(key);
    for (int index = 0; attributes[index]; index += 2) {
        const std::string value = attributes[index + 1];
        state.fields[key + "@" + attributes[index]] = korvane::fuzz::TextOfUtf8(
            reinterpret_cast<const std::uint8_t*>(value.data()), value.size());
    }
}

inline void XMLCALL End(void* data, const XML_Char*) {
    auto& state = *static_cast<ReadState*>(data);
    state.path.pop_back();
    state.keys.pop_back();
}

inline void XMLCALL Text(void* data, const XML_Char* text, int length) {
    auto& state = *static_cast<ReadState*>(data);
    if (!state.keys.empty()) {
        state.fields[state.keys.back()] += korvane::fuzz::TextOfUtf8(
            reinterpret_cast<const std::uint8_t*>(text), static_cast<std::size_t>(length));
    }
}

}  // namespace detail

inline std::optional<TaskXmlFields> ReadTaskXml(const std::wstring& utf16) {
    // The bytes as they lie in memory on Windows: UTF-16, little-endian.
    std::vector<char> bytes;
    for (const wchar_t unit : utf16) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>((unit >> 8) & 0xFF));
    }
    XML_Parser parser = XML_ParserCreate("UTF-16LE");
    detail::ReadState state;
    XML_SetUserData(parser, &state);
    XML_SetElementHandler(parser, detail::Start, detail::End);
    XML_SetCharacterDataHandler(parser, detail::Text);
    const bool wellFormed =
        XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    if (!wellFormed) {
        return std::nullopt;
    }
    return state.fields;
}

}  // namespace korvane::testing
