#include "core/drive_changes.h"

#include <optional>

#include "core/commands.h"
#include "core/drive_names.h"

namespace korvane {

bool LetterFree(std::wstring_view letter, const LetterUse& use) {
    return IsDriveName(letter) && !LetterInMask(use.drives | use.entries | use.listed, letter);
}

std::vector<std::wstring> FreeNames(const LetterUse& use) {
    return FreeNames(InstalledLetters(use.drives | use.entries | use.listed));
}

MakeResult MakeDrive(DriveSystem& drives, const std::wstring& letter, const std::wstring& folder) {
    if (LetterInMask(drives.TakenMask(), letter)) {
        return {DriveMade::LetterTaken};
    }
    const bool ended = drives.RunSubst(MapCommand(letter, folder));
    if (drives.StandsFor(letter, folder)) {
        if (ended) {
            return {DriveMade::Made};
        }
        // The letter was free just before: a drive standing for the folder
        // now is this subst's own, made before it failed or was stopped.
        drives.RunSubst(UnmapCommand(letter));
        return {DriveMade::NotMade, drives.StandsFor(letter, folder)};
    }
    if (ended) {
        // Done by its own word, yet the letter is something else: this
        // subst's doing, since the letter was free.
        if (LetterInMask(drives.TakenMask(), letter)) {
            drives.RunSubst(UnmapCommand(letter));
            return {DriveMade::NotAssigned, LetterInMask(drives.TakenMask(), letter)};
        }
        return {DriveMade::NotAssigned};
    }
    // Failed: say why, as far as it can be seen now.
    if (!drives.FolderExists(folder)) {
        return {DriveMade::FolderGone};
    }
    if (LetterInMask(drives.TakenMask(), letter)) {
        return {DriveMade::LetterTaken};
    }
    return {DriveMade::NotMade};
}

DriveDropped DropDrive(DriveSystem& drives, const std::wstring& letter,
                       const std::wstring& folder) {
    if (!drives.StandsFor(letter, folder)) {
        return LetterInMask(drives.TakenMask(), letter) ? DriveDropped::Other
                                                        : DriveDropped::Absent;
    }
    drives.RunSubst(UnmapCommand(letter));
    // Judged by what is there, not by subst's word: a drive in use may stay.
    return drives.StandsFor(letter, folder) ? DriveDropped::Kept : DriveDropped::Dropped;
}

StartupEntries DriveChanges::ReadListing() {
    StartupEntries entries = startup_.Store().ReadEntries();
    std::optional<std::uint32_t> taken;  // asked once, and only when needed
    for (RecordedMapping& mapping : entries.listed) {
        // A turned-off entry's note already tells why its drive is missing.
        if (!mapping.folder || mapping.turnedOff ||
            drives_.StandsFor(mapping.letter, *mapping.folder)) {
            continue;
        }
        if (!taken) {
            taken = drives_.TakenMask();
        }
        mapping.line +=
            LetterInMask(*taken, mapping.letter) ? kLetterOfAnotherDriveNote : kDriveAbsentNote;
    }
    return entries;
}

LetterUse DriveChanges::LetterUseNow(std::uint32_t listed) {
    return {.drives = drives_.TakenMask(),
            .entries = startup_.Store().ReadEntries().TakenMask(),
            .listed = listed};
}

bool DriveChanges::Undo(const std::wstring& letter, const std::wstring& folder) {
    return DropDrive(drives_, letter, folder) != DriveDropped::Kept;
}

CreateResult DriveChanges::Create(const std::wstring& letter, const std::wstring& folder) {
    // Looked at in this order: another drive's letter is not touched at all,
    // and an entry is never replaced unasked, not even by a drive.
    if (LetterInMask(drives_.TakenMask(), letter)) {
        return {CreateOutcome::LetterTaken};
    }
    if (startup_.Recorded(letter)) {
        return {CreateOutcome::AlreadyRecorded};
    }
    const MakeResult made = MakeDrive(drives_, letter, folder);
    switch (made.made) {
        case DriveMade::Made:
            break;
        case DriveMade::LetterTaken:
            return {CreateOutcome::LetterTaken, ChangeOutcome::Failed, made.driveLeft};
        case DriveMade::FolderGone:
            return {CreateOutcome::FolderGone, ChangeOutcome::Failed, made.driveLeft};
        case DriveMade::NotAssigned:
            return {CreateOutcome::NotAssigned, ChangeOutcome::Failed, made.driveLeft};
        case DriveMade::NotMade:
            return {CreateOutcome::NotMade, ChangeOutcome::Failed, made.driveLeft};
    }
    // All or nothing: the drive goes again when it cannot be recorded.
    ChangeOutcome recorded = ChangeOutcome::Failed;
    try {
        recorded = startup_.Record(letter, MapCommand(letter, folder));
    } catch (...) {
        Undo(letter, folder);
        throw;
    }
    if (EntryChanged(recorded)) {
        return {CreateOutcome::Created, recorded};
    }
    if (recorded == ChangeOutcome::Pending) {
        // The elevated run may yet write the entry: its drive stays.
        return {CreateOutcome::Pending, recorded};
    }
    const bool undone = Undo(letter, folder);
    if (recorded == ChangeOutcome::AlreadyRecorded) {  // recorded since the look above
        return {CreateOutcome::AlreadyRecorded, recorded, !undone};
    }
    return {CreateOutcome::NotRecorded, recorded, !undone};
}

RemoveResult DriveChanges::Remove(const RecordedMapping& mapping) {
    // The entry goes first: while it stays, the drive would come back at the
    // next log-on, so a refused delete changes nothing at all.
    const ChangeOutcome removed = startup_.Remove(mapping);
    if (!EntryChanged(removed) || !mapping.folder) {
        return {removed, DriveDropped::Absent};
    }
    // Only a drive that stands for the recorded folder is dropped; one that
    // stands for anything else is someone else's.
    return {removed, DropDrive(drives_, mapping.letter, *mapping.folder)};
}

}  // namespace korvane
