#include "core/startup_changes.h"

#include "core/drive_names.h"
#include "core/startup_request.h"

namespace korvane {

bool EntryChanged(ChangeOutcome outcome) {
    switch (outcome) {
        case ChangeOutcome::Done:
        case ChangeOutcome::DoneWithoutAdministrators:
        case ChangeOutcome::DoneLetterTakenForAdministrators:
        case ChangeOutcome::DoneFolderNotForAdministrators:
            return true;
        default:
            return false;
    }
}

bool StartupChanges::Recorded(const std::wstring& letter) {
    try {
        if (store_.ReadStartupEntry(letter)) {
            return true;
        }
    } catch (const RegistryError&) {
        return true;  // a value of another type is there all the same
    }
    return store_.RecordedMappingOf(letter).has_value();
}

ChangeOutcome StartupChanges::Record(const std::wstring& letter, const std::wstring& command) {
    // Another window, program or hand may have recorded the letter since it
    // was offered; whatever is there is theirs.
    if (Recorded(letter)) {
        return ChangeOutcome::AlreadyRecorded;
    }
    try {
        store_.WriteStartupEntry(letter, command);
        return TaskFollows(letter);
    } catch (const RegistryError& error) {
        if (!error.Denied()) {
            throw;
        }
    }
    return Elevated(SetEntryArguments(letter, command, ForAdministrators()),
                    [&] { return store_.ReadStartupEntry(letter) == command; });
}

ChangeOutcome StartupChanges::Remove(const RecordedMapping& mapping) {
    try {
        if (store_.ReadStartupEntry(mapping.valueName) != mapping.data) {
            return ChangeOutcome::ChangedMeanwhile;
        }
    } catch (const RegistryError&) {
        return ChangeOutcome::ChangedMeanwhile;  // no longer a string: not what was listed
    }
    // The listing takes only values named by a drive name, in either case; the
    // elevated run takes the name in upper case, which the registry reads as
    // the same value.
    const std::wstring name = UpperAscii(mapping.valueName);
    try {
        store_.DeleteStartupEntry(name);
        return TaskFollows(name);
    } catch (const RegistryError& error) {
        if (!error.Denied()) {
            throw;
        }
    }
    return Elevated(DeleteEntryArguments(name, ForAdministrators()),
                    [&] { return !store_.ReadStartupEntry(name).has_value(); });
}

ChangeOutcome StartupChanges::TaskFollows(const std::wstring& letter) const {
    if (removeTask_ && removeTask_(letter) == TaskRemoval::Failed) {
        return ChangeOutcome::DoneWithoutAdministrators;
    }
    return ChangeOutcome::Done;
}

ChangeOutcome StartupChanges::Elevated(const std::vector<std::wstring>& arguments,
                                       const std::function<bool()>& made) {
    if (!elevate_) {
        return ChangeOutcome::Declined;  // nobody to ask
    }
    const ElevationOutcome outcome = elevate_(arguments);
    if (outcome == ElevationOutcome::Declined) {
        return ChangeOutcome::Declined;
    }
    if (outcome == ElevationOutcome::Failed) {
        return ChangeOutcome::Failed;
    }
    // Judged by the key itself, not by the exit code alone: a run of the
    // program that did not make the change may also end with 0.
    try {
        if (!made()) {
            return ChangeOutcome::Failed;
        }
    } catch (const RegistryError&) {
        return ChangeOutcome::Failed;
    }
    switch (outcome) {
        case ElevationOutcome::SucceededWithoutAdministrators:
            return ChangeOutcome::DoneWithoutAdministrators;
        case ElevationOutcome::SucceededLetterTakenForAdministrators:
            return ChangeOutcome::DoneLetterTakenForAdministrators;
        case ElevationOutcome::SucceededFolderNotForAdministrators:
            return ChangeOutcome::DoneFolderNotForAdministrators;
        default:
            return ChangeOutcome::Done;
    }
}

}  // namespace korvane
