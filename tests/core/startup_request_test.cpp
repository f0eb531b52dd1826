#include "core/startup_request.h"

#include <gtest/gtest.h>

#include <map>

#include "core/commands.h"
#include "core/folder_path.h"
#include "core/startup_changes.h"
#include "fake_registry.h"
#include "startup_request_forms.h"

namespace korvane {
namespace {

// What the system's completion to a full path would change in these tests: a
// part ending in a dot or a space loses it. Everything else the parser itself
// refuses or takes as it is.
bool IsAlreadyFull(const std::wstring& path) {
    return !path.ends_with(L'.') && !path.ends_with(L' ');
}

std::optional<StartupRequest> Parse(const std::vector<std::wstring>& arguments) {
    return ParseStartupRequest(arguments, IsAlreadyFull);
}

TEST(StartupRequestTest, TheTwoFormsAreAcceptedForEveryDriveNameAndFolder) {
    // Any full path, whether or not it exists where the elevated run looks.
    for (const std::wstring& folder : korvane::testing::AcceptedRequestFolders(L"Q")) {
        const std::wstring command = MapCommand(L"G", folder);
        const auto request = Parse(SetEntryArguments(L"G", command));
        ASSERT_TRUE(request) << ::testing::PrintToString(command);
        EXPECT_EQ(request->kind, StartupRequest::Kind::Set);
        EXPECT_EQ(request->letter, L"G");
        EXPECT_EQ(request->command, command);
    }
    // The longest command that still runs at log-on.
    const std::wstring share = L"\\\\server\\share\\";
    const std::wstring longest =
        share + std::wstring(kMaxStartupCommandLength - MapCommand(L"G", share).size(), L'x');
    ASSERT_EQ(MapCommand(L"G", longest).size(), kMaxStartupCommandLength);
    EXPECT_TRUE(Parse(SetEntryArguments(L"G", MapCommand(L"G", longest))));
    EXPECT_FALSE(Parse(SetEntryArguments(L"G", MapCommand(L"G", longest + L"x"))));

    for (const wchar_t* letter : {L"C", L"Z"}) {
        const auto request = Parse(DeleteEntryArguments(letter));
        ASSERT_TRUE(request);
        EXPECT_EQ(request->kind, StartupRequest::Kind::Delete);
        EXPECT_EQ(request->letter, letter);
    }
}

// The elevated run's table of forms, which tests/platform runs through the
// elevated side itself.
TEST(StartupRequestTest, EveryOtherFormIsRefused) {
    for (const auto& form : korvane::testing::RefusedRequestForms(L"G", L"H")) {
        EXPECT_FALSE(Parse(form.arguments)) << form.why;
    }
}

// The one optional argument: last, once, exactly written; the forms before it
// as strict as without it.
TEST(StartupRequestTest, ForAdministratorsIsTakenOnlyLastAndOnlyOnce) {
    const std::wstring command = MapCommand(L"G", L"D:\\My Music");
    const struct {
        std::vector<std::wstring> arguments;
        StartupRequest::Kind kind;
        bool forAdministrators;
    } accepted[] = {
        {SetEntryArguments(L"G", command), StartupRequest::Kind::Set, false},
        {SetEntryArguments(L"G", command, true), StartupRequest::Kind::Set, true},
        {DeleteEntryArguments(L"G"), StartupRequest::Kind::Delete, false},
        {DeleteEntryArguments(L"G", true), StartupRequest::Kind::Delete, true},
    };
    for (const auto& a : accepted) {
        const auto request = Parse(a.arguments);
        ASSERT_TRUE(request) << ::testing::PrintToString(a.arguments);
        EXPECT_EQ(request->kind, a.kind);
        EXPECT_EQ(request->letter, L"G");
        EXPECT_EQ(request->forAdministrators, a.forAdministrators);
    }
    EXPECT_EQ(SetEntryArguments(L"G", command, true).back(), L"/for-administrators");
    EXPECT_EQ(DeleteEntryArguments(L"G", true),
              (std::vector<std::wstring>{L"/delete-startup-entry", L"G", L"/for-administrators"}));

    // Anywhere else, or written otherwise: in the table of every other form.
}

TEST(StartupRequestTest, AFolderIsReadBackOnlyFromTheExactMapCommand) {
    EXPECT_EQ(FolderOfMapCommand(L"M", MapCommand(L"M", L"D:\\My Music")), L"D:\\My Music");
    EXPECT_EQ(FolderOfMapCommand(L"X", L"subst X: C:\\Temp"), L"C:\\Temp");
    EXPECT_FALSE(FolderOfMapCommand(L"X", L"subst X: "));
    EXPECT_FALSE(FolderOfMapCommand(L"X", L"subst X: \"\""));
    EXPECT_FALSE(FolderOfMapCommand(L"X", L"subst Y: C:\\Temp"));
}

// The store's refusals for want of rights lead to one elevated run; other
// failures are the store's own errors.
class StartupChangesTest : public ::testing::Test {
  protected:
    ElevationOutcome Elevate(const std::vector<std::wstring>& arguments) {
        requests.push_back(arguments);
        if ((answer == ElevationOutcome::Succeeded ||
             answer == ElevationOutcome::SucceededWithoutAdministrators) &&
            carryOut) {
            // What the elevated run does: the same store with the rights.
            korvane::testing::FakeRegistry elevated;
            elevated.values = registry.values;
            StartupStore store(elevated);
            const auto request = ParseStartupRequest(arguments, IsAlreadyFull);
            if (!request) {
                return ElevationOutcome::Failed;
            }
            if (request->kind == StartupRequest::Kind::Set) {
                store.WriteStartupEntry(request->letter, request->command);
            } else {
                store.DeleteStartupEntry(request->letter);
            }
            registry.values = elevated.values;
        }
        return answer;
    }

    // The mapping the listing would show for the drive now.
    RecordedMapping Listed(const std::wstring& letter) {
        const auto mapping = StartupStore(registry).RecordedMappingOf(letter);
        EXPECT_TRUE(mapping) << "no line for " << std::string(letter.begin(), letter.end());
        return mapping.value_or(RecordedMapping{});
    }

    korvane::testing::FakeRegistry registry;
    ElevationOutcome answer = ElevationOutcome::Declined;
    bool carryOut = true;  // whether a run that ends well made the change
    int administratorQuestions = 0;
    std::vector<std::vector<std::wstring>> requests;
    StartupChanges changes{registry, [this](const auto& arguments) { return Elevate(arguments); }};
};

TEST_F(StartupChangesTest, WithRightsNothingIsElevated) {
    const std::wstring command = MapCommand(L"G", L"C:\\Temp");
    EXPECT_EQ(changes.Record(L"G", command), ChangeOutcome::Done);
    ASSERT_NE(registry.Find(L"G"), nullptr);
    EXPECT_EQ(registry.Find(L"G")->data, command);
    EXPECT_EQ(changes.Remove(Listed(L"G")), ChangeOutcome::Done);
    EXPECT_EQ(registry.Find(L"G"), nullptr);
    EXPECT_TRUE(requests.empty());
}

TEST_F(StartupChangesTest, ARefusedKeyAsksForOneElevatedRunOfThatChange) {
    registry.refuseFullAccess = true;
    const std::wstring command = MapCommand(L"M", L"D:\\My Music");
    // A declined consent and a failed elevated run are told apart.
    const std::map<ElevationOutcome, ChangeOutcome> expected = {
        {ElevationOutcome::Declined, ChangeOutcome::Declined},
        {ElevationOutcome::Failed, ChangeOutcome::Failed},
        {ElevationOutcome::Succeeded, ChangeOutcome::Done},
    };
    for (const ElevationOutcome outcome :
         {ElevationOutcome::Declined, ElevationOutcome::Failed, ElevationOutcome::Succeeded}) {
        answer = outcome;
        EXPECT_EQ(changes.Record(L"M", command), expected.at(outcome));
    }
    EXPECT_EQ(requests,
              std::vector<std::vector<std::wstring>>(3, SetEntryArguments(L"M", command)));
    ASSERT_NE(registry.Find(L"M"), nullptr);
    EXPECT_EQ(registry.Find(L"M")->data, command);
    EXPECT_FALSE(registry.KeyOpen());

    requests.clear();
    const RecordedMapping listed = Listed(L"M");
    answer = ElevationOutcome::Declined;
    EXPECT_EQ(changes.Remove(listed), ChangeOutcome::Declined);
    EXPECT_NE(registry.Find(L"M"), nullptr) << "declined: the entry stays";
    answer = ElevationOutcome::Failed;
    EXPECT_EQ(changes.Remove(listed), ChangeOutcome::Failed);
    EXPECT_NE(registry.Find(L"M"), nullptr) << "failed: the entry stays";
    answer = ElevationOutcome::Succeeded;
    EXPECT_EQ(changes.Remove(listed), ChangeOutcome::Done);
    EXPECT_EQ(registry.Find(L"M"), nullptr);
    EXPECT_EQ(requests, std::vector<std::vector<std::wstring>>(3, DeleteEntryArguments(L"M")));
}

// A run that ends well without making the change (the program's window,
// started and closed, also ends with 0) is a failure, not a success.
TEST_F(StartupChangesTest, ARunThatEndedWellButChangedNothingFailed) {
    registry.refuseFullAccess = true;
    answer = ElevationOutcome::Succeeded;
    carryOut = false;
    const std::wstring command = MapCommand(L"M", L"D:\\My Music");
    EXPECT_EQ(changes.Record(L"M", command), ChangeOutcome::Failed);
    EXPECT_EQ(registry.Find(L"M"), nullptr);

    registry.Put(L"M", MapCommand(L"M", L"D:\\Other"));
    EXPECT_EQ(changes.Remove(Listed(L"M")), ChangeOutcome::Failed) << "the entry is still there";
    EXPECT_FALSE(registry.KeyOpen());
}

// A split-token administrator's elevated run is asked for the drive of the
// elevated programs too; when it made the entry but not that, the change is
// done all the same, and told apart.
TEST_F(StartupChangesTest, ForAnAdministratorUnderConsentTheRunIsAskedForAdministratorsToo) {
    StartupChanges forAdministrators{registry,
                                     [this](const auto& arguments) { return Elevate(arguments); },
                                     [this] {
                                         ++administratorQuestions;
                                         return true;
                                     }};
    const std::wstring command = MapCommand(L"M", L"D:\\My Music");
    // With the rights no elevated run is made at all, nor asked for.
    EXPECT_EQ(forAdministrators.Record(L"M", command), ChangeOutcome::Done);
    EXPECT_EQ(forAdministrators.Remove(Listed(L"M")), ChangeOutcome::Done);
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(administratorQuestions, 0) << "the token is asked about only for an elevated run";

    registry.refuseFullAccess = true;
    const std::map<ElevationOutcome, ChangeOutcome> expected = {
        {ElevationOutcome::Declined, ChangeOutcome::Declined},
        {ElevationOutcome::Failed, ChangeOutcome::Failed},
        {ElevationOutcome::Succeeded, ChangeOutcome::Done},
        {ElevationOutcome::SucceededWithoutAdministrators,
         ChangeOutcome::DoneWithoutAdministrators},
    };
    for (const auto& [outcome, change] : expected) {
        answer = outcome;
        registry.values.clear();
        EXPECT_EQ(forAdministrators.Record(L"M", command), change);
        EXPECT_EQ(requests.back(), SetEntryArguments(L"M", command, true));
        if (!registry.Find(L"M")) {
            registry.Put(L"M", command);  // an entry to remove, whatever the set did
        }
        EXPECT_EQ(forAdministrators.Remove(Listed(L"M")), change);
        EXPECT_EQ(requests.back(), DeleteEntryArguments(L"M", true));
        EXPECT_EQ(registry.Find(L"M") != nullptr,
                  change == ChangeOutcome::Declined || change == ChangeOutcome::Failed);
    }
    registry.values.clear();
    // Judged by the key: the administrators' part alone is no success.
    answer = ElevationOutcome::SucceededWithoutAdministrators;
    carryOut = false;
    EXPECT_EQ(forAdministrators.Record(L"M", command), ChangeOutcome::Failed);
}

// Nothing changes that the user did not pick: each change looks first.
TEST_F(StartupChangesTest, AnEntryOfTheLetterIsNeverReplaced) {
    const struct {
        const wchar_t* name;
        const wchar_t* data;
    } entries[] = {
        {L"G", L"subst G: C:\\theirs"},   // the drive's own entry, its drive absent or not
        {L"g", L"subst g: C:\\theirs"},   // the same value to the registry
        {L"X", L"subst G: C:\\theirs"},   // another value that maps the drive
        {L"G", L"C:\\tools\\other.exe"},  // another program's value of that name
    };
    registry.refuseFullAccess = true;  // not even an elevated run is asked for
    answer = ElevationOutcome::Succeeded;
    for (const auto& entry : entries) {
        registry.values.clear();
        registry.Put(entry.name, entry.data);
        EXPECT_TRUE(changes.Recorded(L"G")) << entry.data;
        EXPECT_EQ(changes.Record(L"G", MapCommand(L"G", L"C:\\mine")),
                  ChangeOutcome::AlreadyRecorded)
            << entry.data;
        ASSERT_EQ(registry.values.size(), 1u);
        EXPECT_EQ(registry.values[0].data, entry.data);
    }
    EXPECT_TRUE(requests.empty());
    registry.values.clear();
    EXPECT_FALSE(changes.Recorded(L"G"));
}

TEST_F(StartupChangesTest, RemoveLeavesAnEntryChangedSinceItWasListed) {
    registry.Put(L"D", L"subst D: C:\\listed");
    const RecordedMapping listed = Listed(L"D");
    registry.refuseFullAccess = true;
    answer = ElevationOutcome::Succeeded;
    // Rewritten by another window, program or hand; gone; of another type.
    registry.values = {{L"D", L"subst D: C:\\theirs"}};
    EXPECT_EQ(changes.Remove(listed), ChangeOutcome::ChangedMeanwhile);
    EXPECT_EQ(registry.Find(L"D")->data, L"subst D: C:\\theirs");
    registry.values.clear();
    EXPECT_EQ(changes.Remove(listed), ChangeOutcome::ChangedMeanwhile);
    registry.Put(L"D", L"\x0001", /*isString=*/false);
    EXPECT_EQ(changes.Remove(listed), ChangeOutcome::ChangedMeanwhile);
    EXPECT_NE(registry.Find(L"D"), nullptr);
    EXPECT_TRUE(requests.empty());
}

// A line listed from a value whose name is not its drive's removes that
// value, never the value named by the drive.
TEST_F(StartupChangesTest, RemoveDeletesTheValueTheLineCameFrom) {
    registry.Put(L"X", L"subst Y: C:\\from-x");
    registry.Put(L"W", L"C:\\tools\\w.exe");
    const RecordedMapping fromX = Listed(L"Y");
    registry.Put(L"Y", L"subst Y: C:\\from-y");
    EXPECT_EQ(changes.Remove(fromX), ChangeOutcome::Done);
    EXPECT_EQ(registry.Find(L"X"), nullptr);
    ASSERT_NE(registry.Find(L"Y"), nullptr);
    EXPECT_NE(registry.Find(L"W"), nullptr);

    // With an elevated run: the value it came from, by its name in upper case.
    registry.values = {{L"g", L"subst g: C:\\photos"}};
    registry.refuseFullAccess = true;
    answer = ElevationOutcome::Succeeded;
    EXPECT_EQ(changes.Remove(Listed(L"G")), ChangeOutcome::Done);
    EXPECT_EQ(requests, std::vector<std::vector<std::wstring>>{DeleteEntryArguments(L"G")});
    EXPECT_TRUE(registry.values.empty());
}

// A change made with the user's own rights takes the drive's log-on task
// along; one that cannot be deleted is told, none there is nothing to tell.
TEST_F(StartupChangesTest, TheLogonTaskFollowsADirectChange) {
    std::vector<std::wstring> tasksRemoved;
    TaskRemoval taskAnswer = TaskRemoval::Absent;
    StartupChanges withTasks{registry,
                             [this](const auto& a) { return Elevate(a); },
                             {},
                             [&](const std::wstring& letter) {
                                 tasksRemoved.push_back(letter);
                                 return taskAnswer;
                             }};
    const std::wstring command = MapCommand(L"L", L"C:\\l");
    for (const auto& [answerGiven, expected] : std::vector<std::pair<TaskRemoval, ChangeOutcome>>{
             {TaskRemoval::Absent, ChangeOutcome::Done},
             {TaskRemoval::Removed, ChangeOutcome::Done},
             {TaskRemoval::Failed, ChangeOutcome::DoneWithoutAdministrators}}) {
        taskAnswer = answerGiven;
        tasksRemoved.clear();
        EXPECT_EQ(withTasks.Record(L"L", command), expected);
        EXPECT_EQ(withTasks.Remove(Listed(L"L")), expected);
        EXPECT_EQ(tasksRemoved, (std::vector<std::wstring>{L"L", L"L"}));
        EXPECT_EQ(registry.Find(L"L"), nullptr);
    }
    // A change nobody could make touches no task.
    tasksRemoved.clear();
    registry.refuseFullAccess = true;
    EXPECT_EQ(withTasks.Record(L"L", command), ChangeOutcome::Declined);
    EXPECT_TRUE(tasksRemoved.empty());
}

}  // namespace
}  // namespace korvane
