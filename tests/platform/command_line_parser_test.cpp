// The quoting checked against the system's own parser: argument lists joined
// by JoinArguments come back unchanged from CommandLineToArgvW, read by the
// very function the program's start reads its arguments with, which is how
// the elevated run gets its request.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/command_line.h"
#include "platform/arguments.h"
#include "fuzz/fuzz_input.h"

using namespace korvane;

namespace {

// The program's name as a plain start and as the shell's elevated start write
// it (its full path, quoted for the spaces in it).
const std::wstring kProgramNames[] = {
    L"korvane.exe",
    L"\"C:\\Program Files\\Korvane\\korvane.exe\"",
};

void ExpectEveryListBack(const std::vector<std::vector<std::wstring>>& lists) {
    for (const auto& arguments : lists) {
        const std::wstring joined = JoinArguments(arguments);
        for (const std::wstring& name : kProgramNames) {
            const std::wstring line = name + L" " + joined;
            EXPECT_EQ(ArgumentsOf(line), arguments) << ::testing::PrintToString(line);
        }
    }
}

// Texts that the parser's rules treat each their own way.
std::vector<std::wstring> Pieces() {
    std::vector<std::wstring> pieces = {
        L"",
        L" ",
        L"\t",
        L"  \t ",
        L"x",
        L"a b",
        L"tab\there",
        L"\"",
        L"\"\"",
        L"\"a b\"",
        L"line\nbreak",
        L"v\vtab",
        L"Фото 2024",
        L"Общая папка\\",
        L"\"Мои\" документы",
        L"照片 文件夹",
        L"\U0001F4C1 folder",
        L"/set-startup-entry",
        L"/for-administrators",
        L"subst G: \"C:\\My Folder\"",
        L"\\\\server\\share",
        L"C:\\",
    };
    // Runs of backslashes before a quote, inside and at the end of a text.
    for (std::size_t run = 1; run <= 5; ++run) {
        const std::wstring backslashes(run, L'\\');
        pieces.push_back(backslashes);
        pieces.push_back(L"x" + backslashes);
        pieces.push_back(L"a b" + backslashes);
        pieces.push_back(backslashes + L"\"");
        pieces.push_back(L"x" + backslashes + L"\"y");
        pieces.push_back(L"a b" + backslashes + L"\" c");
        pieces.push_back(L"\"" + backslashes + L"\"");
    }
    return pieces;
}

TEST(SystemParserTest, GeneratedListsComeBackUnchanged) {
    const std::vector<std::wstring> pieces = Pieces();
    std::vector<std::vector<std::wstring>> lists = {
        {},
        {L""},
        {L"", L""},
        {L"", L"x", L""},
        {L"x", L"", L"y"},
        pieces,
        // The elevated run's requests for the administrators too, as the program makes them.
        {L"/set-startup-entry", L"G", L"subst G: \"C:\\Tom & Jerry's\"", L"/for-administrators"},
        {L"/set-startup-entry", L"G", L"subst G: \\\\server\\Общая", L"/for-administrators"},
        {L"/delete-startup-entry", L"G", L"/for-administrators"},
    };
    for (const std::wstring& first : pieces) {
        lists.push_back({first});
        for (const std::wstring& second : pieces) {
            lists.push_back({first, second});
            lists.push_back({first + second});
        }
    }
    ExpectEveryListBack(lists);
}

// The quoting fuzz target's committed inputs, each a list of arguments.
TEST(SystemParserTest, TheFuzzCorpusComesBackUnchanged) {
    std::wstring folder = std::filesystem::path(KORVANE_QUOTING_CORPUS).wstring();
    if (folder.starts_with(L"/")) {
        folder = L"Z:" + folder;  // the Unix root, seen through Wine's drive
    }
    std::vector<std::vector<std::wstring>> lists;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream file(entry.path(), std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(file),
                                      std::istreambuf_iterator<char>()};
        lists.push_back(
            fuzz::TextsOf(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    }
    ASSERT_GE(lists.size(), 5u) << "no corpus in " << ::testing::PrintToString(folder);
    ExpectEveryListBack(lists);
}

}  // namespace
