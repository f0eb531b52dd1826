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
    return Elevated(SetEntryArguments(letter, command));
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
    return Elevated(DeleteEntryArguments(letter));
}

ChangeOutcome StartupChanges::Elevated(const std::vector<std::wstring>& arguments) {
    if (!elevate_) {
        return ChangeOutcome::Declined;  // nobody to ask
    }
    switch (elevate_(arguments)) {
        case ElevationOutcome::Succeeded:
            return ChangeOutcome::Done;
        case ElevationOutcome::Declined:
            return ChangeOutcome::Declined;
        case ElevationOutcome::Failed:
            break;
    }
    return ChangeOutcome::Failed;
}

}  // namespace korvane
