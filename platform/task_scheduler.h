#pragma once

#include <windows.h>
#include <taskschd.h>

#include <string>
#include <string_view>

#include "core/task_definition.h"

namespace korvane {

// The program's log-on tasks in the Task Scheduler's folder \Korvane, one per
// drive, named by its letter (see core/task_definition.h). Each call starts
// COM and the Task Scheduler for itself: only the elevated run of a change
// ever needs them. Registering and deleting need administrator rights.

// The security descriptor (SDDL) the folder \Korvane is made with, or given
// when it allows more: owned by Administrators; Administrators and SYSTEM may
// do anything with it and its tasks, other users only read them. Every task
// in it runs elevated for every administrator: no one else may change one.
inline constexpr std::wstring_view kProgramFolderSecurity =
    L"O:BAG:SYD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FR;;;AU)";

// The security descriptor (SDDL) each of the program's tasks is registered
// with, whatever access list a task of that name had before: owned by
// Administrators; Administrators and SYSTEM may do anything with it,
// authenticated users only read it. Protected: nothing is inherited from the
// folder.
inline constexpr std::wstring_view kProgramTaskSecurity =
    L"O:BAG:SYD:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FR;;;AU)";

// Registers the definition (Task Scheduler XML) as the task \Korvane\<name>,
// replacing a task of that name, in a folder made or taken over with
// kProgramFolderSecurity (see RegisterTaskIn). False when the Task Scheduler
// could not be reached, the folder could not be made safe, or the
// registration was refused, reported that the task will not start as
// defined, or left an access list that lets others change the task; then no
// task of that name is left (a task of the old definition would bring an old
// folder back). For the elevated run alone: it sets the process's COM
// security, as the Task Scheduler's examples do.
bool RegisterProgramTask(const std::wstring& name, const std::wstring& definition);

// Registers the definition as the task <name> in the folder (creating it or
// replacing one of that name, for the group principal of the definition)
// with kProgramTaskSecurity, sets that security descriptor on the registered
// task again, and reads it back. True when the registration will start the
// task and the access list read back lets only Administrators and SYSTEM
// change it (see TaskAccessListHolds). A task it fails on may be left.
bool RegisterTaskIn(ITaskFolder& folder, const std::wstring& name, const std::wstring& definition);

// Whether a registered task's access list holds, from what setting it
// (set) and reading it back (read, and the SDDL read) answered: the list read
// back lets only Administrators and SYSTEM change the task; or the Task
// Scheduler keeps no access list for its tasks at all (Wine's answers
// E_NOTIMPL to reading it) and setting it failed no other way.
bool TaskAccessListHolds(HRESULT set, HRESULT read, const wchar_t* sddl);

// Deletes the task \Korvane\<name>, and the folder once it holds no task and
// no folder any more. A missing task or folder is Absent. When the Task
// Scheduler cannot be reached, the task store on disk tells whether there is
// a task to delete (see TaskInStore). Called from the window process too: it
// sets the security of its own calls alone (CoSetProxyBlanket), never the
// process's.
TaskRemoval DeleteProgramTask(const std::wstring& name);

// Whether the task \Korvane\<name> is registered.
bool ProgramTaskExists(const std::wstring& name);

// Whether the folder \Korvane is there.
bool ProgramFolderExists();

// Whether a security descriptor lets nobody but Administrators and SYSTEM
// change what it guards: owned by one of them, and every entry of its DACL
// that allows anyone else anything allows reading or running alone. False for
// one without an owner, without a DACL or with a null one (anyone may do
// anything), and for entries whose kind is not read here.
bool OnlyAdministratorsMayChangeDescriptor(PSECURITY_DESCRIPTOR descriptor);
// The same of a descriptor in SDDL, as the Task Scheduler gives its folders';
// false for a text that is no security descriptor.
bool OnlyAdministratorsMayChange(const std::wstring& sddl);

// Whether a registration's result leaves a task that starts as defined: a
// success, but neither SCHED_S_SOME_TRIGGERS_FAILED nor
// SCHED_S_BATCH_LOGON_PROBLEM (registered, yet some trigger will not start
// it, or its principal may not log on as a batch job).
bool RegisteredToStart(HRESULT result);

// What the task store on disk (storeFolder: the system folder's Tasks, where
// the Task Scheduler keeps each task as a file at its path) tells of the task
// \Korvane\<name>, for a deletion that could not reach the Task Scheduler:
// Absent when no such file is there, Failed when it is, or when that cannot
// be told.
TaskRemoval TaskInStore(const std::wstring& storeFolder, const std::wstring& name);

}  // namespace korvane
