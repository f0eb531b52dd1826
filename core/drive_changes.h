#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/startup_changes.h"
#include "core/startup_store.h"

namespace korvane {

// The drives of the session a change runs in, as a change needs them.
class DriveSystem {
  public:
    virtual ~DriveSystem() = default;
    // The letters no new drive may take: the logical drives and the network
    // drives the user's profile remembers (bit 0 = A ... bit 25 = Z).
    virtual std::uint32_t TakenMask() = 0;
    // Whether the drive now stands for the folder (see DriveStandsFor).
    virtual bool StandsFor(const std::wstring& letter, const std::wstring& folder) = 0;
    // Runs a subst command line and waits for it within its limit: whether
    // it ended, in time, with 0. What it left is for the caller to look at.
    virtual bool RunSubst(const std::wstring& command) = 0;
    virtual bool FolderExists(const std::wstring& folder) = 0;
};

// What holds letters, for the one rule of a free letter.
struct LetterUse {
    std::uint32_t drives = 0;   // DriveSystem::TakenMask
    std::uint32_t entries = 0;  // StartupEntries::TakenMask
    std::uint32_t listed = 0;   // the letters of the lines a window shows
};

// A letter is free for a new drive when it is a drive name of the table and
// nothing holds it: no drive, no remembered network drive, no entry named by
// it or mapping it, no listed line.
bool LetterFree(std::wstring_view letter, const LetterUse& use);
// The table's names that are free, in table order.
std::vector<std::wstring> FreeNames(const LetterUse& use);

// What a subst of the letter for the folder left.
enum class DriveMade {
    Made,         // the drive stands for the folder
    LetterTaken,  // another drive has the letter (before or since)
    FolderGone,   // the folder is not there
    NotMade,      // subst failed, with the letter free and the folder there
    NotAssigned,  // subst said done, but the letter stands for something else
};
struct MakeResult {
    DriveMade made = DriveMade::NotMade;
    // A drive this subst made half-way could not be dropped again: it stays
    // until it is free to drop or until the session ends.
    bool driveLeft = false;
};

// Makes the drive of a letter free just before: subst, then a look at what
// is there; whatever this subst made wrongly is dropped again. A letter
// taken is left alone and subst not even run.
MakeResult MakeDrive(DriveSystem& drives, const std::wstring& letter, const std::wstring& folder);

enum class DriveDropped {
    Dropped,  // it stood for the folder and is gone
    Absent,   // no drive has the letter
    Other,    // the letter stands for something else, which is left alone
    Kept,     // it stands for the folder and subst could not drop it
};
// Drops the drive only where it stands for the folder.
DriveDropped DropDrive(DriveSystem& drives, const std::wstring& letter, const std::wstring& folder);

// What a window's creation ended with.
enum class CreateOutcome {
    Created,          // made and recorded; entry tells whether with the administrators' part
    LetterTaken,      // another drive has the letter: nothing recorded, nothing dropped
    AlreadyRecorded,  // an entry has the letter: it is not replaced
    FolderGone,       // the folder went away: no drive
    NotMade,          // subst failed: no drive
    NotAssigned,      // subst made something else: dropped again
    NotRecorded,      // the entry could not be written (entry tells why): the drive dropped
    Pending,          // the elevated run did not end in time: the drive stays
};
struct CreateResult {
    CreateOutcome outcome = CreateOutcome::NotMade;
    ChangeOutcome entry = ChangeOutcome::Failed;
    bool driveLeft = false;  // a drive to be dropped could not be
};

struct RemoveResult {
    ChangeOutcome entry = ChangeOutcome::Failed;
    // What became of the drive; looked at only once the entry is gone.
    DriveDropped drive = DriveDropped::Absent;
};

// The short notes after a listed line's folder when the drive is not what
// the entry makes.
inline constexpr std::wstring_view kDriveAbsentNote = L"  (диска сейчас нет)";
inline constexpr std::wstring_view kLetterOfAnotherDriveNote = L"  (буква сейчас у другого диска)";

// One drive's creation and removal: is the letter free; subst, look, record,
// undo; entry, drive, task. Every outcome is judged by what is there
// afterwards.
class DriveChanges {
  public:
    DriveChanges(StartupChanges& startup, DriveSystem& drives)
        : startup_(startup), drives_(drives) {}

    // The Run key read once, each listed drive that is absent or another's
    // noted after its folder.
    StartupEntries ReadListing();
    // What holds letters now, beside the lines a window lists.
    LetterUse LetterUseNow(std::uint32_t listed);

    CreateResult Create(const std::wstring& letter, const std::wstring& folder);
    // Removes the entry the line was listed from, if it still holds what was
    // listed, then its drive where it stands for the recorded folder.
    RemoveResult Remove(const RecordedMapping& mapping);

  private:
    // Drops the drive a create made; true when it is gone.
    bool Undo(const std::wstring& letter, const std::wstring& folder);

    StartupChanges& startup_;
    DriveSystem& drives_;
};

}  // namespace korvane
