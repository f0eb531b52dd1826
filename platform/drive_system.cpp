#include "platform/drive_system.h"

#include "platform/drives.h"
#include "platform/folders.h"

namespace korvane {
namespace {

// How long subst may take to map or drop a drive before it counts as failed.
constexpr std::chrono::seconds kSubstLimit{10};

}  // namespace

Win32DriveSystem::Win32DriveSystem(HandleWaiter wait, std::uint32_t (*takenMask)())
    : wait_(std::move(wait)), takenMask_(takenMask) {}

std::uint32_t Win32DriveSystem::TakenMask() {
    return takenMask_();
}

bool Win32DriveSystem::StandsFor(const std::wstring& letter, const std::wstring& folder) {
    return DriveStandsFor(letter, folder);
}

bool Win32DriveSystem::RunSubst(const std::wstring& command) {
    const auto exitCode = RunCommandAndWait(command, kSubstLimit, wait_);
    return exitCode && *exitCode == 0;
}

bool Win32DriveSystem::FolderExists(const std::wstring& folder) {
    return IsExistingFolder(folder);
}

}  // namespace korvane
