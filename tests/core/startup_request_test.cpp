#include "core/startup_request.h"

#include <gtest/gtest.h>

#include <map>

#include "core/commands.h"
#include "core/folder_path.h"
#include "core/elevated_run.h"
#include "core/startup_changes.h"
#include "fake_registry.h"
#include "fake_system.h"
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

    // A delete carries the data the window listed, as long as it maps a drive,
    // whichever drive and however it is written.
    for (const auto& [name, data] : std::vector<std::pair<std::wstring, std::wstring>>{
             {L"C", L"subst C: C:\\Temp"},
             {L"Z", MapCommand(L"Z", L"\\\\server\\Общая папка")},
             {L"X", L"subst Y: C:\\y"},
             {L"G", L"SUBST g: C:\\x"},
             {L"P", L"subst.exe P: D:\\x"}}) {
        const auto request = Parse(DeleteEntryArguments(name, data));
        ASSERT_TRUE(request) << ::testing::PrintToString(data);
        EXPECT_EQ(request->kind, StartupRequest::Kind::Delete);
        EXPECT_EQ(request->letter, name);
        EXPECT_EQ(request->command, data);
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
        {DeleteEntryArguments(L"G", command), StartupRequest::Kind::Delete, false},
        {DeleteEntryArguments(L"G", command, true), StartupRequest::Kind::Delete, true},
    };
    for (const auto& a : accepted) {
        const auto request = Parse(a.arguments);
        ASSERT_TRUE(request) << ::testing::PrintToString(a.arguments);
        EXPECT_EQ(request->kind, a.kind);
        EXPECT_EQ(request->letter, L"G");
        EXPECT_EQ(request->forAdministrators, a.forAdministrators);
    }
    EXPECT_EQ(SetEntryArguments(L"G", command, true).back(), L"/for-administrators");
    EXPECT_EQ(DeleteEntryArguments(L"G", command, true),
              (std::vector<std::wstring>{L"/delete-startup-entry", L"G", command,
                                         L"/for-administrators"}));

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
// failures are the store's own errors. The elevated run is the program's
// own, on the same key with the rights.
class StartupChangesTest : public ::testing::Test {
  protected:
    enum class Consent { Declined, NotStarted, Given, TimedOutBeforeItsChange, TimedOutAfterIt };

    ElevationOutcome Elevate(const std::vector<std::wstring>& arguments) {
        requests.push_back(arguments);
        switch (consent) {
            case Consent::Declined:
                return ElevationOutcome::Declined;
            case Consent::NotStarted:
                return ElevationOutcome::Failed;
            case Consent::TimedOutBeforeItsChange:
                pending = arguments;  // it goes on after the window stopped waiting
                return ElevationOutcome::StillRunning;
            default:
                break;
        }
        if (meanwhile) {
            meanwhile();  // while the consent prompt stood open
        }
        if (!carryOut) {
            return ElevationOutcome::Succeeded;  // a run that ends well, having done nothing
        }
        const int code = RunElevated(arguments);
        return consent == Consent::TimedOutAfterIt ? ElevationOutcome::StillRunning
                                                   : OutcomeOfExitCode(code);
    }

    int RunElevated(const std::vector<std::wstring>& arguments) {
        const bool refused = registry.refuseFullAccess;
        registry.refuseFullAccess = false;
        ElevatedRunSystem system{
            registry, elevatedDrives, tasks, {}, L"C:\\Windows\\System32\\subst.exe"};
        const int code = RunStartupRequest(arguments, IsAlreadyFull, system);
        registry.refuseFullAccess = refused;
        return code;
    }

    // The mapping the listing would show for the drive now.
    RecordedMapping Listed(const std::wstring& letter) {
        const auto mapping = StartupStore(registry).RecordedMappingOf(letter);
        EXPECT_TRUE(mapping) << "no line for " << std::string(letter.begin(), letter.end());
        return mapping.value_or(RecordedMapping{});
    }

    korvane::testing::FakeRegistry registry;
    korvane::testing::FakeDrives elevatedDrives;  // the elevated run's own session
    korvane::testing::FakeTasks tasks;
    Consent consent = Consent::Declined;
    bool carryOut = true;  // whether a run that ends well ran the program's request at all
    std::function<void()> meanwhile;
    std::vector<std::wstring> pending;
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
    // A declined consent and a run that could not start are told apart.
    const std::map<Consent, ChangeOutcome> expected = {
        {Consent::Declined, ChangeOutcome::Declined},
        {Consent::NotStarted, ChangeOutcome::Failed},
        {Consent::Given, ChangeOutcome::Done},
    };
    for (const auto& [given, outcome] : expected) {
        consent = given;
        EXPECT_EQ(changes.Record(L"M", command), outcome);
    }
    EXPECT_EQ(requests,
              std::vector<std::vector<std::wstring>>(3, SetEntryArguments(L"M", command)));
    ASSERT_NE(registry.Find(L"M"), nullptr);
    EXPECT_EQ(registry.Find(L"M")->data, command);
    EXPECT_FALSE(registry.KeyOpen());

    requests.clear();
    const RecordedMapping listed = Listed(L"M");
    for (const auto& [given, outcome] : expected) {
        consent = given;
        EXPECT_EQ(changes.Remove(listed), outcome);
        EXPECT_EQ(registry.Find(L"M") != nullptr, given != Consent::Given);
    }
    EXPECT_EQ(requests,
              std::vector<std::vector<std::wstring>>(3, DeleteEntryArguments(L"M", command)));
}

// A run that ends well without making the change (the program's window,
// started and closed, also ends with 0) is a failure, not a success.
TEST_F(StartupChangesTest, ARunThatEndedWellButChangedNothingFailed) {
    registry.refuseFullAccess = true;
    consent = Consent::Given;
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
    elevatedDrives.folders = {L"D:\\My Music"};
    // With the rights no elevated run is made at all, nor asked for.
    EXPECT_EQ(forAdministrators.Record(L"M", command), ChangeOutcome::Done);
    EXPECT_EQ(forAdministrators.Remove(Listed(L"M")), ChangeOutcome::Done);
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(administratorQuestions, 0) << "the token is asked about only for an elevated run";

    registry.refuseFullAccess = true;
    consent = Consent::Given;
    EXPECT_EQ(forAdministrators.Record(L"M", command), ChangeOutcome::Done);
    EXPECT_EQ(requests.back(), SetEntryArguments(L"M", command, true));
    EXPECT_TRUE(tasks.tasks.contains(L"M"));
    EXPECT_TRUE(elevatedDrives.StandsFor(L"M", L"D:\\My Music"));
    EXPECT_EQ(forAdministrators.Remove(Listed(L"M")), ChangeOutcome::Done);
    EXPECT_EQ(requests.back(), DeleteEntryArguments(L"M", command, true));
    EXPECT_FALSE(tasks.tasks.contains(L"M"));
    EXPECT_FALSE(elevatedDrives.StandsFor(L"M", L"D:\\My Music"));

    // The entry made, the administrators' part not: done, and told apart.
    tasks.refuse = true;
    EXPECT_EQ(forAdministrators.Record(L"M", command), ChangeOutcome::DoneWithoutAdministrators);
    tasks.refuse = false;
    elevatedDrives.substDrives.clear();
    elevatedDrives.otherDrives = 1u << (L'M' - L'A');
    registry.values.clear();
    EXPECT_EQ(forAdministrators.Record(L"M", command),
              ChangeOutcome::DoneLetterTakenForAdministrators);
    elevatedDrives.otherDrives = 0;
    elevatedDrives.substDrives[L"M"] = L"D:\\My Music";
    elevatedDrives.unmapFails = true;
    EXPECT_EQ(forAdministrators.Remove(Listed(L"M")), ChangeOutcome::DoneWithoutAdministrators)
        << "the administrators' drive stayed";
    EXPECT_EQ(registry.Find(L"M"), nullptr);
    // Judged by the key: the administrators' part alone is no success.
    carryOut = false;
    EXPECT_EQ(forAdministrators.Record(L"M", command), ChangeOutcome::Failed);
}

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
    consent = Consent::Given;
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
    consent = Consent::Given;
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
    consent = Consent::Given;
    EXPECT_EQ(changes.Remove(Listed(L"G")), ChangeOutcome::Done);
    EXPECT_EQ(requests, std::vector<std::vector<std::wstring>>{
                            DeleteEntryArguments(L"G", L"subst g: C:\\photos")});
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

// The consent prompt may stand open for minutes: the elevated run looks
// again, and what was written or changed meanwhile stays as it is.
TEST_F(StartupChangesTest, TheElevatedRunLooksAgainAfterTheConsent) {
    registry.refuseFullAccess = true;
    consent = Consent::Given;
    const std::wstring mine = MapCommand(L"G", L"C:\\mine");
    const struct {
        const wchar_t* name;
        const wchar_t* data;
        bool isString;
    } theirs[] = {
        {L"G", L"subst G: C:\\theirs", true},      // another Korvane window
        {L"X", L"SUBST g: C:\\theirs", true},      // by hand, under another name
        {L"G", L"C:\\Vendor\\updater.exe", true},  // another program's value
        {L"G", L"\x0001", false},                  // a value that is no text
    };
    for (const auto& entry : theirs) {
        registry.values.clear();
        meanwhile = [&] { registry.Put(entry.name, entry.data, entry.isString); };
        EXPECT_EQ(changes.Record(L"G", mine), ChangeOutcome::AlreadyRecorded) << entry.data;
        ASSERT_EQ(registry.values.size(), 1u);
        EXPECT_EQ(registry.values[0].data, entry.data) << "not overwritten";
    }

    // A delete carries what was listed; anything else there now stays.
    for (const auto& entry : theirs) {
        registry.values = {{L"G", mine}};
        const RecordedMapping listed = Listed(L"G");
        meanwhile = [&] {
            registry.values.clear();
            registry.Put(L"G", entry.data, entry.isString);
        };
        EXPECT_EQ(changes.Remove(listed), ChangeOutcome::ChangedMeanwhile) << entry.data;
        ASSERT_NE(registry.Find(L"G"), nullptr);
        EXPECT_EQ(registry.Find(L"G")->data, entry.data) << "not deleted";
    }
    // Gone meanwhile: nothing to do, and said so.
    registry.values = {{L"G", mine}};
    const RecordedMapping listed = Listed(L"G");
    meanwhile = [&] { registry.values.clear(); };
    EXPECT_EQ(changes.Remove(listed), ChangeOutcome::ChangedMeanwhile);
}

// Past the wait's bound the run may still make its change: the window does
// not count it as failed, and finds it made once it is.
TEST_F(StartupChangesTest, ARunPastItsBoundIsPendingNotFailed) {
    registry.refuseFullAccess = true;
    const std::wstring command = MapCommand(L"G", L"C:\\g");
    consent = Consent::TimedOutBeforeItsChange;
    EXPECT_EQ(changes.Record(L"G", command), ChangeOutcome::Pending);
    EXPECT_EQ(registry.Find(L"G"), nullptr);
    EXPECT_EQ(RunElevated(pending), kRequestDone) << "the run goes on and writes";
    ASSERT_NE(registry.Find(L"G"), nullptr);
    EXPECT_TRUE(changes.Recorded(L"G"));

    EXPECT_EQ(changes.Remove(Listed(L"G")), ChangeOutcome::Pending);
    EXPECT_NE(registry.Find(L"G"), nullptr);
    EXPECT_EQ(RunElevated(pending), kRequestDone);
    EXPECT_EQ(registry.Find(L"G"), nullptr);

    // Made before the bound was reached, though the run had not ended: done.
    consent = Consent::TimedOutAfterIt;
    EXPECT_EQ(changes.Record(L"G", command), ChangeOutcome::Done);
    EXPECT_EQ(changes.Remove(Listed(L"G")), ChangeOutcome::Done);
}

// The privileged delete removes only an entry the listing shows as a
// mapping, holding exactly what the window listed.
TEST_F(StartupChangesTest, ThePrivilegedDeleteRemovesOnlyWhatWasListed) {
    registry.Put(L"P", L"C:\\Program Files\\Vendor\\updater.exe");
    registry.Put(L"Q", L"subst");
    registry.Put(L"R", L"subst R: C:\\r");
    const struct {
        std::vector<std::wstring> arguments;
        int code;
    } requestsMade[] = {
        {DeleteEntryArguments(L"P", L"C:\\Program Files\\Vendor\\updater.exe"), kRequestRefused},
        {DeleteEntryArguments(L"P", L"subst P: C:\\p"), kRequestChangedMeanwhile},
        {{L"/delete-startup-entry", L"P"}, kRequestRefused},
        {{L"/delete-startup-entry", L"Q", L"subst"}, kRequestRefused},
        {DeleteEntryArguments(L"R", L"subst R: C:\\other"), kRequestChangedMeanwhile},
        {DeleteEntryArguments(L"S", L"subst S: C:\\s"), kRequestChangedMeanwhile},
    };
    const auto before = registry.values;
    for (const auto& request : requestsMade) {
        EXPECT_EQ(RunElevated(request.arguments), request.code)
            << ::testing::PrintToString(request.arguments);
    }
    ASSERT_EQ(registry.values.size(), before.size());
    for (std::size_t index = 0; index < before.size(); ++index) {
        EXPECT_EQ(registry.values[index].data, before[index].data);
    }
    EXPECT_EQ(RunElevated(DeleteEntryArguments(L"R", L"subst R: C:\\r")), kRequestDone);
    EXPECT_EQ(registry.Find(L"R"), nullptr);
}

// The elevated run reads entries as the window does: a hand-written entry's
// drive in the administrators' session goes with it.
TEST_F(StartupChangesTest, TheElevatedRunReadsAHandWrittenEntryAsTheWindowDoes) {
    registry.Put(L"g", L"SUBST g: C:\\x");
    elevatedDrives.substDrives[L"G"] = L"C:\\x";
    tasks.tasks[L"G"] = L"<Task/>";
    EXPECT_EQ(RunElevated(DeleteEntryArguments(L"G", L"SUBST g: C:\\x", true)), kRequestDone);
    EXPECT_TRUE(registry.values.empty());
    EXPECT_TRUE(elevatedDrives.substDrives.empty()) << "the administrators' drive dropped";
    EXPECT_TRUE(tasks.tasks.empty());
    EXPECT_EQ(elevatedDrives.commands, std::vector<std::wstring>{L"subst G: /D"});
}

}  // namespace
}  // namespace korvane
