#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/drive_changes.h"
#include "core/startup_changes.h"
#include "core/startup_request.h"
#include "core/startup_store.h"
#include "core/task_definition.h"

namespace korvane {

// Exit codes of an elevated run.
inline constexpr int kRequestDone = 0;
inline constexpr int kRequestFailed = 1;
// The arguments began with a request's switch but were no exact form: nothing
// was changed and no window opened.
inline constexpr int kRequestRefused = 2;
// The start-up entry is written or deleted, but the drive of the user's
// programs run as administrator could not be made or removed: its log-on
// task could not be made or deleted, or the drive in the elevated run's own
// session could not be removed;
inline constexpr int kRequestDoneWithoutAdministrators = 3;
// the task is made, but in that session the letter is another drive's;
inline constexpr int kRequestDoneLetterTakenForAdministrators = 4;
// no task can carry the folder (see LogonTaskDefinition).
inline constexpr int kRequestDoneFolderNotForAdministrators = 5;
// Looked and changed nothing: the letter of a set has an entry;
inline constexpr int kRequestAlreadyRecorded = 6;
// the entry of a delete is gone, holds something else, or maps no drive.
inline constexpr int kRequestChangedMeanwhile = 7;

// What the window makes of an elevated run's exit code.
ElevationOutcome OutcomeOfExitCode(std::uint32_t exitCode);

// The program's log-on tasks, \Korvane\<name> (see platform/task_scheduler.h).
class LogonTasks {
  public:
    virtual ~LogonTasks() = default;
    // Registers or replaces the task; false when none of that name is left
    // that starts as defined.
    virtual bool Register(const std::wstring& name, const std::wstring& definition) = 0;
    virtual TaskRemoval Delete(const std::wstring& name) = 0;
};

// What an elevated run works on: the key, the drives of its own session, the
// tasks, how entries are read, and the system folder's subst for the tasks.
struct ElevatedRunSystem {
    RegistryAccessor& registry;
    DriveSystem& drives;
    LogonTasks& tasks;
    EntryReader reader;
    std::wstring substPath;
};

// Carries out one start-up request, looking first as the window does: a set
// of a letter that has any entry, or a delete of an entry that no longer
// holds what was listed or maps no drive, changes nothing. Once the entry is
// changed, the drive's log-on task follows it: with /for-administrators a set
// registers (or replaces) the task and makes the drive in the run's own
// logon session where the letter is free or already stands for the folder; a
// delete deletes the task and drops the drive the entry mapped where it
// stands for its folder. Without the flag, the task is deleted whichever the
// change. Its exit code.
int CarryOutStartupRequest(const StartupRequest& request, ElevatedRunSystem& system);

// What an elevated run of the program does with arguments that begin with a
// request's switch: carries out the request they make, or refuses anything
// that is not exactly one.
int RunStartupRequest(const std::vector<std::wstring>& arguments,
                      const FullPathCheck& isAlreadyFull, ElevatedRunSystem& system);

}  // namespace korvane
