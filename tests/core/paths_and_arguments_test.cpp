#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <vector>

#include "core/command_line.h"
#include "core/device_paths.h"
#include "core/folder_path.h"

namespace korvane {
namespace {

TEST(FolderPathTest, OnlyWhatSurroundsATypedPathIsDropped) {
    const struct {
        std::wstring typed;
        std::wstring path;
    } cases[] = {
        {L"C:\\Temp", L"C:\\Temp"},
        {L"  C:\\My Folder  ", L"C:\\My Folder"},
        {L"\"C:\\My Folder\"", L"C:\\My Folder"},    // Explorer's "Copy as path"
        {L" \"C:\\My Folder\" ", L"C:\\My Folder"},  // pasted with spaces round it
        {L"\"\"C:\\x\"\"", L"\"C:\\x\""},            // one pair only
        {L"\"C:\\x", L"\"C:\\x"},  // an unpaired quote stays (and names no folder)
        {L"\"", L"\""},
        {L"\"\"", L""},
        {L"   ", L""},
        {L"", L""},
        {L"C:\\a  b", L"C:\\a  b"},  // inner spaces stay
        {L"\tC:\\x", L"\tC:\\x"},    // only spaces count as surroundings
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WithoutSurroundings(c.typed), c.path) << ::testing::PrintToString(c.typed);
    }
}

TEST(FolderPathTest, TrailingBackslashesGoExceptADriveRootsOwn) {
    const struct {
        std::wstring path;
        std::wstring result;
    } cases[] = {
        {L"C:\\My Folder\\", L"C:\\My Folder"},
        {L"C:\\My Folder\\\\", L"C:\\My Folder"},
        {L"C:\\", L"C:\\"},
        {L"C:\\\\", L"C:\\"},
        {L"C:\\Temp", L"C:\\Temp"},
        {L"\\\\server\\share\\", L"\\\\server\\share"},
        {L"\\", L"\\"},
        {L"", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WithoutTrailingBackslash(c.path), c.result) << ::testing::PrintToString(c.path);
    }
}

TEST(FolderPathTest, DriveAbsolutePathsStartWithALetterColonAndBackslash) {
    for (const wchar_t* path : {L"C:\\", L"z:\\x", L"D:\\My Music"}) {
        EXPECT_TRUE(IsDriveAbsolute(path)) << ::testing::PrintToString(path);
    }
    for (const wchar_t* path :
         {L"", L"C:", L"C:rel", L"rel", L"\\rooted", L"\\\\server\\share", L"1:\\x", L"Ж:\\x"}) {
        EXPECT_FALSE(IsDriveAbsolute(path)) << ::testing::PrintToString(path);
    }
}

// The folders the program maps and records, and the elevated run accepts.
TEST(FolderPathTest, AFullFolderIsADriveAbsoluteOrNetworkPathOfNamesOnly) {
    for (const wchar_t* path : {
             L"C:\\",
             L"C:\\Temp",
             L"z:\\x",
             L"D:\\My Music\\Old  Disk",
             L"C:\\ lead",
             L"C:\\Фото\\照片",
             L"C:\\a.b\\.hidden\\x..y",
             L"\\\\server\\share",
             L"\\\\server\\share\\folder",
             L"\\\\192.168.0.7\\c$\\Общая папка",
             L"\\\\server.example.org\\share\\x & y",
         }) {
        EXPECT_TRUE(IsFullFolderForm(path)) << ::testing::PrintToString(path);
    }
    for (const wchar_t* path : {
             L"",
             L"Temp",
             L"C:",
             L"C:Temp",
             L"\\Temp",
             L"C:\\Temp\\",
             L"C:\\\\",
             L"C:\\Temp\\\\x",
             L"C:\\Temp\\..",
             L"C:\\Temp\\..\\x",
             L"C:\\.\\Temp",
             L"C:/Temp",
             L"C:\\Te/mp",
             L"C:\\Te?p",
             L"C:\\Te*p",
             L"C:\\Te\"mp",
             L"C:\\a<b>",
             L"C:\\a|b",
             L"C:\\Temp:stream",
             L"C:\\tab\there",
             L"Ж:\\x",
             L"\\\\",
             L"\\\\server",
             L"\\\\server\\",
             L"\\\\server\\share\\",
             L"\\\\\\share",
             L"\\\\server\\\\x",
             L"\\\\server\\share\\..",
             L"\\\\?\\C:\\Temp",
             L"\\\\?\\UNC\\server\\share",
             L"\\\\.\\C:\\Temp",
             L"\\\\.\\pipe\\x",
             L"\\??\\C:\\Temp",
         }) {
        EXPECT_FALSE(IsFullFolderForm(path)) << ::testing::PrintToString(path);
    }
    EXPECT_TRUE(IsUncPath(L"\\\\server\\share\\"));
    EXPECT_FALSE(IsUncPath(L"\\\\server"));
    EXPECT_FALSE(IsUncPath(L"\\\\?\\C:\\Temp"));
    EXPECT_FALSE(IsUncPath(L"C:\\Temp"));
}

// Drive letters followed through to the folder or share every session reaches,
// with the letters of a session made up: Z a network drive, S a subst drive
// and others on subst or network drives; C and D drives of their own.
TEST(FolderPathTest, AFolderOnASubstOrNetworkDriveIsRecordedAsWhatTheDriveStandsFor) {
    const std::map<wchar_t, std::wstring> letters = {
        {L'Z', L"\\\\server\\share"},
        {L'Y', L"\\\\server\\share\\"},  // with a trailing backslash
        {L'S', L"C:\\Data"},
        {L'R', L"C:\\"},
        {L'T', L"S:\\Inner"},        // subst on subst
        {L'U', L"T:\\Deeper"},       // and once more
        {L'N', L"Z:\\Shared\\Sub"},  // subst on a network drive
        {L'L', L"M:\\x"},            // L and M stand for each other
        {L'M', L"L:\\y"},
        {L'K', L"K:\\self"},
        {L'G', L"\\Device\\HarddiskVolume3\\Data"},  // what no folder is
        {L'H', L"Data"},
        {L'I', L"\\\\?\\C:\\Data"},
        {L'J', L"C:\\Da?ta"},
        {L'E', L""},
        {L'F', L"S:\\Inner"},
        {L'V', L"F:\\x"},  // on F, on S
        {L'W', L"G:\\x"},  // on G, which answers garbage
    };
    std::vector<wchar_t> asked;
    const DriveLetterLookup lookup = [&](wchar_t letter) -> std::optional<std::wstring> {
        asked.push_back(letter);
        const auto found = letters.find(letter);
        return found == letters.end() ? std::nullopt : std::optional(found->second);
    };
    const struct {
        std::wstring folder;
        std::wstring reachable;
    } cases[] = {
        {L"Z:\\Projects", L"\\\\server\\share\\Projects"},
        {L"z:\\Projects\\Фото", L"\\\\server\\share\\Projects\\Фото"},
        {L"Z:\\", L"\\\\server\\share"},
        {L"Z:", L"\\\\server\\share"},
        {L"Y:\\a", L"\\\\server\\share\\a"},
        {L"Y:\\", L"\\\\server\\share"},
        {L"S:\\Work", L"C:\\Data\\Work"},
        {L"S:\\", L"C:\\Data"},
        {L"S:", L"C:\\Data"},
        {L"R:\\Work", L"C:\\Work"},
        {L"R:\\", L"C:\\"},
        {L"T:\\Work", L"C:\\Data\\Inner\\Work"},
        {L"U:\\", L"C:\\Data\\Inner\\Deeper"},
        {L"N:\\Work", L"\\\\server\\share\\Shared\\Sub\\Work"},
        {L"L:\\Work", L"L:\\Work"},  // a loop: kept as it was
        {L"K:\\Work", L"K:\\Work"},
        {L"C:\\Work", L"C:\\Work"},
        {L"D:\\", L"D:\\"},
        {L"Q:\\Work", L"Q:\\Work"},  // a letter the system says nothing of
        {L"G:\\Work", L"G:\\Work"},
        {L"H:\\Work", L"H:\\Work"},
        {L"I:\\Work", L"I:\\Work"},
        {L"J:\\Work", L"J:\\Work"},
        {L"E:\\Work", L"E:\\Work"},
        {L"V:\\Work", L"C:\\Data\\Inner\\x\\Work"},
        {L"W:\\Work", L"G:\\x\\Work"},  // as far as it was reached
        {L"\\\\server\\share\\Projects", L"\\\\server\\share\\Projects"},
        {L"", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReachableFolder(c.folder, lookup), c.reachable)
            << ::testing::PrintToString(c.folder);
    }
    asked.clear();
    ReachableFolder(L"\\\\S\\share\\x", lookup);
    EXPECT_TRUE(asked.empty()) << "a network folder has no letter to ask about";
    ReachableFolder(L"l:\\Work", lookup);
    EXPECT_EQ(asked, (std::vector<wchar_t>{L'L', L'M'})) << "letters asked in capitals, each once";
}

// What a drive made by subst stands for, read back from its device target.
TEST(DevicePathsTest, OnlyAFolderTargetStandsForAFolder) {
    const struct {
        std::wstring target;
        std::wstring folder;  // "" for none
    } cases[] = {
        {L"\\??\\C:\\x", L"C:\\x"},
        {L"\\??\\c:\\Мои документы", L"c:\\Мои документы"},
        {L"\\??\\C:\\", L"C:\\"},
        {L"\\??\\UNC\\server\\share\\x", L"\\\\server\\share\\x"},
        {L"\\??\\unc\\server\\share", L"\\\\server\\share"},
        {L"\\??\\Unc\\Server\\Share\\X", L"\\\\Server\\Share\\X"},
        {L"C:\\x", L""},
        {L"\\\\server\\share\\x", L""},
        {L"\\??\\UNC\\server", L""},
        {L"\\??\\UNC\\\\share\\x", L""},
        {L"\\??\\UNCx\\server\\share", L""},
        {L"\\??\\\\server\\share", L""},
        {L"\\??\\C:", L""},
        {L"\\??\\C:x", L""},
        {L"\\??\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\x", L""},
        {L"\\Device\\HarddiskVolume2\\x", L""},
        {L"\\Device\\LanmanRedirector\\;G:0\\server\\share", L""},
        {L"\\DosDevices\\C:\\x", L""},
        {L"\\\\?\\C:\\x", L""},
        {L"", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FolderOfDeviceTarget(c.target).value_or(L""), c.folder)
            << ::testing::PrintToString(c.target);
    }
}

// A final path name turned back into the path the shell starts a program by.
TEST(DevicePathsTest, AFinalNameIsReadAsADriveOrNetworkPath) {
    const struct {
        std::wstring finalName;
        std::wstring path;  // "" for none
    } cases[] = {
        {L"\\\\?\\C:\\Program Files\\Korvane\\korvane.exe",
         L"C:\\Program Files\\Korvane\\korvane.exe"},
        {L"\\\\?\\UNC\\server\\tools\\korvane.exe", L"\\\\server\\tools\\korvane.exe"},
        {L"\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\korvane.exe", L""},
        {L"\\??\\C:\\korvane.exe", L""},
        {L"C:\\korvane.exe", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PathOfFinalName(c.finalName).value_or(L""), c.path)
            << ::testing::PrintToString(c.finalName);
    }
}

// The rules of the system's parser: 2n backslashes before a quote are n
// backslashes and the quote delimits; 2n+1 are n and a literal quote;
// backslashes elsewhere are literal.
TEST(CommandLineTest, ArgumentsAreQuotedOnlyWhenTheyMustBe) {
    const struct {
        std::wstring argument;
        std::wstring quoted;
    } cases[] = {
        {L"/set-startup-entry", L"/set-startup-entry"},
        {L"G", L"G"},
        {L"C:\\Temp\\", L"C:\\Temp\\"},  // no quote follows: backslashes stay as they are
        {L"", L"\"\""},
        {L"subst G: C:\\Temp", L"\"subst G: C:\\Temp\""},
        {L"subst J: \"C:\\My Folder\"", L"\"subst J: \\\"C:\\My Folder\\\"\""},
        {L"C:\\My Folder\\", L"\"C:\\My Folder\\\\\""},  // the closing quote is not escaped
        {L"a\\\\\"b", L"\"a\\\\\\\\\\\"b\""},            // two backslashes and a quote
        {L"tab\there", L"\"tab\there\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QuoteArgument(c.argument), c.quoted) << ::testing::PrintToString(c.argument);
    }
    EXPECT_EQ(JoinArguments({L"/delete-startup-entry", L"G"}), L"/delete-startup-entry G");
}

// The start skips the system's parser only for a line that is the program's
// name alone; whatever may be more is left to the parser.
TEST(CommandLineTest, OnlyTheProgramsNameAloneHoldsNoArguments) {
    const struct {
        std::wstring line;
        bool mayHoldArguments;
    } cases[] = {
        {L"korvane.exe", false},
        {L"C:\\Program Files\\Korvane\\korvane.exe", true},  // unquoted: "Files..." is an argument
        {L"\"C:\\Program Files\\Korvane\\korvane.exe\"", false},
        {L"\"C:\\Program Files\\Korvane\\korvane.exe\"  \t ", false},
        {L"korvane.exe   ", false},
        {L"\"korvane.exe\" /delete-startup-entry G", true},
        {L"korvane.exe /delete-startup-entry G", true},
        {L"\"korvane.exe\"x", true},
        {L"korvane.exe \"\"", true},  // one empty argument
        {L"\"korvane.exe", true},     // unclosed quote
        {L"kor\"vane\".exe", true},
        {L" korvane.exe", true},
        {L"", false},  // the parser gives the program's own path alone
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MayHoldArguments(c.line), c.mayHoldArguments) << ::testing::PrintToString(c.line);
    }
}

}  // namespace
}  // namespace korvane
