#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/startup_store.h"
#include "core/task_definition.h"

namespace korvane {

enum class ElevationOutcome {
    Succeeded,
    // The start-up entry is made, but not the drive for the user's programs
    // run as administrator (see core/task_definition.h), because:
    SucceededWithoutAdministrators,         // the log-on task could not be made or deleted
    SucceededLetterTakenForAdministrators,  // in their session another drive has the letter
    SucceededFolderNotForAdministrators,    // no task can carry the folder (two "%" signs)
    Declined,  // the consent prompt was refused, or nobody could give consent
    Failed,    // the elevated run could not start or did not succeed
    // The run looked and changed nothing:
    AlreadyRecorded,   // the letter of a set has an entry
    ChangedMeanwhile,  // the entry of a delete is not what was listed any more
    // The run did not end within the wait's bound, and may yet make its change.
    StillRunning,
};

// Runs the program once more with administrator rights and the arguments
// (after the program name) of one start-up request; see core/startup_request.h.
using Elevator = std::function<ElevationOutcome(const std::vector<std::wstring>& arguments)>;

enum class ChangeOutcome {
    Done,
    // Done, but the administrators' part could not be made, for the reason
    // of the matching ElevationOutcome.
    DoneWithoutAdministrators,
    DoneLetterTakenForAdministrators,
    DoneFolderNotForAdministrators,
    Declined,  // the key needs administrator rights, and they were not given
    Failed,    // the elevated run could not start, refused the change or could not make it
    // Looked at before anything was changed:
    AlreadyRecorded,   // the letter has an entry already, which is not replaced unasked
    ChangedMeanwhile,  // the entry to remove is gone or records something else now
    // The elevated run did not end in time and has not made the change yet; it
    // may still make it, so nothing that depends on it is undone.
    Pending,
};

// Whether the entry was changed, with or without the administrators' part.
bool EntryChanged(ChangeOutcome outcome);

// Deletes the log-on task of a drive (\Korvane\L), which must not outlive its entry.
using TaskRemover = std::function<TaskRemoval(const std::wstring& letter)>;

// The windows' changes of the start-up entries, each looked at first: an
// entry is never replaced unasked, and only the entry a line was listed from,
// unchanged since, is removed. Each is tried with the user's own rights first;
// when the key refuses for want of rights, one elevated run makes that change
// alone. Any other failure raises the store's RegistryError. For a user whose
// elevation is the same user's full token (an administrator under User
// Account Control: forAdministrators() tells, asked only when an elevated run
// is needed), that run is asked to make or remove the drive for the user's
// programs run as administrator too. A change made with the user's own rights
// deletes the drive's log-on task (removeTask): a task left from before would
// bring an old folder back for programs run as administrator.
class StartupChanges {
  public:
    StartupChanges(RegistryAccessor& registry, Elevator elevate,
                   std::function<bool()> forAdministrators = {}, TaskRemover removeTask = {},
                   EntryReader reader = {})
        : store_(registry, std::move(reader)),
          elevate_(std::move(elevate)),
          forAdministrators_(std::move(forAdministrators)),
          removeTask_(std::move(removeTask)) {}

    // Whether the letter has an entry: a value named by it, or one that maps it.
    bool Recorded(const std::wstring& letter);
    // Whether the entry a line was listed from still holds what was listed.
    bool StillListed(const RecordedMapping& mapping);
    // Records the map command of a letter that has no entry yet.
    ChangeOutcome Record(const std::wstring& letter, const std::wstring& command);
    // Removes the entry the mapping was listed from, if it still holds what was listed.
    ChangeOutcome Remove(const RecordedMapping& mapping);

    StartupStore& Store() noexcept { return store_; }

  private:
    bool ForAdministrators() const { return forAdministrators_ && forAdministrators_(); }
    // One elevated run; done only when made() then finds the change made.
    ChangeOutcome Elevated(const std::vector<std::wstring>& arguments,
                           const std::function<bool()>& made);

    // Done, or done without the administrators' part when the task stays.
    ChangeOutcome TaskFollows(const std::wstring& letter) const;

    StartupStore store_;
    Elevator elevate_;
    std::function<bool()> forAdministrators_;
    TaskRemover removeTask_;
};

}  // namespace korvane
