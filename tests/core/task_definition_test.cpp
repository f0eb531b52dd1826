// The log-on task's definition, read back with an XML parser: the program and
// arguments it runs are exactly those of the start-up entry, for every kind of
// folder, and the task runs elevated at every administrator's log-on.
#include "core/task_definition.h"

#include <gtest/gtest.h>

#include "core/commands.h"
#include "core/folder_path.h"
#include "task_xml_reader.h"

namespace korvane {
namespace {

using korvane::testing::ReadTaskXml;

const std::wstring kSubst = L"C:\\Windows\\system32\\subst.exe";

std::wstring LongestShareFolder() {
    const std::wstring share = L"\\\\server\\share\\";
    return share + std::wstring(kMaxStartupCommandLength - MapCommand(L"G", share).size(), L'x');
}

TEST(TaskDefinitionTest, TheTaskRunsSubstWithTheEntrysArgumentsForEveryFolder) {
    const std::wstring folders[] = {
        L"C:\\Temp",
        L"C:\\",
        L"D:\\My Photos",
        L"C:\\Tom & Jerry",
        L"C:\\x&amp;y",
        L"C:\\Rock 'n' Roll",
        L"C:\\<not a tag>",  // no file name holds these, yet the text must still carry them
        L"C:\\a]]>b",
        L"C:\\Фото 2024",
        L"C:\\照片",
        std::wstring(L"C:\\") + wchar_t(0xD83D) + wchar_t(0xDCC1) + L" folder",  // a pair
        L"C:\\100% cotton",
        L"\\\\server\\share",
        L"\\\\192.168.0.7\\Общая папка\\Фото",
        LongestShareFolder(),
    };
    for (const std::wstring& folder : folders) {
        SCOPED_TRACE(::testing::PrintToString(folder));
        const std::wstring command = MapCommand(L"G", folder);
        const auto xml = LogonTaskDefinition(kSubst, command);
        ASSERT_TRUE(xml);
        const auto fields = ReadTaskXml(*xml);
        ASSERT_TRUE(fields) << "not well-formed";
        EXPECT_EQ(fields->at("Task/Actions/Exec/Command"), kSubst);
        EXPECT_EQ(L"subst " + fields->at("Task/Actions/Exec/Arguments"), command);
        EXPECT_FALSE(fields->contains("Task/Actions/Exec#2")) << "one program only";
        EXPECT_FALSE(fields->contains("Task/Actions/Exec/WorkingDirectory"));
    }
}

TEST(TaskDefinitionTest, ItRunsElevatedAtAnyLogOnInEachAdministratorsSession) {
    const auto xml = LogonTaskDefinition(kSubst, MapCommand(L"G", L"D:\\My Photos"));
    ASSERT_TRUE(xml);
    const auto fields = ReadTaskXml(*xml);
    ASSERT_TRUE(fields);
    const auto& f = *fields;
    EXPECT_EQ(f.at("Task@xmlns"), L"http://schemas.microsoft.com/windows/2004/02/mit/task");
    EXPECT_EQ(f.at("Task@version"), L"1.2");
    // A log-on trigger of no one user: every user's log-on.
    EXPECT_TRUE(f.contains("Task/Triggers/LogonTrigger"));
    EXPECT_FALSE(f.contains("Task/Triggers/LogonTrigger/UserId"));
    EXPECT_FALSE(f.contains("Task/Triggers/LogonTrigger#2"));
    EXPECT_EQ(f.at("Task/Triggers/LogonTrigger/Enabled"), L"true");
    // The group Administrators, each member with the highest rights.
    EXPECT_EQ(f.at("Task/Principals/Principal/GroupId"), L"S-1-5-32-544");
    EXPECT_EQ(f.at("Task/Principals/Principal/RunLevel"), L"HighestAvailable");
    EXPECT_FALSE(f.contains("Task/Principals/Principal/UserId"));
    EXPECT_FALSE(f.contains("Task/Principals/Principal/LogonType"));
    EXPECT_EQ(f.at("Task/Actions@Context"), f.at("Task/Principals/Principal@id"));
    // On battery too, briefly; one instance for each administrator logging
    // on, however many log on at once.
    EXPECT_EQ(f.at("Task/Settings/DisallowStartIfOnBatteries"), L"false");
    EXPECT_EQ(f.at("Task/Settings/StopIfGoingOnBatteries"), L"false");
    EXPECT_EQ(f.at("Task/Settings/ExecutionTimeLimit"), L"PT1M");
    EXPECT_EQ(f.at("Task/Settings/MultipleInstancesPolicy"), L"Parallel");
    EXPECT_FALSE(f.contains("Task/Settings/MultipleInstancesPolicy#2"));
}

// What XML 1.0 cannot hold, or the Task Scheduler would expand: no definition
// rather than a wrong one. Each is a folder the elevated run's parser takes.
TEST(TaskDefinitionTest, TextThatCannotBeCarriedOverMakesNoDefinition) {
    const struct {
        const char* why;
        std::wstring folder;
    } cases[] = {
        {"a lone high surrogate", std::wstring(L"C:\\a") + wchar_t(0xD83D) + L"b"},
        {"a high surrogate at the end", std::wstring(L"C:\\a") + wchar_t(0xD83D)},
        {"a lone low surrogate", std::wstring(L"C:\\a") + wchar_t(0xDC01)},
        {"U+FFFE", std::wstring(L"C:\\a") + wchar_t(0xFFFE)},
        {"U+FFFF", std::wstring(L"C:\\a") + wchar_t(0xFFFF)},
        {"an environment variable", L"C:\\%USERPROFILE%"},
        {"two percent signs apart", L"C:\\50% off\\100% cotton"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(IsFullFolderForm(c.folder)) << c.why;
        EXPECT_FALSE(LogonTaskDefinition(kSubst, MapCommand(L"G", c.folder))) << c.why;
    }
    // A control character, which no folder the program takes holds.
    EXPECT_FALSE(LogonTaskDefinition(kSubst, L"subst G: C:\\a\x01b"));
    EXPECT_FALSE(LogonTaskDefinition(kSubst, L"subst G: C:\\a\tb"));
    EXPECT_FALSE(LogonTaskDefinition(L"", MapCommand(L"G", L"C:\\Temp"))) << "no program";
    EXPECT_FALSE(LogonTaskDefinition(kSubst, L"calc G: C:\\Temp")) << "not subst";
    EXPECT_EQ(SubstArguments(L"subst G: \"D:\\My Photos\""), L"G: \"D:\\My Photos\"");
    EXPECT_FALSE(SubstArguments(L"substG: C:\\"));
}

}  // namespace
}  // namespace korvane
