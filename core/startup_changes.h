#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/startup_store.h"

namespace korvane {

enum class ElevationOutcome {
    Succeeded,
    // The start-up entry is made, but not the drive for the user's programs
    // run as administrator (see core/task_definition.h).
    SucceededWithoutAdministrators,
    Declined,  // the consent prompt was refused, or nobody could give consent
    Failed,    // the elevated run could not start or did not succeed
};

// Runs the program once more with administrator rights and the arguments
// (after the program name) of one start-up request; see core/startup_request.h.
using Elevator = std::function<ElevationOutcome(const std::vector<std::wstring>& arguments)>;

enum class ChangeOutcome {
    Done,
    DoneWithoutAdministrators,  // done, but the administrators' part could not be made
    Declined,                   // the key needs administrator rights, and they were not given
    Failed,  // the elevated run could not start, refused the change or could not make it
};

// The windows' changes of the start-up entries. Each is tried with the user's
// own rights first; when the key refuses for want of rights, one elevated run
// makes that change alone. Any other failure raises the store's RegistryError.
// For a user whose elevation is the same user's full token (an administrator
// under User Account Control: forAdministrators() tells, asked only when an
// elevated run is needed), that run is asked to make or remove the drive for
// the user's programs run as administrator too.
class StartupChanges {
  public:
    StartupChanges(RegistryAccessor& registry, Elevator elevate,
                   std::function<bool()> forAdministrators = {})
        : store_(registry),
          elevate_(std::move(elevate)),
          forAdministrators_(std::move(forAdministrators)) {}

    ChangeOutcome Record(const std::wstring& letter, const std::wstring& command);
    ChangeOutcome Remove(const std::wstring& letter);

    StartupStore& Store() noexcept { return store_; }

  private:
    bool ForAdministrators() const { return forAdministrators_ && forAdministrators_(); }
    // One elevated run; done only when made() then finds the change made.
    ChangeOutcome Elevated(const std::vector<std::wstring>& arguments,
                           const std::function<bool()>& made);

    StartupStore store_;
    Elevator elevate_;
    std::function<bool()> forAdministrators_;
};

}  // namespace korvane
