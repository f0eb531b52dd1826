#include "platform/registry.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include <gtest/gtest.h>

#include "core/commands.h"
#include "core/drive_names.h"
#include "platform/elevation.h"
#include "run_key_lock.h"
#include "saved_run_key.h"
#include "test_guards.h"

using namespace korvane;

using korvane::testing::SavedRunKey;

namespace {

// Works on the real Run key, whose listing must hold the test's values alone:
// only where the key is the tests' own. What was there comes back at the end.
class RunKeyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        KORVANE_REQUIRE_THROWAWAY_ENVIRONMENT();
        saved_.emplace(std::vector<std::wstring>{L"XY", L"KorvaneTestApp"});
    }

    // Writes raw bytes of any type, as another program might.
    static void PutRaw(const wchar_t* name, DWORD type, const void* data, DWORD size) {
        unique_hkey key;
        ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, std::wstring(RunKeyPath).c_str(), 0,
                                KEY_SET_VALUE, key.put()),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(key.get(), name, 0, type, static_cast<const BYTE*>(data), size),
                  ERROR_SUCCESS);
    }
    static void PutString(const wchar_t* name, const std::wstring& text) {
        PutRaw(name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * 2));
    }

    struct Raw {
        DWORD type = REG_NONE;
        std::vector<BYTE> bytes;
        bool exists = false;
    };
    static Raw GetRaw(const wchar_t* name) {
        Raw raw;
        DWORD size = 0;
        if (RegGetValueW(HKEY_LOCAL_MACHINE, std::wstring(RunKeyPath).c_str(), name,
                         RRF_RT_ANY | RRF_NOEXPAND, &raw.type, nullptr, &size) != ERROR_SUCCESS) {
            return raw;
        }
        raw.bytes.resize(size);
        raw.exists = RegGetValueW(HKEY_LOCAL_MACHINE, std::wstring(RunKeyPath).c_str(), name,
                                  RRF_RT_ANY | RRF_NOEXPAND, &raw.type, raw.bytes.data(),
                                  &size) == ERROR_SUCCESS;
        raw.bytes.resize(size);
        return raw;
    }

    static std::vector<std::wstring> EnumerationOrder() {
        Win32Registry raw;
        raw.SetRootKey(RootKey::LocalMachine);
        raw.OpenKey(RunKeyPath, false, KeyAccess::Read);
        return raw.GetValueNames();
    }

    std::vector<std::wstring> List() {
        std::vector<std::wstring> lines;
        store.ListRecordedMappings([&](const RecordedMapping& m) { lines.push_back(m.line); });
        return lines;
    }

    std::optional<SavedRunKey> saved_;
    Win32Registry registry;
    StartupStore store{registry};
};

TEST_F(RunKeyTest, WrittenEntryIsAZeroTerminatedStringEqualToTheCommand) {
    const std::wstring command = MapCommand(L"M", L"C:\\Мои документы\\照片 α");
    store.WriteStartupEntry(L"M", command);
    const Raw raw = GetRaw(L"M");
    ASSERT_TRUE(raw.exists);
    EXPECT_EQ(raw.type, static_cast<DWORD>(REG_SZ));
    ASSERT_EQ(raw.bytes.size(), (command.size() + 1) * sizeof(wchar_t));
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(raw.bytes.data())), command);
}

TEST_F(RunKeyTest, WriteReplacesAValueOfAnotherType) {
    const DWORD number = 7;
    PutRaw(L"N", REG_DWORD, &number, sizeof number);
    store.WriteStartupEntry(L"N", L"subst N: C:\\windows");
    const Raw raw = GetRaw(L"N");
    EXPECT_EQ(raw.type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(List(), std::vector<std::wstring>{L"  N  <=> C:\\windows"});
}

TEST_F(RunKeyTest, DeleteRemovesTheEntryAndIgnoresAMissingOne) {
    store.WriteStartupEntry(L"G", L"subst G: C:\\g");
    store.DeleteStartupEntry(L"G");
    EXPECT_FALSE(GetRaw(L"G").exists);
    EXPECT_NO_THROW(store.DeleteStartupEntry(L"G"));
}

TEST_F(RunKeyTest, ListingPassesOverForeignValues) {
    PutString(L"A", L"subst A: C:\\a");
    PutString(L"B", L"subst B: C:\\b");
    PutString(L"x", L"subst x: C:\\x");
    PutString(L"XY", L"subst X: C:\\xy");
    PutString(L"KorvaneTestApp", L"subst K: C:\\k");
    PutString(L"D", L"C:\\tools\\updater.exe");
    PutString(L"P", L"subst P: \"C:\\Program Files\"");
    // What Windows runs as a mapping is listed as one, whatever its case.
    PutString(L"U", L"SUBST U: C:\\u");
    std::vector<std::wstring> lines = List();
    std::sort(lines.begin(), lines.end());  // the registry promises no order
    EXPECT_EQ(lines, (std::vector<std::wstring>{L"  P  <=> C:\\Program Files", L"  U  <=> C:\\u",
                                                L"  X  <=> C:\\x"}));
}

TEST_F(RunKeyTest, ListingGivesOneLinePerEntry) {
    store.WriteStartupEntry(L"H", L"subst H: C:\\h");
    store.WriteStartupEntry(L"J", L"subst J: C:\\j");
    store.WriteStartupEntry(L"I", L"subst I: C:\\i");
    std::vector<std::wstring> lines = List();
    std::sort(lines.begin(), lines.end());  // the registry promises no order
    EXPECT_EQ(lines,
              (std::vector<std::wstring>{L"  H  <=> C:\\h", L"  I  <=> C:\\i", L"  J  <=> C:\\j"}));
}

// A value named by a drive that is no text is passed over, whatever its
// type and wherever the registry enumerates it; the others are listed, and
// the letters of those passed over stay taken.
TEST_F(RunKeyTest, EveryValueIsReadAloneWhateverItsType) {
    PutString(L"D", L"subst D: C:\\d");
    const BYTE bytes[] = {1, 2, 3, 4};
    PutRaw(L"E", REG_BINARY, bytes, sizeof bytes);
    const DWORD number = 7;
    PutRaw(L"N", REG_DWORD, &number, sizeof number);
    const wchar_t multi[] = L"subst S: C:\\s\0second\0";
    PutRaw(L"S", REG_MULTI_SZ, multi, sizeof multi);
    PutString(L"F", L"subst F: C:\\f");
    PutString(L"W", L"subst Q: C:\\q");  // written by hand
    std::vector<std::wstring> expected;
    for (const std::wstring& name : EnumerationOrder()) {
        if (name == L"D" || name == L"F") {
            expected.push_back(L"  " + name + L"  <=> C:\\" + (name == L"D" ? L"d" : L"f"));
        } else if (name == L"W") {
            expected.push_back(L"  Q  <=> C:\\q");
        }
    }
    const StartupEntries entries = store.ReadEntries();
    std::vector<std::wstring> lines;
    for (const RecordedMapping& mapping : entries.listed) {
        lines.push_back(mapping.line);
    }
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(entries.unreadable, 3);
    for (const wchar_t* taken : {L"E", L"N", L"S", L"Q"}) {
        EXPECT_TRUE(LetterInMask(entries.TakenMask(), taken)) << taken;
    }
    registry.SetRootKey(RootKey::LocalMachine);
    ASSERT_TRUE(registry.OpenKey(RunKeyPath, false, KeyAccess::Read));
    EXPECT_EQ(registry.ReadText(L"E"), std::nullopt);
    EXPECT_EQ(registry.ReadText(L"S"), std::nullopt);
    EXPECT_EQ(registry.ReadText(L"D"), (RegistryText{L"subst D: C:\\d", false}));
    EXPECT_EQ(registry.ReadText(L"N"), std::nullopt);
    registry.CloseKey();
    // The key was closed: a write goes through at once.
    EXPECT_NO_THROW(store.WriteStartupEntry(L"G", L"subst G: C:\\g"));
}

// Windows expands a REG_EXPAND_SZ command before it runs it at log-on: read
// the same way, such an entry is a mapping; the listing of the program's own
// entries is as stored.
TEST_F(RunKeyTest, AnExpandableEntryIsReadAsWindowsRunsIt) {
    const std::wstring expand = L"%SystemRoot%\\System32\\subst.exe P: C:\\p";
    PutRaw(L"P", REG_EXPAND_SZ, expand.c_str(), static_cast<DWORD>((expand.size() + 1) * 2));
    PutString(L"R", L"subst R: \"C:\\My R\"");
    StartupStore expanding{registry, SystemEntryReader()};
    const StartupEntries entries = expanding.ReadEntries();
    ASSERT_NE(entries.MappingOf(L"P"), nullptr) << "the expanded command maps P";
    EXPECT_EQ(entries.MappingOf(L"P")->folder, L"C:\\p");
    EXPECT_EQ(entries.MappingOf(L"P")->data, expand);
    ASSERT_NE(entries.MappingOf(L"R"), nullptr);
    EXPECT_EQ(entries.MappingOf(L"R")->line, L"  R  <=> C:\\My R");
    EXPECT_EQ(ExpandedEnvironmentText(L"%SystemRoot%"), ExpandedEnvironmentText(L"%windir%"));
    EXPECT_EQ(ExpandedEnvironmentText(L"no variable"), L"no variable");
}

TEST_F(RunKeyTest, ReadsExpandStringsUnexpandedAndOddData) {
    const std::wstring expand = L"subst E: %SystemRoot%";
    PutRaw(L"E", REG_EXPAND_SZ, expand.c_str(), static_cast<DWORD>((expand.size() + 1) * 2));
    const std::wstring unterminated = L"subst F: C:\\f";
    PutRaw(L"F", REG_SZ, unterminated.c_str(), static_cast<DWORD>(unterminated.size() * 2));
    const std::wstring odd = L"subst G: C:\\g";
    std::vector<BYTE> oddBytes(reinterpret_cast<const BYTE*>(odd.c_str()),
                               reinterpret_cast<const BYTE*>(odd.c_str()) + odd.size() * 2);
    oddBytes.push_back(0x41);  // half a character
    PutRaw(L"G", REG_SZ, oddBytes.data(), static_cast<DWORD>(oddBytes.size()));
    const std::wstring embedded(L"subst H: C:\\h\0garbage", 21);
    PutRaw(L"H", REG_SZ, embedded.c_str(), static_cast<DWORD>((embedded.size() + 1) * 2));
    const std::wstring longPath = L"subst I: C:\\" + std::wstring(5000, L'л');
    PutString(L"I", longPath);

    registry.SetRootKey(RootKey::LocalMachine);
    ASSERT_TRUE(registry.OpenKey(RunKeyPath, false, KeyAccess::Read));
    EXPECT_EQ(registry.ReadText(L"E").value_or(RegistryText{L"(none)"}).text, expand);
    EXPECT_EQ(registry.ReadText(L"F").value_or(RegistryText{L"(none)"}).text, unterminated);
    EXPECT_EQ(registry.ReadText(L"G").value_or(RegistryText{L"(none)"}).text, odd);
    EXPECT_EQ(registry.ReadText(L"H").value_or(RegistryText{L"(none)"}).text, L"subst H: C:\\h");
    EXPECT_EQ(registry.ReadText(L"I").value_or(RegistryText{L"(none)"}).text, longPath);
    registry.CloseKey();
}

TEST_F(RunKeyTest, EmptyAndSizeZeroValuesReadAsEmptyAndAreSkipped) {
    PutRaw(L"J", REG_SZ, L"", 2);
    PutRaw(L"K", REG_BINARY, nullptr, 0);
    PutRaw(L"L", REG_SZ, nullptr, 0);
    PutString(L"M", L"subst M: C:\\m");
    EXPECT_EQ(List(), std::vector<std::wstring>{L"  M  <=> C:\\m"});
}

// The mark Windows' Startup apps settings keep beside the Run key: read as
// binary data, and gone with the entry it turned off.
TEST_F(RunKeyTest, AMarkThatTurnedTheEntryOffIsReadAndGoesWithIt) {
    const std::wstring approved(StartupApprovedKeyPath);
    unique_hkey marks;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, approved.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, marks.put(), &disposition),
              ERROR_SUCCESS);
    // A key the test made goes again (the mark itself is the fixture's).
    struct KeyGone {
        const std::wstring& path;
        bool made;
        ~KeyGone() {
            if (made) {
                RegDeleteKeyW(HKEY_LOCAL_MACHINE, path.c_str());
            }
        }
    } keyGone{approved, disposition == REG_CREATED_NEW_KEY};
    const BYTE off[12] = {3, 0, 0, 0, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x01};
    ASSERT_EQ(RegSetValueExW(marks.get(), L"V", 0, REG_BINARY, off, sizeof off), ERROR_SUCCESS);
    PutString(L"V", L"subst V: C:\\v");

    registry.SetRootKey(RootKey::LocalMachine);
    ASSERT_TRUE(registry.OpenKey(approved, false, KeyAccess::Read));
    EXPECT_EQ(registry.ReadBinary(L"V"), std::vector<std::uint8_t>(off, off + sizeof off));
    EXPECT_EQ(registry.ReadBinary(L"NoSuchMark"), std::nullopt);
    registry.CloseKey();
    const auto lines = List();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with(L"  V  <=> C:\\v  (")) << "listed with its note";

    store.DeleteStartupEntry(L"V");
    EXPECT_EQ(RegQueryValueExW(marks.get(), L"V", nullptr, nullptr, nullptr, nullptr),
              ERROR_FILE_NOT_FOUND);
}

TEST_F(RunKeyTest, WithoutAnOpenKeyTheAccessorBehavesAsDocumented) {
    EXPECT_FALSE(registry.ValueExists(L"C"));
    EXPECT_FALSE(registry.DeleteValue(L"C"));
    EXPECT_TRUE(registry.GetValueNames().empty());
    EXPECT_EQ(registry.ReadText(L"C"), std::nullopt);
    try {
        registry.WriteString(L"X", L"subst X: C:\\x");
        FAIL() << "no error raised";
    } catch (const RegistryError& e) {
        EXPECT_EQ(e.Message(), L"Failed to set data for 'X'");
    }
    registry.SetRootKey(RootKey::LocalMachine);
    EXPECT_FALSE(registry.OpenKey(L"SOFTWARE\\KorvaneNoSuchKey\\Run", false, KeyAccess::Read));
    EXPECT_TRUE(registry.GetValueNames().empty());
}

}  // namespace

namespace {

// A standard user's key: a write or delete is refused, and the refusal is
// told apart from other failures so an administrator can be asked. The lock
// refuses every change of the key: only where the key is the tests' own.
TEST(RunKeyRightsTest, RefusalsForWantOfRightsAreMarkedAsSuch) {
    KORVANE_REQUIRE_THROWAWAY_ENVIRONMENT();
    const SavedRunKey saved;  // Q goes again whatever happens
    {
        unique_hkey key;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, std::wstring(RunKeyPath).c_str(), 0, nullptr,
                                  0, KEY_SET_VALUE, nullptr, key.put(), nullptr),
                  ERROR_SUCCESS);
        const std::wstring data = L"subst Q: C:\\q";
        ASSERT_EQ(
            RegSetValueExW(key.get(), L"Q", 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                           static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
    }
    Win32Registry registry;
    StartupStore store(registry);
    {
        korvane::testing::RunKeyLock lock;
        ASSERT_TRUE(korvane::testing::RunKeyLock::Refuses());
        try {
            store.WriteStartupEntry(L"R", L"subst R: C:\\r");
            ADD_FAILURE() << "the write went through";
        } catch (const RegistryError& error) {
            EXPECT_EQ(error.Message(), L"Failed to set data for 'R'");
            EXPECT_TRUE(error.Denied());
        }
        try {
            store.DeleteStartupEntry(L"Q");
            ADD_FAILURE() << "the delete went through";
        } catch (const RegistryError& error) {
            EXPECT_EQ(error.Message(), L"Failed to delete data for 'Q'");
            EXPECT_TRUE(error.Denied());
        }
        EXPECT_NO_THROW(store.DeleteStartupEntry(L"S")) << "nothing to delete needs no rights";
        std::vector<std::wstring> lines;
        store.ListRecordedMappings([&](const RecordedMapping& m) { lines.push_back(m.line); });
        EXPECT_EQ(lines, std::vector<std::wstring>{L"  Q  <=> C:\\q"}) << "still listed";
    }
    store.DeleteStartupEntry(L"Q");
    std::vector<std::wstring> lines;
    store.ListRecordedMappings([&](const RecordedMapping& m) { lines.push_back(m.line); });
    EXPECT_TRUE(lines.empty());
}

}  // namespace

namespace {

// The subkeys of a key of the test's own under HKCU, names up to the longest
// a key may have; removed again at the end, and one a killed run left first.
TEST(RegistryKeyNamesTest, GivesEverySubkeyNameWhole) {
    const std::wstring parent = L"Software\\Korvane Key Names Test";
    struct TreeGone {
        const std::wstring& path;
        explicit TreeGone(const std::wstring& p) : path(p) { Remove(); }
        ~TreeGone() { Remove(); }
        void Remove() const { RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str()); }
    } treeGone(parent);
    std::vector<std::wstring> made = {L"Q", L"Фото и музыка", std::wstring(255, L'k')};
    for (const std::wstring& name : made) {
        unique_hkey key;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (parent + L"\\" + name).c_str(), 0, nullptr, 0,
                                  KEY_READ, nullptr, key.put(), nullptr),
                  ERROR_SUCCESS);
    }
    Win32Registry registry;
    registry.SetRootKey(RootKey::CurrentUser);
    EXPECT_TRUE(registry.GetKeyNames().empty()) << "no key open";
    ASSERT_TRUE(registry.OpenKey(parent, false, KeyAccess::Read));
    std::vector<std::wstring> names = registry.GetKeyNames();
    std::sort(names.begin(), names.end());
    std::sort(made.begin(), made.end());
    EXPECT_EQ(names, made);
    ASSERT_TRUE(registry.OpenKey(parent + L"\\Q", false, KeyAccess::Read));
    EXPECT_TRUE(registry.GetKeyNames().empty()) << "a key without subkeys";
    registry.CloseKey();
}

}  // namespace

namespace {

// The guard of the start-up values, when its test is killed while it holds
// them cleared: the next guard made (in any test program) puts the values
// back, and what the killed test wrote under the names it could touch goes.
constexpr wchar_t kKilledGuardHelper[] = L"KORVANE_KILLED_GUARD_HELPER";
constexpr wchar_t kForeignName[] = L"KorvaneKilledTestApp";

bool RunValueExists(const wchar_t* name) {
    return RegGetValueW(HKEY_LOCAL_MACHINE, std::wstring(RunKeyPath).c_str(), name, RRF_RT_ANY,
                        nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}
std::wstring RunString(const wchar_t* name) {
    wchar_t text[512] = {};
    DWORD size = sizeof text - sizeof(wchar_t);
    RegGetValueW(HKEY_LOCAL_MACHINE, std::wstring(RunKeyPath).c_str(), name, RRF_RT_REG_SZ, nullptr,
                 text, &size);
    return text;
}
void PutRunString(const wchar_t* name, const std::wstring& text) {
    ASSERT_EQ(
        RegSetKeyValueW(HKEY_LOCAL_MACHINE, std::wstring(RunKeyPath).c_str(), name, REG_SZ,
                        text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
        ERROR_SUCCESS);
}

// Run by the next test in a process of its own, which it kills with its
// guard alive, after writing a value of its own.
TEST(SavedRunKeyTest, HelperKilledWhileItsGuardHolds) {
    if (!std::getenv("KORVANE_KILLED_GUARD_HELPER")) {
        GTEST_SKIP() << "run by ValuesAKilledTestClearedComeBack";
    }
    const SavedRunKey guard({kForeignName});
    PutRunString(L"K", L"subst K: C:\\windows");
    TerminateProcess(GetCurrentProcess(), 3);
}

TEST(SavedRunKeyTest, ValuesAKilledTestClearedComeBack) {
    KORVANE_REQUIRE_THROWAWAY_ENVIRONMENT();
    const SavedRunKey outer({kForeignName});  // what the machine had, back at the end
    // The helper's record is used up before the outer guard goes, whatever
    // fails: left, it would bring the values planted here back later.
    struct RecordUsedUp {
        ~RecordUsedUp() { SavedRunKey::RestoreWhatKilledTestsCleared(); }
    } recordUsedUp;
    PutRunString(L"W", L"subst W: C:\\users");
    PutRunString(kForeignName, L"notepad.exe");

    {
        const korvane::testing::ScopedEnvironmentVariable helper(kKilledGuardHelper, L"1");
        wchar_t self[MAX_PATH] = {};
        ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
        std::wstring line = L"\"" + std::wstring(self) +
                            L"\" --gtest_filter=SavedRunKeyTest.HelperKilledWhileItsGuardHolds";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started{};
        ASSERT_TRUE(CreateProcessW(self, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                   &startup, &started));
        CloseHandle(started.hThread);
        const korvane::testing::StartedProcess child(started.hProcess);
        ASSERT_TRUE(child.WaitForEnd(60000)) << "the helper did not end";
        DWORD code = 0;
        GetExitCodeProcess(child.get(), &code);
        ASSERT_EQ(code, 3u) << "the helper was not killed where it should be";
    }
    // As the kill left it: the values cleared, the killed test's own there.
    EXPECT_FALSE(RunValueExists(L"W"));
    EXPECT_FALSE(RunValueExists(kForeignName));
    EXPECT_TRUE(RunValueExists(L"K"));

    SavedRunKey::RestoreWhatKilledTestsCleared();
    EXPECT_EQ(RunString(L"W"), L"subst W: C:\\users");
    EXPECT_EQ(RunString(kForeignName), L"notepad.exe");
    EXPECT_FALSE(RunValueExists(L"K")) << "the killed test's own value is left";
    unique_hkey records;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Korvane Tests\\Saved start-up values", 0,
                      KEY_READ, records.put()) == ERROR_SUCCESS) {
        DWORD subkeys = 0;
        RegQueryInfoKeyW(records.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(subkeys, 1u) << "only the record of this test's own guard is left";
    }
}

}  // namespace
