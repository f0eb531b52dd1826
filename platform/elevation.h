#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "core/elevated_run.h"
#include "core/startup_changes.h"
#include "core/startup_request.h"
#include "core/startup_store.h"
#include "platform/process.h"

namespace korvane {

// A file's path as any logon session can reach it: its final path, on the
// volume's own drive letter or the network share, never through a drive
// letter mapped in this session; the path itself when that cannot be told.
std::wstring ReachablePath(const std::wstring& path);

// The path of this program's own executable, as any logon session can reach it.
std::wstring OwnProgramPath();

// Whether the user's administrator rights are the full half of this very
// token, so that elevated programs run as the same user in the logon session
// linked to this one, which a log-on task reaches (an administrator under
// User Account Control asked for consent): the token is the filtered half
// (TokenElevationTypeLimited), its linked token belongs to the same account,
// and the policy does not make every elevation a logon of its own (see
// ElevationIsNewLogon). Not so for a standard user, whose elevation is
// another account, nor for a program already elevated.
bool ElevatesToOwnFullToken();

// What ElevatesToOwnFullToken decides from the token: its elevation type and
// the TokenUser SIDs of the token and of its linked token (null when either
// cannot be read). True only for the filtered half of a token whose linked
// full half is the same account's.
bool ElevationIsOwnFullToken(TOKEN_ELEVATION_TYPE type, PSID user, PSID linkedUser);

// The User Account Control policy values ElevatesToOwnFullToken reads, under
// HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Policies\System (nothing
// for a value not set, or not a DWORD).
struct ElevationPolicy {
    // ConsentPromptBehaviorAdmin: 1 and 3 ask administrators for credentials
    // (on the secure desktop or not).
    std::optional<DWORD> consentPromptBehaviorAdmin;
    // TypeOfAdminApprovalMode: 2 is Administrator protection.
    std::optional<DWORD> typeOfAdminApprovalMode;
};

// Whether under that policy every elevation is a logon session of its own,
// which no log-on task reaches: administrators asked for credentials (the
// credentials typed are logged on anew), or Administrator protection (each
// elevation runs as a separate, system-managed account).
bool ElevationIsNewLogon(const ElevationPolicy& policy);

// The policy as this machine sets it.
ElevationPolicy ReadElevationPolicy();

// Starts a program with administrator rights (the shell's "runas"), owned by
// owner so that the consent prompt comes to the front, in the system folder,
// and waits for it.
ElevationOutcome RunElevated(HWND owner, const std::wstring& program,
                             const std::vector<std::wstring>& arguments, const HandleWaiter& wait);

// The start-up request the arguments (after the program name) make, checked
// as the elevated run checks them; nothing when they are not exactly one (see
// core/startup_request.h).
std::optional<StartupRequest> StartupRequestOf(const std::vector<std::wstring>& arguments);

// How this system reads start-up entries: its system folder's subst, and
// REG_EXPAND_SZ data expanded in this process's environment.
EntryReader SystemEntryReader();

// Carries out one start-up request (see core/elevated_run.h) through the
// registry, on the drives of this session and the Task Scheduler; its exit code.
int CarryOutStartupRequest(const StartupRequest& request, RegistryAccessor& registry);

// What an elevated run of the program does with arguments that begin with a
// request's switch: carries out the request they make, or refuses anything
// that is not exactly one (kRequestRefused).
int RunStartupRequest(const std::vector<std::wstring>& arguments, RegistryAccessor& registry);

}  // namespace korvane
