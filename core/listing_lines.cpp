#include "core/listing_lines.h"

#include <algorithm>

namespace korvane {

std::wstring NewListingLine(const std::wstring& letter, const std::wstring& path) {
    return L"  " + letter + L"  <=>  " + path;
}

std::wstring StoredListingLine(const std::wstring& data) {
    std::wstring text = data.size() > 5 ? data.substr(5) : std::wstring{};
    text.erase(std::remove(text.begin(), text.end(), L'"'), text.end());
    if (text.size() >= 3) {
        text.erase(2, 1);  // the colon after the drive name
    }
    if (text.size() >= 3) {
        text.insert(3, L" <=> ");
    } else {
        text += L" <=> ";
    }
    return L" " + text;
}

std::wstring LetterOfLine(const std::wstring& line) {
    return line.size() >= 3 ? line.substr(2, 1) : std::wstring{};
}

}  // namespace korvane
