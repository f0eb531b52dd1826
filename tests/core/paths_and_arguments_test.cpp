#include <gtest/gtest.h>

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
