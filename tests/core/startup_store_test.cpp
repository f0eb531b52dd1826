#include "core/startup_store.h"

#include <gtest/gtest.h>

#include "core/commands.h"
#include "fake_registry.h"

using korvane::RegistryError;
using korvane::StartupStore;
using korvane::testing::FakeRegistry;

namespace {

class StartupStoreTest : public testing::Test {
  protected:
    std::vector<std::wstring> List() {
        std::vector<std::wstring> lines;
        store.ListRecordedMappings([&](const std::wstring& line) { lines.push_back(line); });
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
    StartupStore store{registry};
};

TEST_F(StartupStoreTest, WriteStoresTheCommandAndReplacesAnEarlierEntry) {
    const std::wstring command = korvane::MapCommand(L"M", L"D:\\My Music");
    store.WriteStartupEntry(L"M", L"subst M: C:\\old");
    store.WriteStartupEntry(L"M", command);
    ASSERT_EQ(registry.values.size(), 1u);
    EXPECT_EQ(registry.values[0].name, L"M");
    EXPECT_EQ(registry.values[0].data, command);
    EXPECT_FALSE(registry.KeyOpen());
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

TEST_F(StartupStoreTest, ListsOnlyDriveNamedSubstEntriesInEnumerationOrder) {
    registry.Put(L"Z", L"subst Z: C:\\z");
    registry.Put(L"A", L"subst A: C:\\a");
    registry.Put(L"B", L"subst B: C:\\b");
    registry.Put(L"x", L"subst x: C:\\x");
    registry.Put(L"XY", L"subst X: C:\\xy");
    registry.Put(L"Updater", L"subst U: C:\\u");
    registry.Put(L"D", L"C:\\tools\\other.exe");  // no subst: skipped silently
    registry.Put(L"U", L"SUBST U: C:\\u");        // upper case only: skipped
    registry.Put(L"E", L"");                      // empty: skipped
    registry.Put(L"M", korvane::MapCommand(L"M", L"D:\\My Music"));
    registry.Put(L"X", L"subst Y: C:\\y");  // the line shows what the data says
    EXPECT_EQ(List(), (std::vector<std::wstring>{L"  Z  <=> C:\\z", L"  M  <=> D:\\My Music",
                                                 L"  Y  <=> C:\\y"}));
    EXPECT_FALSE(registry.KeyOpen());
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
    EXPECT_EQ(ErrorOf([&] {
                  store.ListRecordedMappings([&](const std::wstring& l) { lines.push_back(l); });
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
