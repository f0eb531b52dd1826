#pragma once
// The Run key of the benchmark's own Wine prefix made crowded and emptied
// again: values of other programs, and the 24 drive names with subst commands.

#include <cstddef>

namespace korvane::bench {

// Values named KorvaneBench0, KorvaneBench1 ... holding another program's command.
void AddForeignValues(int count);
void RemoveForeignValues(int count);
// Every drive name, each with a subst command for a folder that is not there.
void AddDriveValues();
void RemoveDriveValues();
// Removes whatever the benchmark may have left: the foreign values and every
// value named by a drive name.
void RemoveBenchValues();

// The least a reader of the key's drive entries must do: enumerate the
// names of all its values, once. Returns the characters read.
std::size_t EnumerateNamesOnly();

}  // namespace korvane::bench
