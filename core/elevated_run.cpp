#include "core/elevated_run.h"

#include "core/commands.h"
#include "core/drive_names.h"

namespace korvane {
namespace {

// The drive in the run's own logon session, which the user's elevated
// programs share: made when the letter is free here, kept when it already
// stands for the folder; a letter something else holds here is left alone.
bool MakeSessionDrive(DriveSystem& drives, const std::wstring& letter, const std::wstring& folder) {
    return drives.StandsFor(letter, folder) ||
           MakeDrive(drives, letter, folder).made == DriveMade::Made;
}

// The drive's log-on task goes with its entry, and with an entry written for
// this user alone: a task left from before would bring the old folder back
// for every administrator's elevated programs. True when none is left.
bool DeleteTaskOfEntry(LogonTasks& tasks, const std::wstring& name) {
    return tasks.Delete(name) != TaskRemoval::Failed;
}

// The exit code of a set with /for-administrators once its entry is written,
// naming the first reason the administrators' drive is missing.
int MakeForAdministrators(const StartupRequest& request, const std::wstring& folder,
                          ElevatedRunSystem& system) {
    const auto definition = LogonTaskDefinition(system.substPath, request.command);
    if (!definition) {
        // No task of the new folder, and none of an older one either.
        DeleteTaskOfEntry(system.tasks, request.letter);
        MakeSessionDrive(system.drives, request.letter, folder);
        return kRequestDoneFolderNotForAdministrators;
    }
    const bool task = system.tasks.Register(request.letter, *definition);
    const bool drive = MakeSessionDrive(system.drives, request.letter, folder);
    if (!task) {
        return kRequestDoneWithoutAdministrators;
    }
    return drive ? kRequestDone : kRequestDoneLetterTakenForAdministrators;
}

int Set(const StartupRequest& request, ElevatedRunSystem& system) {
    StartupStore store(system.registry, system.reader);
    // The consent prompt may have stood open for minutes: whatever entry the
    // letter has by now is someone's, and is not replaced.
    if (LetterInMask(store.ReadEntries().TakenMask(), request.letter)) {
        return kRequestAlreadyRecorded;
    }
    try {
        store.WriteStartupEntry(request.letter, request.command);
    } catch (const RegistryError&) {
        return kRequestFailed;
    }
    if (!request.forAdministrators) {
        return DeleteTaskOfEntry(system.tasks, request.letter) ? kRequestDone
                                                               : kRequestDoneWithoutAdministrators;
    }
    const auto folder = FolderOfMapCommand(request.letter, request.command);
    return MakeForAdministrators(request, folder.value_or(std::wstring()), system);
}

int Delete(const StartupRequest& request, ElevatedRunSystem& system) {
    StartupStore store(system.registry, system.reader);
    // Only the entry the window listed, as it was listed: a value that the
    // listing would not show as a mapping is never deleted by a request.
    const auto data = store.ReadEntryText(request.letter);
    const auto mapping = data ? system.reader.MappingOf(*data) : std::nullopt;
    if (!data || data->text != request.command || !mapping) {
        return kRequestChangedMeanwhile;
    }
    try {
        store.DeleteStartupEntry(request.letter);
    } catch (const RegistryError&) {
        return kRequestFailed;
    }
    bool done = DeleteTaskOfEntry(system.tasks, request.letter);
    // An elevation to another account (a standard user's) has no drive of
    // this user's in its session, and nothing is dropped there.
    if (request.forAdministrators &&
        DropDrive(system.drives, mapping->letter, mapping->folder) == DriveDropped::Kept) {
        done = false;
    }
    return done ? kRequestDone : kRequestDoneWithoutAdministrators;
}

}  // namespace

ElevationOutcome OutcomeOfExitCode(std::uint32_t exitCode) {
    switch (exitCode) {
        case kRequestDone:
            return ElevationOutcome::Succeeded;
        case kRequestDoneWithoutAdministrators:
            return ElevationOutcome::SucceededWithoutAdministrators;
        case kRequestDoneLetterTakenForAdministrators:
            return ElevationOutcome::SucceededLetterTakenForAdministrators;
        case kRequestDoneFolderNotForAdministrators:
            return ElevationOutcome::SucceededFolderNotForAdministrators;
        case kRequestAlreadyRecorded:
            return ElevationOutcome::AlreadyRecorded;
        case kRequestChangedMeanwhile:
            return ElevationOutcome::ChangedMeanwhile;
        default:
            return ElevationOutcome::Failed;
    }
}

int CarryOutStartupRequest(const StartupRequest& request, ElevatedRunSystem& system) {
    return request.kind == StartupRequest::Kind::Set ? Set(request, system)
                                                     : Delete(request, system);
}

int RunStartupRequest(const std::vector<std::wstring>& arguments,
                      const FullPathCheck& isAlreadyFull, ElevatedRunSystem& system) {
    const auto request = ParseStartupRequest(arguments, isAlreadyFull);
    return request ? CarryOutStartupRequest(*request, system) : kRequestRefused;
}

}  // namespace korvane
