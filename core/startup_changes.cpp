#include "core/startup_changes.h"

#include "core/startup_request.h"

namespace korvane {

ChangeOutcome StartupChanges::Record(const std::wstring& letter, const std::wstring& command) {
    try {
        store_.WriteStartupEntry(letter, command);
        return ChangeOutcome::Done;
    } catch (const RegistryError& error) {
        if (!error.Denied()) {
            throw;
        }
    }
    return Elevated(SetEntryArguments(letter, command, ForAdministrators()),
                    [&] { return store_.ReadStartupEntry(letter) == command; });
}

ChangeOutcome StartupChanges::Remove(const std::wstring& letter) {
    try {
        store_.DeleteStartupEntry(letter);
        return ChangeOutcome::Done;
    } catch (const RegistryError& error) {
        if (!error.Denied()) {
            throw;
        }
    }
    return Elevated(DeleteEntryArguments(letter, ForAdministrators()),
                    [&] { return !store_.ReadStartupEntry(letter).has_value(); });
}

ChangeOutcome StartupChanges::Elevated(const std::vector<std::wstring>& arguments,
                                       const std::function<bool()>& made) {
    if (!elevate_) {
        return ChangeOutcome::Declined;  // nobody to ask
    }
    const ElevationOutcome outcome = elevate_(arguments);
    switch (outcome) {
        case ElevationOutcome::Succeeded:
        case ElevationOutcome::SucceededWithoutAdministrators:
            // Judged by the key itself, not by the exit code alone: a run of
            // the program that did not make the change may also end with 0.
            try {
                if (!made()) {
                    return ChangeOutcome::Failed;
                }
            } catch (const RegistryError&) {
                return ChangeOutcome::Failed;
            }
            return outcome == ElevationOutcome::Succeeded
                       ? ChangeOutcome::Done
                       : ChangeOutcome::DoneWithoutAdministrators;
        case ElevationOutcome::Declined:
            return ChangeOutcome::Declined;
        case ElevationOutcome::Failed:
            break;
    }
    return ChangeOutcome::Failed;
}

}  // namespace korvane
