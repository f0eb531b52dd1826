// The guards themselves: a letter a test takes for its own is one no entry
// of anyone's maps, under whatever name, and none is taken where a killed run
// would leave its entries and tasks on the machine.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "core/drive_names.h"
#include "core/startup_store.h"
#include "platform/handles.h"
#include "platform/process.h"
#include "saved_run_key.h"
#include "test_guards.h"

using namespace korvane;

using korvane::testing::OwnedLetter;
using korvane::testing::SavedRunKey;

namespace {

constexpr wchar_t kHandWritten[] = L"KorvaneTestHandWritten";

void PutRunValue(const std::wstring& name, DWORD type, const std::wstring& data) {
    unique_hkey key;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, std::wstring(RunKeyPath).c_str(), 0, KEY_SET_VALUE,
                            key.put()),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key.get(), name.c_str(), 0, type,
                             reinterpret_cast<const BYTE*>(data.c_str()),
                             static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

// The crt's copy of one variable, which getenv reads, set for the scope.
class ScopedCrtVariable {
  public:
    ScopedCrtVariable(const char* name, const char* value) : name_(name) {
        if (const char* before = std::getenv(name)) {
            before_ = before;
        }
        _putenv_s(name, value);
    }
    ~ScopedCrtVariable() { _putenv_s(name_, before_ ? before_->c_str() : ""); }
    ScopedCrtVariable(const ScopedCrtVariable&) = delete;
    ScopedCrtVariable& operator=(const ScopedCrtVariable&) = delete;

  private:
    const char* name_;
    std::optional<std::string> before_;
};

// An entry written by hand may map the letter under another name: the
// letter is then someone's, whatever the value is called; an entry that maps
// no drive leaves it free.
TEST(OwnedLetterTest, ALetterAnEntryMapsUnderAnyNameIsNotTaken) {
    KORVANE_REQUIRE_THROWAWAY_ENVIRONMENT();
    const SavedRunKey saved({kHandWritten});
    std::wstring letter;
    {
        const OwnedLetter first;
        ASSERT_FALSE(first.empty()) << first.WhyNone();
        letter = *first;
    }
    // Another letter from the table, free of drives, to name a value by.
    const OwnedLetter other(L"", letter);
    ASSERT_FALSE(other.empty()) << other.WhyNone();
    const std::wstring system = SystemFolderPath();
    const std::wstring lower(1, static_cast<wchar_t>(letter[0] - L'A' + L'a'));
    const struct {
        const char* why;
        std::wstring name;
        DWORD type;
        std::wstring data;
        bool taken;
    } cases[] = {
        {"a name of its own", kHandWritten, REG_SZ, L"subst " + letter + L": C:\\Data", true},
        {"another letter's name", *other, REG_SZ, L"subst " + letter + L": \"C:\\My Data\"", true},
        {"lower case, by the system's path", kHandWritten, REG_EXPAND_SZ,
         system + L"\\SUBST.EXE " + lower + L": C:\\Data", true},
        {"another program", kHandWritten, REG_SZ, L"notepad.exe " + letter + L": C:\\Data", false},
        {"subst removing the drive", kHandWritten, REG_SZ, L"subst " + letter + L": /D", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        ASSERT_NO_FATAL_FAILURE(PutRunValue(c.name, c.type, c.data));
        {
            const OwnedLetter owned;
            ASSERT_FALSE(owned.empty()) << owned.WhyNone();
            EXPECT_EQ(*owned != letter, c.taken) << "took " << ::testing::PrintToString(*owned);
        }
        RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, std::wstring(RunKeyPath).c_str(), c.name.c_str());
    }
}

// Outside a throwaway environment no letter is handed out, and the skip says why.
TEST(OwnedLetterTest, NoneOutsideAThrowawayEnvironment) {
    const ScopedCrtVariable outside("KORVANE_THROWAWAY_PREFIX", "0");
    ASSERT_FALSE(korvane::testing::InThrowawayEnvironment());
    const OwnedLetter owned;
    EXPECT_TRUE(owned.empty()) << ::testing::PrintToString(*owned);
    EXPECT_EQ(owned.WhyNone(), korvane::testing::kWritesTheMachinesStartup);
}

}  // namespace
