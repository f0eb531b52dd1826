#include "core/drive_changes.h"

#include <gtest/gtest.h>

#include "core/commands.h"
#include "core/drive_names.h"
#include "fake_registry.h"
#include "fake_system.h"

namespace korvane {
namespace {

constexpr std::uint32_t Bit(wchar_t letter) {
    return 1u << (letter - L'A');
}

// One drive's change on a session's drives and a key in memory; the key's
// refusals lead to a consent that is declined.
class DriveChangesTest : public ::testing::Test {
  public:
    DriveChangesTest() { drives.folders = {kFolder}; }

    static constexpr const wchar_t* kFolder = L"C:\\Work";

    korvane::testing::FakeRegistry registry;
    korvane::testing::FakeDrives drives;
    StartupChanges startup{
        registry, [](const std::vector<std::wstring>&) { return ElevationOutcome::Declined; }};
    DriveChanges changes{startup, drives};
};

// Every way a subst can end, judged by what is there afterwards.
TEST_F(DriveChangesTest, ACreateEndsWithTheDriveAndItsEntryOrWithNeither) {
    const struct {
        const char* what;
        std::function<void(DriveChangesTest&)> arrange;
        CreateOutcome outcome;
        bool driveThere;  // afterwards, under the letter
        bool driveLeft;
    } cases[] = {
        {"made and recorded", [](auto&) {}, CreateOutcome::Created, true, false},
        {"the folder went away", [](auto& t) { t.drives.folders.clear(); },
         CreateOutcome::FolderGone, false, false},
        {"subst failed for no reason it shows", [](auto& t) { t.drives.mapFails = true; },
         CreateOutcome::NotMade, false, false},
        {"subst mapped, then failed: dropped again", [](auto& t) { t.drives.mapFailsAfter = true; },
         CreateOutcome::NotMade, false, false},
        {"subst mapped, failed, and the drop failed too",
         [](auto& t) {
             t.drives.mapFailsAfter = true;
             t.drives.unmapFails = true;
         },
         CreateOutcome::NotMade, true, true},
        {"subst mapped another folder",
         [](auto& t) {
             t.drives.folders.insert(L"C:\\Elsewhere");
             t.drives.mapsInstead = L"C:\\Elsewhere";
         },
         CreateOutcome::NotAssigned, false, false},
        {"the entry could not be written: the drive goes again",
         [](auto& t) { t.registry.refuseFullAccess = true; }, CreateOutcome::NotRecorded, false,
         false},
        {"the entry could not be written, nor the drive dropped",
         [](auto& t) {
             t.registry.refuseFullAccess = true;
             t.drives.unmapFails = true;
         },
         CreateOutcome::NotRecorded, true, true},
    };
    for (const auto& c : cases) {
        registry.values.clear();
        drives = {};
        drives.folders = {kFolder};
        registry.refuseFullAccess = false;
        c.arrange(*this);
        const CreateResult result = changes.Create(L"G", kFolder);
        EXPECT_EQ(result.outcome, c.outcome) << c.what;
        EXPECT_EQ(result.driveLeft, c.driveLeft) << c.what;
        EXPECT_EQ(drives.substDrives.contains(L"G"), c.driveThere) << c.what;
        EXPECT_EQ(registry.Find(L"G") != nullptr, c.outcome == CreateOutcome::Created) << c.what;
    }
}

// A letter that another drive or an entry has is left alone: subst is not
// even run, and nothing is dropped.
TEST_F(DriveChangesTest, ACreateLooksBeforeItRunsSubst) {
    drives.otherDrives = Bit(L'G');
    EXPECT_EQ(changes.Create(L"G", kFolder).outcome, CreateOutcome::LetterTaken);
    drives.otherDrives = 0;
    registry.Put(L"X", L"subst G: C:\\theirs");
    EXPECT_EQ(changes.Create(L"G", kFolder).outcome, CreateOutcome::AlreadyRecorded);
    registry.values = {{L"G", L"\x0001", false}};
    EXPECT_EQ(changes.Create(L"G", kFolder).outcome, CreateOutcome::AlreadyRecorded);
    EXPECT_TRUE(drives.commands.empty());
}

// The entry goes first; the drive only where it stands for the recorded
// folder, and what is there afterwards is what is said.
TEST_F(DriveChangesTest, ARemovalSaysWhatBecameOfTheDrive) {
    const struct {
        const char* what;
        std::function<void(DriveChangesTest&)> arrange;
        DriveDropped drive;
        bool driveThere;
    } cases[] = {
        {"dropped", [](auto& t) { t.drives.substDrives[L"G"] = kFolder; }, DriveDropped::Dropped,
         false},
        {"in use: subst could not drop it",
         [](auto& t) {
             t.drives.substDrives[L"G"] = kFolder;
             t.drives.unmapFails = true;
         },
         DriveDropped::Kept, true},
        {"another drive's letter", [](auto& t) { t.drives.otherDrives = Bit(L'G'); },
         DriveDropped::Other, false},
        {"another folder's drive", [](auto& t) { t.drives.substDrives[L"G"] = L"C:\\Other"; },
         DriveDropped::Other, true},
        {"no drive", [](auto&) {}, DriveDropped::Absent, false},
    };
    for (const auto& c : cases) {
        drives = {};
        registry.values = {{L"G", MapCommand(L"G", kFolder)}};
        c.arrange(*this);
        const auto listed = startup.Store().RecordedMappingOf(L"G");
        ASSERT_TRUE(listed);
        const RemoveResult result = changes.Remove(*listed);
        EXPECT_EQ(result.entry, ChangeOutcome::Done) << c.what;
        EXPECT_EQ(result.drive, c.drive) << c.what;
        EXPECT_EQ(drives.substDrives.contains(L"G"), c.driveThere) << c.what;
        EXPECT_EQ(registry.Find(L"G"), nullptr) << c.what;
    }
    // An entry that stays takes its drive along in nothing.
    drives = {};
    drives.substDrives[L"G"] = kFolder;
    registry.values = {{L"G", MapCommand(L"G", kFolder)}};
    const auto listed = startup.Store().RecordedMappingOf(L"G");
    registry.refuseFullAccess = true;
    EXPECT_EQ(changes.Remove(*listed).entry, ChangeOutcome::Declined);
    EXPECT_TRUE(drives.commands.empty());
}

// One rule for a free letter, at the start and after every change.
TEST(LetterRuleTest, ALetterIsFreeOnlyWhenNothingHoldsIt) {
    const struct {
        const char* what;
        LetterUse use;
        bool free;
    } cases[] = {
        {"nothing holds it", {}, true},
        {"a drive or a remembered network drive", {.drives = Bit(L'G')}, false},
        {"an entry named by it or mapping it", {.entries = Bit(L'G')}, false},
        {"a listed line", {.listed = Bit(L'G')}, false},
        {"others' letters", {.drives = Bit(L'F'), .entries = Bit(L'H'), .listed = Bit(L'Z')}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LetterFree(L"G", c.use), c.free) << c.what;
        const auto names = FreeNames(c.use);
        EXPECT_EQ(std::find(names.begin(), names.end(), L"G") != names.end(), c.free) << c.what;
    }
    EXPECT_FALSE(LetterFree(L"A", LetterUse{}));
    EXPECT_FALSE(LetterFree(L"g", LetterUse{}));
    EXPECT_EQ(FreeNames(LetterUse{}).size(), DriveNameTable.size());
}

// The listing tells a drive that is not what its entry makes.
TEST_F(DriveChangesTest, TheListingNotesADriveThatIsAbsentOrAnothers) {
    registry.Put(L"D", L"subst D: C:\\d");
    registry.Put(L"E", L"subst E: C:\\e");
    registry.Put(L"F", L"subst F: C:\\f");
    registry.Put(L"G", L"subst G: C:\\g");
    registry.PutMark(L"G", korvane::testing::FakeRegistry::TurnedOffMark());
    drives.substDrives[L"D"] = L"C:\\d";
    drives.substDrives[L"E"] = L"C:\\renamed";
    const StartupEntries entries = changes.ReadListing();
    ASSERT_EQ(entries.listed.size(), 4u);
    EXPECT_EQ(entries.listed[0].line, L"  D  <=> C:\\d");
    EXPECT_EQ(entries.listed[1].line, L"  E  <=> C:\\e" + std::wstring(kLetterOfAnotherDriveNote));
    EXPECT_EQ(entries.listed[2].line, L"  F  <=> C:\\f" + std::wstring(kDriveAbsentNote));
    EXPECT_EQ(entries.listed[3].line.find(kDriveAbsentNote), std::wstring::npos)
        << "a turned-off entry's note tells already";
}

}  // namespace
}  // namespace korvane
