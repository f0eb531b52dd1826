#include "core/startup_store.h"

#include <gtest/gtest.h>

#include "core/commands.h"
#include "core/drive_names.h"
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
    StartupStore store{registry, {.systemFolder = L"C:\\Windows\\System32"}};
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

// Windows turns an entry off by making its mark's first byte odd (02 to 03,
// 06 to 07); an even byte, no mark, or a mark of another size is on.
TEST_F(StartupStoreTest, AnEntryTurnedOffIsListedWithANote) {
    const struct {
        std::vector<std::uint8_t> mark;  // empty: none
        bool off;
    } cases[] = {
        {FakeRegistry::TurnedOffMark(), true},
        {{7, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}, true},
        {{9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, true},
        {FakeRegistry::TurnedOnMark(), false},
        {{6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
        {{8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
        {{3, 0, 0}, false},  // a form nobody has described: counts as on
        {{3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
        {{}, false},
    };
    for (const auto& c : cases) {
        registry.values.clear();
        registry.marks.clear();
        registry.Put(L"G", L"subst G: C:\\g");
        registry.Put(L"H", L"subst H: C:\\h");
        if (!c.mark.empty()) {
            registry.PutMark(L"G", c.mark);
        }
        const auto lines = List();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].starts_with(L"  G  <=> C:\\g  ("), c.off) << int(c.mark[0]);
        EXPECT_EQ(lines[0] == L"  G  <=> C:\\g", !c.off);
        EXPECT_EQ(korvane::LetterOfLine(lines[0]), L"G");
        EXPECT_EQ(lines[1], L"  H  <=> C:\\h");
        EXPECT_EQ(store.RecordedMappingOf(L"G")->turnedOff, c.off);
    }
}

// The start reads the Run key's names once and opens the marks' key once,
// however many values either holds.
TEST_F(StartupStoreTest, OneReadingOpensEachKeyOnce) {
    for (int index = 0; index < 100; ++index) {
        registry.Put(L"Vendor" + std::to_wstring(index), L"C:\\vendor.exe");
    }
    for (const wchar_t* letter : {L"G", L"H", L"J"}) {
        registry.Put(letter, std::wstring(L"subst ") + letter + L": C:\\x");
        registry.PutMark(letter, FakeRegistry::TurnedOnMark());
    }
    const int before = registry.opens;
    const korvane::StartupEntries entries = store.ReadEntries();
    EXPECT_EQ(entries.listed.size(), 3u);
    EXPECT_EQ(registry.opens - before, 2) << "the Run key and the marks' key, once each";
    EXPECT_FALSE(registry.KeyOpen());
}

// Windows expands a REG_EXPAND_SZ command before it runs it at log-on.
TEST_F(StartupStoreTest, AnExpandableEntryIsReadAsWindowsRunsIt) {
    korvane::EntryReader reader{
        .systemFolder = L"C:\\Windows\\System32", .expand = [](const std::wstring& text) {
            std::wstring expanded = text;
            const std::wstring variable = L"%SystemRoot%";
            if (const auto at = expanded.find(variable); at != std::wstring::npos) {
                expanded.replace(at, variable.size(), L"C:\\Windows");
            }
            return expanded;
        }};
    StartupStore expanding{registry, reader};
    registry.PutExpandable(L"P", L"%SystemRoot%\\System32\\subst.exe P: D:\\x");
    // Stored as plain text, the same line is only a command naming a variable.
    registry.Put(L"Q", L"%SystemRoot%\\System32\\subst.exe Q: D:\\y");
    registry.Put(L"R", L"subst R: \"D:\\My R\"");
    const korvane::StartupEntries entries = expanding.ReadEntries();
    ASSERT_NE(entries.MappingOf(L"P"), nullptr);
    EXPECT_EQ(entries.MappingOf(L"P")->folder, L"D:\\x");
    EXPECT_EQ(entries.MappingOf(L"P")->data, L"%SystemRoot%\\System32\\subst.exe P: D:\\x")
        << "the data as stored, for the removal's look";
    EXPECT_EQ(entries.MappingOf(L"Q"), nullptr);
    ASSERT_NE(entries.MappingOf(L"R"), nullptr);
    EXPECT_EQ(entries.MappingOf(L"R")->line, L"  R  <=> D:\\My R")
        << "Korvane's own, byte for byte";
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

// A value that is not text is passed over wherever it stands; the rest is
// listed, and the letter it is named by stays taken.
TEST_F(StartupStoreTest, EveryValueIsReadAlone) {
    const std::vector<std::wstring> order = {L"D", L"S", L"V", L"W", L"X"};
    for (std::size_t unreadableAt = 0; unreadableAt < order.size(); ++unreadableAt) {
        registry.values.clear();
        for (std::size_t index = 0; index < order.size(); ++index) {
            const std::wstring& name = order[index];
            if (index == unreadableAt) {
                registry.Put(name, L"\x0001\x0002", /*isString=*/false);
            } else if (name == L"X") {
                registry.Put(name, L"subst Q: C:\\q");  // written by hand
            } else {
                registry.Put(name, L"subst " + name + L": C:\\" + name);
            }
        }
        const korvane::StartupEntries entries = store.ReadEntries();
        EXPECT_EQ(entries.unreadable, 1);
        EXPECT_EQ(entries.listed.size(), order.size() - 1);
        const std::wstring& skipped = order[unreadableAt];
        EXPECT_TRUE(korvane::LetterInMask(entries.TakenMask(), skipped));
        EXPECT_EQ(entries.MappingOf(skipped == L"X" ? L"Q" : skipped), nullptr);
        if (skipped != L"X") {
            EXPECT_TRUE(korvane::LetterInMask(entries.TakenMask(), L"Q")) << "X maps Q";
            ASSERT_NE(entries.MappingOf(L"Q"), nullptr);
        }
        EXPECT_FALSE(registry.KeyOpen());
    }
}

// Data that merely holds "subst" is listed as it is cut, but claims no
// letter: it neither hides nor stands for a real entry of its third character.
TEST_F(StartupStoreTest, ALineThatMapsNothingClaimsNoLetter) {
    registry.Put(L"D", L"subst G:");  // cut as " G <=> " yet maps nothing
    registry.Put(L"G", L"subst G: C:\\g");
    const korvane::StartupEntries entries = store.ReadEntries();
    ASSERT_EQ(entries.listed.size(), 2u);
    ASSERT_NE(entries.MappingOf(L"G"), nullptr);
    EXPECT_EQ(entries.MappingOf(L"G")->valueName, L"G");
    EXPECT_EQ(entries.listed[1].letter, L"");
    EXPECT_EQ(korvane::LetterOfLine(entries.listed[1].line), L"G");
    EXPECT_EQ(entries.mappedMask, 1u << (L'G' - L'A'));
}

TEST_F(StartupStoreTest, EmptyNonStringValueReadsAsEmptyAndIsSkipped) {
    registry.Put(L"E", L"", /*isString=*/false);
    registry.Put(L"F", L"subst F: C:\\f");
    EXPECT_EQ(List(), std::vector<std::wstring>{L"  F  <=> C:\\f"});
}

}  // namespace
