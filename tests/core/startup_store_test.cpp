#include "core/startup_store.h"

#include <gtest/gtest.h>

#include "core/commands.h"
#include "core/listing_lines.h"
#include "fake_registry.h"

using korvane::RecordedMapping;
using korvane::RegistryError;
using korvane::StartupStore;
using korvane::testing::FakeRegistry;

namespace {

class StartupStoreTest : public testing::Test {
  protected:
    std::vector<std::wstring> List() {
        std::vector<std::wstring> lines;
        store.ListRecordedMappings([&](const RecordedMapping& m) { lines.push_back(m.line); });
        return lines;
    }
    std::wstring ErrorOf(const std::function<void()>& action) {
        try {
            action();
        } catch (const RegistryError& e) {
            return e.Message();
        }
        return L"(no error)";
    }

    FakeRegistry registry;
    StartupStore store{registry, L"C:\\Windows\\System32"};
};

// A drive made again on a letter whose earlier entry Windows' Startup apps
// turned off must not be born turned off.
TEST_F(StartupStoreTest, WriteStoresTheCommandAndClearsTheNamesMark) {
    const std::wstring command = korvane::MapCommand(L"M", L"D:\\My Music");
    registry.PutMark(L"M", FakeRegistry::TurnedOffMark());
    registry.PutMark(L"N", FakeRegistry::TurnedOffMark());
    store.WriteStartupEntry(L"M", command);
    ASSERT_EQ(registry.values.size(), 1u);
    EXPECT_EQ(registry.values[0].name, L"M");
    EXPECT_EQ(registry.values[0].data, command);
    EXPECT_EQ(registry.FindMark(L"M"), nullptr);
    EXPECT_NE(registry.FindMark(L"N"), nullptr) << "another name's mark is not touched";
    EXPECT_FALSE(registry.KeyOpen());
}

TEST_F(StartupStoreTest, DeleteTakesTheEntrysMarkAlong) {
    registry.Put(L"G", L"subst G: C:\\g");
    registry.PutMark(L"G", FakeRegistry::TurnedOffMark());
    registry.PutMark(L"H", FakeRegistry::TurnedOffMark());
    store.DeleteStartupEntry(L"G");
    EXPECT_EQ(registry.Find(L"G"), nullptr);
    EXPECT_EQ(registry.FindMark(L"G"), nullptr);
    EXPECT_NE(registry.FindMark(L"H"), nullptr);
}

TEST_F(StartupStoreTest, WriteWithoutRightsFailsNamingTheDriveAndClosesTheKey) {
    registry.refuseFullAccess = true;
    EXPECT_EQ(ErrorOf([&] { store.WriteStartupEntry(L"X", L"subst X: C:\\a"); }),
              L"Failed to set data for 'X'");
    EXPECT_TRUE(registry.values.empty());
    EXPECT_FALSE(registry.KeyOpen());
}

TEST_F(StartupStoreTest, DeleteRemovesOnlyThatEntryAndIgnoresMissingOnes) {
    registry.Put(L"G", L"subst G: C:\\g");
    registry.Put(L"H", L"subst H: C:\\h");
    store.DeleteStartupEntry(L"G");
    store.DeleteStartupEntry(L"Q");  // no entry: nothing happens, nothing raised
    ASSERT_EQ(registry.values.size(), 1u);
    EXPECT_EQ(registry.values[0].name, L"H");
    EXPECT_FALSE(registry.KeyOpen());
}

TEST_F(StartupStoreTest, DeleteWithoutRightsReportsAnExistingEntry) {
    registry.Put(L"G", L"subst G: C:\\g");
    registry.refuseFullAccess = true;
    EXPECT_EQ(ErrorOf([&] { store.DeleteStartupEntry(L"G"); }), L"Failed to delete data for 'G'");
    EXPECT_EQ(registry.values.size(), 1u);
    EXPECT_FALSE(registry.KeyOpen());
    // No entry of that name: stays silent.
    EXPECT_EQ(ErrorOf([&] { store.DeleteStartupEntry(L"Q"); }), L"(no error)");
    // Not even readable: nothing to tell.
    registry.refuseReadAccess = true;
    EXPECT_EQ(ErrorOf([&] { store.DeleteStartupEntry(L"G"); }), L"(no error)");
}

TEST_F(StartupStoreTest, DeleteThatTheRegistryRefusesIsReported) {
    registry.Put(L"G", L"subst G: C:\\g");
    registry.refuseDelete = true;
    EXPECT_EQ(ErrorOf([&] { store.DeleteStartupEntry(L"G"); }), L"Failed to delete data for 'G'");
    EXPECT_FALSE(registry.KeyOpen());
}

TEST_F(StartupStoreTest, ListsDriveNamedSubstEntriesInEnumerationOrder) {
    registry.Put(L"Z", L"subst Z: C:\\z");
    registry.Put(L"A", L"subst A: C:\\a");
    registry.Put(L"B", L"subst B: C:\\b");
    registry.Put(L"XY", L"subst X: C:\\xy");
    registry.Put(L"Updater", L"subst U: C:\\u");
    registry.Put(L"D", L"C:\\tools\\other.exe");  // no subst: skipped silently
    registry.Put(L"E", L"");                      // empty: skipped
    registry.Put(L"F", L"SUBST");                 // upper case, maps nothing: skipped
    registry.Put(L"M", korvane::MapCommand(L"M", L"D:\\My Music"));
    registry.Put(L"X", L"subst Y: C:\\y");  // the line shows what the data says
    registry.Put(L"N", L"subst N:");        // maps nothing: cut by position
    EXPECT_EQ(List(), (std::vector<std::wstring>{L"  Z  <=> C:\\z", L"  M  <=> D:\\My Music",
                                                 L"  Y  <=> C:\\y", L"  N <=> "}));
    EXPECT_FALSE(registry.KeyOpen());
}

// Whatever Windows runs as a mapping is listed as the mapping it makes, so
// that its drive can be seen and removed, and its letter is not offered.
TEST_F(StartupStoreTest, HandWrittenMappingsAreListedAsTheDriveTheyMake) {
    const struct {
        const wchar_t* name;
        const wchar_t* data;
        const wchar_t* line;
    } cases[] = {
        {L"g", L"subst g: C:\\photos", L"  G  <=> C:\\photos"},
        {L"H", L"subst  H:   C:\\h", L"  H  <=> C:\\h"},
        {L"K", L"SUBST K: \"C:\\My Files\"", L"  K  <=> C:\\My Files"},
        {L"L", L"C:\\Windows\\System32\\subst.exe L: C:\\l", L"  L  <=> C:\\l"},
        {L"P", L"\"c:\\windows\\system32\\SUBST.EXE\" p: C:\\p", L"  P  <=> C:\\p"},
    };
    for (const auto& c : cases) {
        registry.values.clear();
        registry.Put(c.name, c.data);
        EXPECT_EQ(List(), std::vector<std::wstring>{c.line}) << c.data;
        const auto mapping = store.RecordedMappingOf(std::wstring(1, c.line[2]));
        ASSERT_TRUE(mapping) << c.data;
        EXPECT_EQ(mapping->valueName, c.name);
        EXPECT_EQ(mapping->data, c.data);
    }
}

TEST_F(StartupStoreTest, OneLinePerDriveTheEntryNamedByItFirst) {
    registry.Put(L"X", L"subst Y: C:\\from-x");
    registry.Put(L"Q", L"subst Y: C:\\from-q");
    registry.Put(L"Y", L"subst Y: C:\\from-y");
    registry.Put(L"W", L"subst V: C:\\from-w");
    registry.Put(L"U", L"subst V: C:\\from-u");
    EXPECT_EQ(List(), (std::vector<std::wstring>{L"  Y  <=> C:\\from-y", L"  V  <=> C:\\from-w"}));
    // Once it is gone, the next entry of the drive comes up.
    store.DeleteStartupEntry(L"Y");
    EXPECT_EQ(store.RecordedMappingOf(L"Y")->valueName, L"X");
}

TEST_F(StartupStoreTest, AnEntryTurnedOffIsListedWithANote) {
    registry.Put(L"G", L"subst G: C:\\g");
    registry.Put(L"H", L"subst H: C:\\h");
    registry.Put(L"J", L"subst J: C:\\j");
    registry.Put(L"K", L"subst K: C:\\k");
    registry.PutMark(L"G", FakeRegistry::TurnedOffMark());
    registry.PutMark(L"H", FakeRegistry::TurnedOnMark());
    registry.PutMark(L"J", {3, 0, 0});  // a form nobody has described: counts as on
    const auto lines = List();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_TRUE(lines[0].starts_with(L"  G  <=> C:\\g  ("));
    EXPECT_EQ(korvane::LetterOfLine(lines[0]), L"G");
    EXPECT_EQ(lines[1], L"  H  <=> C:\\h");
    EXPECT_EQ(lines[2], L"  J  <=> C:\\j");
    EXPECT_EQ(lines[3], L"  K  <=> C:\\k");
    EXPECT_TRUE(store.RecordedMappingOf(L"G")->turnedOff);
    EXPECT_FALSE(store.RecordedMappingOf(L"H")->turnedOff);
}

TEST_F(StartupStoreTest, EveryValueNamedByADriveHoldsItsLetter) {
    registry.Put(L"g", L"C:\\tools\\other.exe");
    registry.Put(L"H", L"");
    registry.Put(L"XY", L"subst X: C:\\xy");
    registry.Put(L"A", L"subst A: C:\\a");
    EXPECT_EQ(store.EntryNameMask(), (1u << (L'G' - L'A')) | (1u << (L'H' - L'A')));
}

TEST_F(StartupStoreTest, ListingNeedsOnlyReadAccess) {
    registry.Put(L"G", L"subst G: C:\\g");
    registry.refuseFullAccess = true;
    EXPECT_EQ(List(), std::vector<std::wstring>{L"  G  <=> C:\\g"});
    EXPECT_EQ(registry.openAccess, std::nullopt);
}

TEST_F(StartupStoreTest, ListingOfAnUnreadableKeyIsEmptyAndSilent) {
    registry.Put(L"G", L"subst G: C:\\g");
    registry.refuseReadAccess = true;
    EXPECT_TRUE(List().empty());
}

TEST_F(StartupStoreTest, NonStringValueStopsTheListingKeepingEarlierLines) {
    registry.Put(L"D", L"subst D: C:\\d");
    registry.Put(L"E", L"\x0001\x0002", /*isString=*/false);
    registry.Put(L"F", L"subst F: C:\\f");
    std::vector<std::wstring> lines;
    EXPECT_EQ(
        ErrorOf([&] {
            store.ListRecordedMappings([&](const RecordedMapping& m) { lines.push_back(m.line); });
        }),
        L"Invalid data type for 'E'");
    EXPECT_EQ(lines, std::vector<std::wstring>{L"  D  <=> C:\\d"});
    EXPECT_FALSE(registry.KeyOpen());
}

TEST_F(StartupStoreTest, EmptyNonStringValueReadsAsEmptyAndIsSkipped) {
    registry.Put(L"E", L"", /*isString=*/false);
    registry.Put(L"F", L"subst F: C:\\f");
    EXPECT_EQ(List(), std::vector<std::wstring>{L"  F  <=> C:\\f"});
}

}  // namespace
