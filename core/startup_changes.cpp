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
    return LetterInMask(store_.ReadEntries().TakenMask(), letter);
}

bool StartupChanges::StillListed(const RecordedMapping& mapping) {
    const auto data = store_.ReadEntryText(mapping.valueName);
    // No longer text, or something else now: not what was listed.
    return data && data->text == mapping.data && store_.Reader().MappingOf(*data);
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
    return Elevated(SetEntryArguments(letter, command, ForAdministrators()), [&] {
        const auto written = store_.ReadEntryText(letter);
        return written && written->text == command;
    });
}

ChangeOutcome StartupChanges::Remove(const RecordedMapping& mapping) {
    if (!StillListed(mapping)) {
        return ChangeOutcome::ChangedMeanwhile;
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
    return Elevated(DeleteEntryArguments(name, mapping.data, ForAdministrators()),
                    [&] { return !LetterInMask(store_.ReadEntries().namedMask, name); });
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
    if (outcome == ElevationOutcome::AlreadyRecorded) {
        return ChangeOutcome::AlreadyRecorded;
    }
    if (outcome == ElevationOutcome::ChangedMeanwhile) {
        return ChangeOutcome::ChangedMeanwhile;
    }
    // Judged by the key itself, not by the exit code alone: a run of the
    // program that did not make the change may also end with 0.
    bool changeMade = false;
    try {
        changeMade = made();
    } catch (const RegistryError&) {
    }
    if (!changeMade) {
        // A run still going may yet make it.
        return outcome == ElevationOutcome::StillRunning ? ChangeOutcome::Pending
                                                         : ChangeOutcome::Failed;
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
