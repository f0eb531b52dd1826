#include "core/drive_names.h"

#include <gtest/gtest.h>

using korvane::FreeNames;
using korvane::InstalledLetters;
using Names = std::vector<std::wstring>;

namespace {

Names Letters(wchar_t first, wchar_t last) {
    Names names;
    for (wchar_t c = first; c <= last; ++c) {
        names.emplace_back(1, c);
    }
    return names;
}

Names Join(Names a, const Names& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct MaskCase {
    const char* name;
    std::uint32_t mask;
    Names installed;
    Names free;
    friend void PrintTo(const MaskCase& c, std::ostream* os) { *os << c.name; }
};

class MaskTest : public testing::TestWithParam<MaskCase> {};

TEST_P(MaskTest, GivesInstalledLettersAndFreeNames) {
    const MaskCase& c = GetParam();
    const Names installed = InstalledLetters(c.mask);
    EXPECT_EQ(installed, c.installed);
    EXPECT_EQ(FreeNames(installed), c.free);
}

INSTANTIATE_TEST_SUITE_P(
    Masks, MaskTest,
    testing::Values(
        MaskCase{"ACD", 0b1101, {L"A", L"C", L"D"}, Letters(L'E', L'Z')},
        MaskCase{"OnlyC", 0b100, {L"C"}, Letters(L'D', L'Z')},
        MaskCase{"HighBitsIgnored", 0b1101 | 0xFC000000u, {L"A", L"C", L"D"}, Letters(L'E', L'Z')},
        MaskCase{"AllDrives", 0x03FFFFFFu, Letters(L'A', L'Z'), {}},
        MaskCase{"AllBits", 0xFFFFFFFFu, Letters(L'A', L'Z'), {}},
        // A failed query reports 0: nothing installed, every name offered.
        MaskCase{"FailedQuery", 0, {}, Letters(L'C', L'Z')},
        MaskCase{"NoFloppiesStillNoAB", (1u << 2) | (1u << 25), {L"C", L"Z"}, Letters(L'D', L'Y')},
        MaskCase{"FloppiesOnly", 0b11, {L"A", L"B"}, Letters(L'C', L'Z')},
        MaskCase{"Scattered",
                 (1u << 3) | (1u << 6) | (1u << 10),
                 {L"D", L"G", L"K"},
                 Join(Join(Join(Names{L"C"}, Letters(L'E', L'F')), Letters(L'H', L'J')),
                      Letters(L'L', L'Z'))}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FreeNamesTest, ComparesWholeStringsCaseSensitively) {
    // Only exact one-letter upper-case names count as installed.
    EXPECT_EQ(FreeNames({L"c", L"D:", L"EE", L"F"}).front(), L"C");
    const Names free = FreeNames({L"c", L"D:", L"EE", L"F"});
    EXPECT_EQ(free.size(), 23u);
    EXPECT_EQ(std::count(free.begin(), free.end(), L"F"), 0);
    EXPECT_EQ(std::count(free.begin(), free.end(), L"D"), 1);
}

TEST(MaskOfDriveLettersTest, OnlyNamesOfOneLatinLetterCount) {
    using korvane::MaskOfDriveLetters;
    EXPECT_EQ(MaskOfDriveLetters({}), 0u);
    EXPECT_EQ(MaskOfDriveLetters({L"Q"}), 1u << 16);
    EXPECT_EQ(MaskOfDriveLetters({L"a", L"Z", L"m"}), (1u << 0) | (1u << 25) | (1u << 12))
        << "either case";
    EXPECT_EQ(MaskOfDriveLetters({L"Q", L"q"}), 1u << 16);
    EXPECT_EQ(MaskOfDriveLetters({L"", L"QQ", L"Q:", L"1", L"@", L"[", L"`", L"{", L"Ф", L"ｑ"}),
              0u)
        << "no other name adds a drive";
    EXPECT_EQ(InstalledLetters(MaskOfDriveLetters({L"g", L"Share", L"K"})), (Names{L"G", L"K"}));
}

TEST(DriveNameTableTest, HoldsCToZInOrder) {
    ASSERT_EQ(korvane::DriveNameTable.size(), 24u);
    for (std::size_t i = 0; i < korvane::DriveNameTable.size(); ++i) {
        EXPECT_EQ(korvane::DriveNameTable[i], std::wstring(1, static_cast<wchar_t>(L'C' + i)));
    }
    EXPECT_TRUE(korvane::IsDriveName(L"C"));
    EXPECT_FALSE(korvane::IsDriveName(L"A"));
    EXPECT_FALSE(korvane::IsDriveName(L"x"));
    EXPECT_FALSE(korvane::IsDriveName(L"XY"));
    EXPECT_FALSE(korvane::IsDriveName(L""));
}

}  // namespace

TEST(LetterInMaskTest, TellsADriveLettersBitAndNothingForOtherText) {
    const std::uint32_t mask = (1u << 0) | (1u << 6) | (1u << 25);  // A, G, Z
    EXPECT_TRUE(korvane::LetterInMask(mask, L"A"));
    EXPECT_TRUE(korvane::LetterInMask(mask, L"G"));
    EXPECT_TRUE(korvane::LetterInMask(mask, L"Z"));
    EXPECT_FALSE(korvane::LetterInMask(mask, L"H"));
    for (const wchar_t* other : {L"", L"g", L"GG", L"[", L"@", L" "}) {
        EXPECT_FALSE(korvane::LetterInMask(0xFFFFFFFFu, other)) << "\"" << other << "\"";
    }
}
