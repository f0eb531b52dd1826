#include "core/commands.h"
#include "core/listing_lines.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

struct CommandCase {
    const char* name;
    std::wstring letter;
    std::wstring path;
    std::wstring command;
    friend void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }
};

class MapCommandTest : public testing::TestWithParam<CommandCase> {};

TEST_P(MapCommandTest, QuotesThePathExactlyWhenItHoldsASpace) {
    const CommandCase& c = GetParam();
    EXPECT_EQ(MapCommand(c.letter, c.path), c.command);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, MapCommandTest,
    testing::Values(
        CommandCase{"NoSpace", L"X", L"C:\\Temp", L"subst X: C:\\Temp"},
        CommandCase{"OneSpace", L"M", L"D:\\My Music", L"subst M: \"D:\\My Music\""},
        CommandCase{"SeveralSpaces", L"P", L"C:\\Program Files\\A B",
                    L"subst P: \"C:\\Program Files\\A B\""},
        CommandCase{"LeadingAndTrailing", L"Q", L" C:\\x ", L"subst Q: \" C:\\x \""},
        CommandCase{"TabIsNoSpace", L"T", L"C:\\a\tb", L"subst T: C:\\a\tb"},
        CommandCase{"Cyrillic", L"K", L"C:\\Мои документы", L"subst K: \"C:\\Мои документы\""},
        CommandCase{"OutsideCodePage1251", L"G", L"C:\\照片\\αβγ", L"subst G: C:\\照片\\αβγ"},
        CommandCase{"Relative", L"R", L"sub\\dir", L"subst R: sub\\dir"},
        CommandCase{"DriveRoot", L"D", L"D:\\", L"subst D: D:\\"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MapCommandTest, HasTheDocumentedLengths) {
    EXPECT_EQ(MapCommand(L"X", L"C:\\Temp").size(), 16u);
    EXPECT_EQ(MapCommand(L"M", L"D:\\My Music").size(), 22u);
}

TEST(UnmapCommandTest, IsSubstLetterColonSlashD) {
    EXPECT_EQ(UnmapCommand(L"X"), L"subst X: /D");
    EXPECT_EQ(UnmapCommand(L"X").size(), 11u);
}

struct StoredCase {
    const char* name;
    std::wstring data;
    std::wstring line;
    friend void PrintTo(const StoredCase& c, std::ostream* os) { *os << c.name; }
};

class StoredListingLineTest : public testing::TestWithParam<StoredCase> {};

TEST_P(StoredListingLineTest, CutsByPosition) {
    EXPECT_EQ(StoredListingLine(GetParam().data), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Data, StoredListingLineTest,
    testing::Values(StoredCase{"Plain", L"subst X: C:\\Temp", L"  X  <=> C:\\Temp"},
                    StoredCase{"Quoted", L"subst M: \"D:\\My Music\"", L"  M  <=> D:\\My Music"},
                    StoredCase{"AdjacentQuotes", L"subst M: \"\"D:\\a\"\"b", L"  M  <=> D:\\ab"},
                    StoredCase{"WordAlone", L"subst", L"  <=> "},
                    StoredCase{"LetterAndColonOnly", L"subst Z:", L"  Z <=> "},
                    StoredCase{"ShorterThanFive", L"sub", L"  <=> "},
                    StoredCase{"OtherLayout", L"cmd /c subst X: C:\\y", L" c u <=> bst X: C:\\y"},
                    StoredCase{"Cyrillic", L"subst K: \"C:\\Мои документы\"",
                               L"  K  <=> C:\\Мои документы"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ListingLineTest, LinesHaveTheDocumentedLayoutAndLengths) {
    EXPECT_EQ(NewListingLine(L"X", L"C:\\Temp"), L"  X  <=>  C:\\Temp");
    EXPECT_EQ(NewListingLine(L"X", L"C:\\Temp").size(), 17u);
    EXPECT_EQ(NewListingLine(L"M", L"D:\\My Music"), L"  M  <=>  D:\\My Music");
    EXPECT_EQ(NewListingLine(L"M", L"D:\\My Music").size(), 21u);
    EXPECT_EQ(StoredListingLine(MapCommand(L"X", L"C:\\Temp")).size(), 16u);
    EXPECT_EQ(StoredListingLine(MapCommand(L"M", L"D:\\My Music")).size(), 20u);
}

TEST(ListingLineTest, LetterOfLineReadsBackEveryNameFromBothKinds) {
    for (wchar_t c = L'C'; c <= L'Z'; ++c) {
        const std::wstring letter(1, c);
        for (const std::wstring& path :
             {std::wstring(L"C:\\Temp"), std::wstring(L"D:\\My Music")}) {
            EXPECT_EQ(LetterOfLine(NewListingLine(letter, path)), letter);
            EXPECT_EQ(LetterOfLine(StoredListingLine(MapCommand(letter, path))), letter);
        }
    }
}

TEST(ListingLineTest, LetterOfLineOfShortAndOddLines) {
    EXPECT_EQ(LetterOfLine(L""), L"");
    EXPECT_EQ(LetterOfLine(L"a"), L"");
    EXPECT_EQ(LetterOfLine(L"ab"), L"");
    EXPECT_EQ(LetterOfLine(L"abc"), L"c");
    EXPECT_EQ(LetterOfLine(L"  Y  <=> elsewhere"), L"Y");
}

}  // namespace
