#pragma once

#include <string>

#include "core/task_definition.h"

namespace korvane {

// The program's log-on tasks in the Task Scheduler's folder \Korvane, one per
// drive, named by its letter (see core/task_definition.h). Each call starts
// COM and the Task Scheduler for itself: only the elevated run of a change
// ever needs them. Registering and deleting need administrator rights.

// Registers the definition (Task Scheduler XML) as the task \Korvane\<name>,
// replacing a task of that name, the folder made when it is missing; false
// when the Task Scheduler could not be reached or refused it.
bool RegisterProgramTask(const std::wstring& name, const std::wstring& definition);

// Deletes the task \Korvane\<name>; a missing task or folder is Absent.
TaskRemoval DeleteProgramTask(const std::wstring& name);

// Whether the task \Korvane\<name> is registered.
bool ProgramTaskExists(const std::wstring& name);

}  // namespace korvane
