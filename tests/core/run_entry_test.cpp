#include "core/run_entry.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/commands.h"
#include "core/drive_names.h"
#include "core/folder_path.h"

namespace korvane {

void PrintTo(const RunEntryMapping& mapping, std::ostream* os) {
    *os << ::testing::PrintToString(mapping.letter) << " => "
        << ::testing::PrintToString(mapping.folder);
}

namespace {

constexpr std::wstring_view kSystemFolder = L"C:\\Windows\\System32";

struct EntryCase {
    const char* name;
    std::wstring data;
    std::optional<RunEntryMapping> mapping;
    friend void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.name; }
};

RunEntryMapping Mapped(const wchar_t* letter, const wchar_t* folder) {
    return RunEntryMapping{letter, folder};
}

class MappingOfRunEntryTest : public testing::TestWithParam<EntryCase> {};

TEST_P(MappingOfRunEntryTest, ReadsWhatSubstIsHanded) {
    EXPECT_EQ(MappingOfRunEntry(GetParam().data, kSystemFolder), GetParam().mapping)
        << ::testing::PrintToString(GetParam().data);
}

INSTANTIATE_TEST_SUITE_P(
    AcceptedForms, MappingOfRunEntryTest,
    testing::Values(
        EntryCase{"AsRecorded", L"subst K: C:\\x", Mapped(L"K", L"C:\\x")},
        EntryCase{"LowerCaseLetter", L"subst g: C:\\x", Mapped(L"G", L"C:\\x")},
        EntryCase{"LettersBelowC", L"subst a: C:\\x", Mapped(L"A", L"C:\\x")},
        EntryCase{"SpacesBetweenArguments", L"subst  H:   C:\\x", Mapped(L"H", L"C:\\x")},
        EntryCase{"TabsAfterTheFirstSpace", L"subst \tH:\t\tC:\\x \t", Mapped(L"H", L"C:\\x")},
        EntryCase{"UpperCaseProgram", L"SUBST K: C:\\x", Mapped(L"K", L"C:\\x")},
        EntryCase{"WithExtension", L"subst.exe K: C:\\x", Mapped(L"K", L"C:\\x")},
        EntryCase{"MixedCaseExtension", L"Subst.ExE K: C:\\x", Mapped(L"K", L"C:\\x")},
        EntryCase{"QuotedName", L"\"subst\" K: C:\\x", Mapped(L"K", L"C:\\x")},
        EntryCase{"SystemPath", L"C:\\Windows\\System32\\subst.exe K: C:\\x",
                  Mapped(L"K", L"C:\\x")},
        EntryCase{"SystemPathQuoted", L"\"C:\\Windows\\System32\\subst.exe\" K: C:\\x",
                  Mapped(L"K", L"C:\\x")},
        EntryCase{"SystemPathAnyCase", L"c:\\WINDOWS\\system32\\SUBST.EXE k: C:\\x",
                  Mapped(L"K", L"C:\\x")},
        EntryCase{"SystemPathWithoutExtension", L"C:\\Windows\\System32\\subst K: C:\\x",
                  Mapped(L"K", L"C:\\x")},
        EntryCase{"FolderKeepsItsCase", L"subst K: c:\\MiXeD", Mapped(L"K", L"c:\\MiXeD")},
        EntryCase{"QuotedFolder", L"subst M: \"D:\\My Music\"", Mapped(L"M", L"D:\\My Music")},
        EntryCase{"QuotesInsideTheFolder", L"subst M: D:\"\\My Music\"",
                  Mapped(L"M", L"D:\\My Music")},
        // Two backslashes before a quote are one, and the quote opens.
        EntryCase{"EvenBackslashesBeforeAQuote", L"subst M: D:\\\\\"My Music\"",
                  Mapped(L"M", L"D:\\My Music")},
        EntryCase{"UnclosedQuoteRunsToTheEnd", L"subst M: \"D:\\My Music",
                  Mapped(L"M", L"D:\\My Music")},
        EntryCase{"QuotedLetter", L"subst \"K\": C:\\x", Mapped(L"K", L"C:\\x")},
        EntryCase{"BackslashesNotBeforeAQuoteAreLiteral", L"subst K: C:\\a\\\\b",
                  Mapped(L"K", L"C:\\a\\\\b")},
        EntryCase{"EscapedBackslashBeforeTheClosingQuote", L"subst Q: \"C:\\a b\\\\\"",
                  Mapped(L"Q", L"C:\\a b\\")},
        EntryCase{"DriveRoot", L"subst D: D:\\", Mapped(L"D", L"D:\\")},
        EntryCase{"Share", L"subst S: \\\\server\\share\\x", Mapped(L"S", L"\\\\server\\share\\x")},
        EntryCase{"RelativeFolderAsSubstGetsIt", L"subst R: sub\\dir", Mapped(L"R", L"sub\\dir")},
        EntryCase{"Cyrillic", L"subst K: \"C:\\Мои документы\"",
                  Mapped(L"K", L"C:\\Мои документы")},
        EntryCase{"PercentLeftAsStored", L"subst K: C:\\100%", Mapped(L"K", L"C:\\100%")}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    RefusedForms, MappingOfRunEntryTest,
    testing::Values(
        EntryCase{"Empty", L"", std::nullopt}, EntryCase{"ProgramAlone", L"subst", std::nullopt},
        EntryCase{"ProgramAndSpaces", L"subst   ", std::nullopt},
        EntryCase{"LetterOnly", L"subst K:", std::nullopt},
        EntryCase{"ThreeArguments", L"subst K: C:\\x C:\\y", std::nullopt},
        EntryCase{"UnquotedSpacedFolder", L"subst M: D:\\My Music", std::nullopt},
        EntryCase{"Removal", L"subst K: /D", std::nullopt},
        EntryCase{"RemovalLowerCase", L"subst k: /d", std::nullopt},
        EntryCase{"RemovalFirst", L"subst /D K:", std::nullopt},
        EntryCase{"FolderLikeASwitch", L"subst K: -D", std::nullopt},
        EntryCase{"LetterWithoutColon", L"subst K C:\\x", std::nullopt},
        EntryCase{"LetterWithBackslash", L"subst K:\\ C:\\x", std::nullopt},
        EntryCase{"LetterWithSemicolon", L"subst K; C:\\x", std::nullopt},
        EntryCase{"TwoLetters", L"subst KK: C:\\x", std::nullopt},
        EntryCase{"Digit", L"subst 1: C:\\x", std::nullopt},
        EntryCase{"NonLatinLetter", L"subst Ä: C:\\x", std::nullopt},
        EntryCase{"KelvinSign", L"subst \u212A: C:\\x", std::nullopt},
        EntryCase{"FolderFirst", L"subst C:\\x K:", std::nullopt},
        EntryCase{"EmptyFolder", L"subst K: \"\"", std::nullopt},
        EntryCase{"DoubledQuoteInsideQuotes", L"subst K: \"C:\\a\"\"b\"", std::nullopt},
        EntryCase{"EscapedQuoteInTheFolder", L"subst K: C:\\a\\\"b", std::nullopt},
        // A trailing backslash escapes the closing quote: the folder ends in a quote.
        EntryCase{"BackslashBeforeTheClosingQuote", L"subst Q: \"C:\\a b\\\"", std::nullopt},
        EntryCase{"LongPathForm", L"subst K: \\\\?\\C:\\x", std::nullopt},
        EntryCase{"Wildcard", L"subst K: C:\\*", std::nullopt},
        EntryCase{"NewlineInTheFolder", L"subst K: C:\\x\ny", std::nullopt},
        EntryCase{"LeadingSpace", L" subst K: C:\\x", std::nullopt},
        EntryCase{"LeadingTab", L"\tsubst K: C:\\x", std::nullopt},
        EntryCase{"TabAfterTheProgram", L"subst\tK: C:\\x", std::nullopt},
        EntryCase{"ArgumentGluedToTheQuotedName", L"\"subst\"K: C:\\x", std::nullopt},
        EntryCase{"UnclosedQuotedName", L"\"subst K: C:\\x", std::nullopt},
        EntryCase{"QuoteInsideTheName", L"sub\"st\" K: C:\\x", std::nullopt},
        EntryCase{"AnotherProgram", L"cmd /c subst K: C:\\x", std::nullopt},
        EntryCase{"LongerName", L"substx K: C:\\x", std::nullopt},
        EntryCase{"OtherExtension", L"subst.com K: C:\\x", std::nullopt},
        EntryCase{"ExtensionTwice", L"subst.exe.exe K: C:\\x", std::nullopt},
        EntryCase{"FullWidthName", L"\uFF53\uFF55\uFF42\uFF53\uFF54 K: C:\\x", std::nullopt},
        EntryCase{"LongS", L"\u017Fubst K: C:\\x", std::nullopt},
        EntryCase{"OtherFolder", L"D:\\Tools\\subst.exe K: C:\\x", std::nullopt},
        EntryCase{"ThirtyTwoBitFolder", L"C:\\Windows\\SysWOW64\\subst.exe K: C:\\x", std::nullopt},
        EntryCase{"DoubledBackslash", L"C:\\Windows\\System32\\\\subst.exe K: C:\\x", std::nullopt},
        EntryCase{"ForwardSlashes", L"C:/Windows/System32/subst.exe K: C:\\x", std::nullopt},
        EntryCase{"CurrentFolder", L".\\subst.exe K: C:\\x", std::nullopt},
        EntryCase{"RootOfTheCurrentDrive", L"\\subst.exe K: C:\\x", std::nullopt},
        EntryCase{"DriveRelative", L"C:subst.exe K: C:\\x", std::nullopt},
        EntryCase{"EnvironmentVariable", L"%SystemRoot%\\System32\\subst.exe K: C:\\x",
                  std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MappingOfRunEntryLengthTest, CommandsLongerThanTheRunKeyRunsAreRefused) {
    const std::wstring share = L"\\\\server\\share\\";
    const std::wstring longest =
        share + std::wstring(kMaxStartupCommandLength - MapCommand(L"G", share).size(), L'x');
    ASSERT_EQ(MapCommand(L"G", longest).size(), kMaxStartupCommandLength);
    EXPECT_EQ(MappingOfRunEntry(MapCommand(L"G", longest), kSystemFolder),
              (RunEntryMapping{L"G", longest}));
    EXPECT_EQ(MappingOfRunEntry(MapCommand(L"G", longest + L"x"), kSystemFolder), std::nullopt);
}

TEST(MappingOfRunEntrySystemFolderTest, OnlyTheGivenSystemFolderIsAcceptedByFullPath) {
    const RunEntryMapping expected{L"K", L"C:\\x"};
    const std::wstring byPath = L"C:\\Windows\\System32\\subst.exe K: C:\\x";
    EXPECT_EQ(MappingOfRunEntry(byPath, L"C:\\Windows\\System32\\"), expected);
    EXPECT_EQ(MappingOfRunEntry(byPath, L"D:\\Windows\\System32"), std::nullopt);
    EXPECT_EQ(MappingOfRunEntry(byPath, L""), std::nullopt);
    EXPECT_EQ(MappingOfRunEntry(L"\\subst.exe K: C:\\x", L""), std::nullopt);
    EXPECT_EQ(MappingOfRunEntry(L"subst K: C:\\x", L""), expected);

    // A system folder with a space: only the quoted path names it whole.
    const std::wstring spaced = L"D:\\My Windows\\System32";
    EXPECT_EQ(MappingOfRunEntry(L"\"" + spaced + L"\\subst.exe\" K: C:\\x", spaced), expected);
    EXPECT_EQ(MappingOfRunEntry(spaced + L"\\subst.exe K: C:\\x", spaced), std::nullopt);
}

TEST(MappingOfRunEntryRoundTripTest, EveryRecordedCommandReadsBackAsItsDriveAndFolder) {
    const std::wstring folders[] = {
        L"C:\\Temp",
        L"D:\\My Music",
        L"C:\\Program Files\\A B",
        L"C:\\",
        L"\\\\server\\share\\x",
        L"\\\\server\\my share\\a b",
        L"\\\\192.168.0.7\\share",
        L"C:\\Мои документы",
        L"C:\\照片\\αβγ",
        L"C:\\Tom & Jerry (1)",
        L"C:\\100% done",
    };
    for (const std::wstring_view letter : DriveNameTable) {
        for (const std::wstring& folder : folders) {
            ASSERT_TRUE(IsFullFolderForm(folder)) << ::testing::PrintToString(folder);
            const std::wstring command = MapCommand(std::wstring(letter), folder);
            EXPECT_EQ(MappingOfRunEntry(command, kSystemFolder),
                      (RunEntryMapping{std::wstring(letter), folder}))
                << ::testing::PrintToString(command);
        }
    }
}

}  // namespace
}  // namespace korvane
