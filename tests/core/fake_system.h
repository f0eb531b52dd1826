#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/drive_changes.h"
#include "core/drive_names.h"
#include "core/elevated_run.h"
#include "core/run_entry.h"

namespace korvane::testing {

// A session's drives in memory, with a subst that reads its command line as
// Windows' does and can be told to fail.
class FakeDrives : public DriveSystem {
  public:
    std::map<std::wstring, std::wstring> substDrives;  // letter -> folder
    std::uint32_t otherDrives = 0;                     // drives that are no subst drive
    std::set<std::wstring> folders;                    // the folders that exist
    bool mapFails = false;                             // subst ends with an error before mapping
    bool mapFailsAfter = false;                        // subst maps, then ends with an error
    bool unmapFails = false;                           // subst L: /D fails and the drive stays
    std::wstring mapsInstead;                          // subst maps this folder and says done
    std::vector<std::wstring> commands;

    std::uint32_t TakenMask() override {
        std::uint32_t mask = otherDrives;
        for (const auto& [letter, folder] : substDrives) {
            mask |= MaskOfDriveLetters({letter});
        }
        return mask;
    }
    bool StandsFor(const std::wstring& letter, const std::wstring& folder) override {
        const auto drive = substDrives.find(letter);
        return drive != substDrives.end() && drive->second == folder;
    }
    bool RunSubst(const std::wstring& command) override {
        commands.push_back(command);
        const auto mapping = MappingOfRunEntry(command, L"C:\\Windows\\System32");
        if (!mapping) {  // the removal form
            const std::wstring letter = command.substr(6, 1);
            if (unmapFails || !substDrives.contains(letter)) {
                return false;
            }
            substDrives.erase(letter);
            return true;
        }
        if (mapFails || LetterInMask(TakenMask(), mapping->letter) ||
            !folders.contains(mapping->folder)) {
            return false;
        }
        substDrives[mapping->letter] = mapsInstead.empty() ? mapping->folder : mapsInstead;
        return !mapFailsAfter;
    }
    bool FolderExists(const std::wstring& folder) override { return folders.contains(folder); }
};

// The Task Scheduler's folder of the program's tasks.
class FakeTasks : public LogonTasks {
  public:
    std::map<std::wstring, std::wstring> tasks;
    bool refuse = false;

    bool Register(const std::wstring& name, const std::wstring& definition) override {
        if (refuse) {
            tasks.erase(name);
            return false;
        }
        tasks[name] = definition;
        return true;
    }
    TaskRemoval Delete(const std::wstring& name) override {
        if (refuse) {
            return tasks.contains(name) ? TaskRemoval::Failed : TaskRemoval::Absent;
        }
        return tasks.erase(name) ? TaskRemoval::Removed : TaskRemoval::Absent;
    }
};

}  // namespace korvane::testing
