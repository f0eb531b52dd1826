#pragma once

#include <cstdint>
#include <string>

#include "core/drive_changes.h"
#include "platform/drives.h"
#include "platform/process.h"

namespace korvane {

// The drives of this session: its masks, its subst drives' targets, the
// system's subst run and waited for with the waiter given.
class Win32DriveSystem : public DriveSystem {
  public:
    // takenMask: the letters no new drive may take.
    explicit Win32DriveSystem(HandleWaiter wait, std::uint32_t (*takenMask)() = TakenDriveMask);

    std::uint32_t TakenMask() override;
    bool StandsFor(const std::wstring& letter, const std::wstring& folder) override;
    bool RunSubst(const std::wstring& command) override;
    bool FolderExists(const std::wstring& folder) override;

  private:
    HandleWaiter wait_;
    std::uint32_t (*takenMask_)();
};

}  // namespace korvane
