#pragma once

// How the fuzz targets read their input, shared with the test under Wine that
// replays the quoting target's corpus: the bytes are a list of texts, each
// ended by a zero byte (a last one may go without), read as UTF-8 into UTF-16
// code units. Bytes that start no valid sequence stand for the code unit of
// the same value, so that every input is some list and every list, lone
// surrogates included, is some input.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace korvane::fuzz {

inline std::wstring TextOfUtf8(const std::uint8_t* bytes, std::size_t size) {
    std::wstring text;
    for (std::size_t index = 0; index < size;) {
        const std::uint8_t lead = bytes[index];
        const std::size_t length = lead >= 0xF0 && lead <= 0xF4   ? 4
                                   : lead >= 0xE0 && lead <= 0xEF ? 3
                                   : lead >= 0xC2 && lead <= 0xDF ? 2
                                                                  : 1;
        std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        bool valid = index + length <= size;
        for (std::size_t next = 1; valid && next < length; ++next) {
            const std::uint8_t trail = bytes[index + next];
            valid = (trail & 0xC0) == 0x80;
            code = (code << 6) | (trail & 0x3F);
        }
        const std::uint32_t least = length == 4 ? 0x10000 : length == 3 ? 0x800 : 0;
        if (!valid || code < least || code > 0x10FFFF) {
            text += static_cast<wchar_t>(lead);
            ++index;
            continue;
        }
        if (code >= 0x10000) {
            code -= 0x10000;
            text += static_cast<wchar_t>(0xD800 + (code >> 10));
            text += static_cast<wchar_t>(0xDC00 + (code & 0x3FF));
        } else {
            text += static_cast<wchar_t>(code);
        }
        index += length;
    }
    return text;
}

inline std::vector<std::wstring> TextsOf(const std::uint8_t* bytes, std::size_t size) {
    std::vector<std::wstring> texts;
    std::size_t start = 0;
    for (std::size_t index = 0; index < size; ++index) {
        if (bytes[index] == 0) {
            texts.push_back(TextOfUtf8(bytes + start, index - start));
            start = index + 1;
        }
    }
    if (start < size) {
        texts.push_back(TextOfUtf8(bytes + start, size - start));
    }
    return texts;
}

}  // namespace korvane::fuzz
