// What a test makes on the machine, undone when the test ends, on every path,
// failure included, and only that: drives on letters the test found free,
// the processes it started, its own start-up entries and log-on tasks. A user
// who runs the tests keeps every drive, entry and task of theirs.
#pragma once

#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/drive_names.h"
#include "core/run_entry.h"
#include "core/startup_store.h"
#include "platform/drives.h"
#include "platform/handles.h"
#include "platform/process.h"
#include "platform/task_scheduler.h"
#include "tests/platform/saved_run_key.h"

namespace korvane::testing {

// Whether a letter is taken: a drive of this session (also one defined but
// not listed yet), or a network drive the profile remembers.
inline bool LetterTaken(wchar_t letter) {
    wchar_t target[MAX_PATH];
    const wchar_t device[] = {letter, L':', L'\0'};
    return ((TakenDriveMask() >> (letter - L'A')) & 1u) ||
           QueryDosDeviceW(device, target, MAX_PATH) != 0;
}

// The targets the letter's definitions stand for, the latest first.
inline std::vector<std::wstring> DefinitionsOf(wchar_t letter) {
    const wchar_t device[] = {letter, L':', L'\0'};
    std::vector<wchar_t> targets(4096);
    const DWORD length =
        QueryDosDeviceW(device, targets.data(), static_cast<DWORD>(targets.size()));
    std::vector<std::wstring> definitions;
    for (DWORD start = 0; start < length && targets[start] != L'\0';) {
        definitions.emplace_back(targets.data() + start);
        start += static_cast<DWORD>(definitions.back().size()) + 1;
    }
    return definitions;
}

// Removes each definition of the letter whose target is the given one or lies
// under it ("\??\C:\Folder" and "\??\C:\Folder\Sub"), by an exact match: a
// definition anyone else made stays. (Wine 8 keeps one definition a letter and
// removes it whatever the match asked: the target is read first there too.)
inline void RemoveDefinitionsUnder(wchar_t letter, const std::wstring& target) {
    const wchar_t device[] = {letter, L':', L'\0'};
    const auto own = [&](const std::wstring& definition) {
        const int length = static_cast<int>(target.size());
        return definition.size() >= target.size() &&
               CompareStringOrdinal(definition.c_str(), length, target.c_str(), length, TRUE) ==
                   CSTR_EQUAL &&
               (definition.size() == target.size() || definition[target.size()] == L'\\');
    };
    for (const std::wstring& definition : DefinitionsOf(letter)) {
        if (own(definition)) {
            EXPECT_TRUE(DefineDosDeviceW(
                DDD_RAW_TARGET_PATH | DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE, device,
                definition.c_str()))
                << "a test's drive " << static_cast<char>(letter) << ": stays";
        }
    }
}

// A letter free now for a drive of the test's own, and not one of those
// given; the last such in the table (the program's tests take the first
// ones). 0 when none is free.
inline wchar_t FreeLetter(const std::wstring& besides = L"") {
    for (auto name = DriveNameTable.rbegin(); name != DriveNameTable.rend(); ++name) {
        const wchar_t letter = (*name)[0];
        if (besides.find(letter) == std::wstring::npos && !LetterTaken(letter)) {
            return letter;
        }
    }
    return 0;
}

// Drives that something the test started makes on a letter the test found
// free, standing for a folder of the test's: when it goes, each definition
// of the letter standing for that folder, or for one in it, is removed.
class DrivesForFolder {
  public:
    DrivesForFolder(wchar_t letter, std::wstring folder)
        : letter_(letter), folder_(std::move(folder)) {}
    ~DrivesForFolder() {
        if (letter_) {
            RemoveDefinitionsUnder(letter_, L"\\??\\" + folder_);
        }
    }
    DrivesForFolder(const DrivesForFolder&) = delete;
    DrivesForFolder& operator=(const DrivesForFolder&) = delete;

  private:
    wchar_t letter_;
    std::wstring folder_;
};

// A drive the test defines itself on a free letter, standing for a device
// target in the object manager's form ("\??\C:\Folder"), as subst records
// one. Only that very definition is removed again, also when a test fails.
class TestDrive {
  public:
    explicit TestDrive(std::wstring target, const std::wstring& besides = L"")
        : target_(std::move(target)) {
        const wchar_t letter = FreeLetter(besides);
        const std::wstring device{letter, L':'};
        if (letter && DefineDosDeviceW(kFlags, device.c_str(), target_.c_str())) {
            letter_ = letter;
        }
    }
    ~TestDrive() {
        if (letter_) {
            RemoveDefinitionsUnder(letter_, target_);
            EXPECT_FALSE(LetterTaken(letter_)) << "drive left behind";
        }
    }
    TestDrive(const TestDrive&) = delete;
    TestDrive& operator=(const TestDrive&) = delete;

    // 0 when no letter was free or the drive could not be made.
    wchar_t Letter() const { return letter_; }
    std::wstring Name() const { return std::wstring{letter_}; }
    // "X:" followed by the rest ("\\sub", "\\", "").
    std::wstring Path(const std::wstring& rest) const { return std::wstring{letter_, L':'} + rest; }

  private:
    static constexpr DWORD kFlags = DDD_RAW_TARGET_PATH | DDD_NO_BROADCAST_SYSTEM;
    std::wstring target_;
    wchar_t letter_ = 0;
};

// A process the test started: ended and waited for when it goes, unless it
// has ended by itself.
class StartedProcess {
  public:
    StartedProcess() = default;
    explicit StartedProcess(HANDLE process) : process_(process) {}
    ~StartedProcess() { End(); }
    StartedProcess(StartedProcess&&) = default;
    StartedProcess& operator=(StartedProcess&& other) noexcept {
        End();
        process_ = std::move(other.process_);
        return *this;
    }

    HANDLE get() const { return process_.get(); }
    explicit operator bool() const { return static_cast<bool>(process_); }
    // Whether it ended within the limit.
    bool WaitForEnd(DWORD limitMs) const {
        return WaitForSingleObject(process_.get(), limitMs) == WAIT_OBJECT_0;
    }
    void End() {
        if (process_ && !WaitForEnd(0)) {
            TerminateProcess(process_.get(), 1);
            EXPECT_TRUE(WaitForEnd(30000)) << "a started process did not end";
        }
        process_.reset();
    }

  private:
    unique_kernel_handle process_;
};

// The processes this one started, directly or through those it started,
// and that still run: their ids, of one program's file name or of any.
inline std::vector<DWORD> RunningDescendants(const wchar_t* fileName = nullptr) {
    const unique_file snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    std::vector<PROCESSENTRY32W> entries;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = snapshot && Process32FirstW(snapshot.get(), &entry); more;
         more = Process32NextW(snapshot.get(), &entry)) {
        entries.push_back(entry);
    }
    std::vector<DWORD> family{GetCurrentProcessId()};
    std::vector<DWORD> found;
    for (std::size_t next = 0; next < family.size(); ++next) {
        for (const PROCESSENTRY32W& e : entries) {
            if (e.th32ParentProcessID == family[next] && e.th32ProcessID != family[next] &&
                std::find(family.begin(), family.end(), e.th32ProcessID) == family.end()) {
                family.push_back(e.th32ProcessID);
                if (!fileName || _wcsicmp(e.szExeFile, fileName) == 0) {
                    found.push_back(e.th32ProcessID);
                }
            }
        }
    }
    return found;
}

// Whatever the test started and left running, found among this process's
// descendants when it goes, is ended and waited for.
class DescendantsEnded {
  public:
    DescendantsEnded() : before_(RunningDescendants()) {}
    ~DescendantsEnded() {
        for (const DWORD id : RunningDescendants()) {
            if (std::find(before_.begin(), before_.end(), id) != before_.end()) {
                continue;
            }
            StartedProcess left(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id));
        }
    }
    DescendantsEnded(const DescendantsEnded&) = delete;
    DescendantsEnded& operator=(const DescendantsEnded&) = delete;

  private:
    std::vector<DWORD> before_;
};

// An environment variable of this process, which the programs it starts
// inherit, set for the scope and put back as it was.
class ScopedEnvironmentVariable {
  public:
    ScopedEnvironmentVariable(std::wstring name, const std::wstring& value)
        : name_(std::move(name)) {
        std::vector<wchar_t> before(32768);
        const DWORD length = GetEnvironmentVariableW(name_.c_str(), before.data(),
                                                     static_cast<DWORD>(before.size()));
        if (length > 0 && length < before.size()) {
            before_ = std::wstring(before.data(), length);
        }
        SetEnvironmentVariableW(name_.c_str(), value.c_str());
    }
    ~ScopedEnvironmentVariable() {
        SetEnvironmentVariableW(name_.c_str(), before_ ? before_->c_str() : nullptr);
    }
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

  private:
    std::wstring name_;
    std::optional<std::wstring> before_;
};

// A folder made for the test, and removed with everything in it when it ends
// (and first, when a killed run left it).
class ScratchFolder {
  public:
    explicit ScratchFolder(std::filesystem::path root) : root_(std::move(root)) {
        Remove();
        std::filesystem::create_directories(root_);
    }
    ~ScratchFolder() { Remove(); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    std::wstring Path() const { return root_.wstring(); }

  private:
    void Remove() const {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    std::filesystem::path root_;
};

// Whether the Run key or the marks' key has a value of that name, in any case.
inline bool StartupValueExists(std::wstring_view keyPath, const std::wstring& name) {
    return RegGetValueW(HKEY_LOCAL_MACHINE, std::wstring(keyPath).c_str(), name.c_str(), RRF_RT_ANY,
                        nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

// Whether any start-up entry, whatever its name, maps the drive of that
// letter at log-on: a value written by hand may name another letter, or none.
inline bool StartupEntryMaps(const std::wstring& letter) {
    unique_hkey run;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, std::wstring(RunKeyPath).c_str(), 0, KEY_QUERY_VALUE,
                      run.put()) != ERROR_SUCCESS) {
        return false;
    }
    const std::wstring system = SystemFolderPath();
    std::vector<wchar_t> name(16384);
    std::vector<BYTE> data;
    for (DWORD index = 0;; ++index) {
        DWORD nameLength = static_cast<DWORD>(name.size());
        DWORD type = REG_NONE;
        DWORD size = 0;
        LONG rc = RegEnumValueW(run.get(), index, name.data(), &nameLength, nullptr, &type, nullptr,
                                &size);
        if (rc == ERROR_NO_MORE_ITEMS) {
            return false;
        }
        if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
            continue;
        }
        data.assign(size + sizeof(wchar_t), 0);
        nameLength = static_cast<DWORD>(name.size());
        rc = RegEnumValueW(run.get(), index, name.data(), &nameLength, nullptr, &type, data.data(),
                           &size);
        if (rc != ERROR_SUCCESS) {
            continue;
        }
        const auto mapping =
            MappingOfRunEntry(std::wstring(reinterpret_cast<const wchar_t*>(data.data())), system);
        if (mapping && mapping->letter == UpperAscii(letter)) {
            return true;
        }
    }
}

// Why a test that writes the machine's start-up entries or registers log-on
// tasks (which run elevated for every administrator) is skipped outside the
// throwaway prefix: a run killed midway would leave them on the machine.
inline constexpr char kWritesTheMachinesStartup[] =
    "writes start-up entries and log-on tasks that a killed run would leave behind: runs only in "
    "the build tree's throwaway Wine prefix (KORVANE_THROWAWAY_PREFIX=1)";

// A drive letter the test owns, to write an entry and a log-on task for: only
// in a throwaway environment, and there a letter taken by no drive and
// remembered by no profile, with no start-up entry of that name or mapping
// it under any other, no Startup apps' mark and no log-on task
// \Korvane\<letter> of anyone's, and none of `besides`. When it goes,
// whatever the test left for it goes: the entry, the mark, the task, and the
// drives standing for a folder in ownFolder. Empty when no letter is so free.
class OwnedLetter {
  public:
    explicit OwnedLetter(std::wstring ownFolder = L"", const std::wstring& besides = L"")
        : ownFolder_(std::move(ownFolder)) {
        if (!InThrowawayEnvironment()) {
            return;
        }
        for (auto name = DriveNameTable.rbegin(); name != DriveNameTable.rend(); ++name) {
            const std::wstring candidate(*name);
            if (besides.find(candidate) != std::wstring::npos || LetterTaken(candidate[0]) ||
                StartupValueExists(RunKeyPath, candidate) ||
                StartupValueExists(StartupApprovedKeyPath, candidate)) {
                continue;
            }
            if (StartupEntryMaps(candidate)) {
                passedOver_ += candidate + L" ";  // someone's entry maps it: left alone
                continue;
            }
            if (ProgramTaskExists(candidate)) {
                passedOver_ += candidate + L" ";  // someone's: left alone
                continue;
            }
            letter_ = candidate;
            return;
        }
    }
    ~OwnedLetter() {
        if (letter_.empty()) {
            return;
        }
        EXPECT_NE(DeleteProgramTask(letter_), TaskRemoval::Failed) << "the test's task stays";
        for (const std::wstring_view path : {RunKeyPath, StartupApprovedKeyPath}) {
            unique_hkey key;
            if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, std::wstring(path).c_str(), 0, KEY_SET_VALUE,
                              key.put()) == ERROR_SUCCESS) {
                RegDeleteValueW(key.get(), letter_.c_str());
            }
        }
        if (!ownFolder_.empty()) {
            RemoveDefinitionsUnder(letter_[0], L"\\??\\" + ownFolder_);
        }
    }
    OwnedLetter(const OwnedLetter&) = delete;
    OwnedLetter& operator=(const OwnedLetter&) = delete;

    const std::wstring& operator*() const { return letter_; }
    bool empty() const { return letter_.empty(); }
    // Why there is none, for the skip.
    std::string WhyNone() const {
        if (!InThrowawayEnvironment()) {
            return kWritesTheMachinesStartup;
        }
        return "no free letter without a drive, an entry or a log-on task of the user's (tasks "
               "or entries mapping " +
               ::testing::PrintToString(passedOver_) + " left alone)";
    }

  private:
    std::wstring ownFolder_;
    std::wstring letter_;
    std::wstring passedOver_;
};

}  // namespace korvane::testing
