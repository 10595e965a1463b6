#pragma once

#include <string>

#include "outside/trackvault/database_signature.h"

namespace trackvault {

// The databases that passed the checker child (or that this program wrote and read back whole),
// by signature: kept in memory, and in a small file of the product's user data folder once the
// product has named it (platform::ProductUserFolder), so that a later run does not pay for the
// child again while the files stay as they were. Only the last kCheckedDatabasesKept are kept. A
// damaged or foreign file is passed over; one that cannot be written is logged, and this run
// still remembers. Safe from any thread.

inline constexpr char kCheckedDatabasesFile[] = "checked_databases";
inline constexpr std::size_t kCheckedDatabasesKept = 32;

// Whether any database with these sizes is remembered: when none is, the files need no digest.
bool SizesOfACheckedDatabase(const std::string& sizes);
// Whether the database of this signature (with its digest) is remembered.
bool DatabaseWasChecked(const DatabaseSignature& signature);
// Remembers the database of this signature (with its digest).
void NoteCheckedDatabase(const DatabaseSignature& signature);

// The file in the product's user data folder; empty while there is none.
std::string CheckedDatabasesFile();
// Forgets what this process remembered in memory, as a new process starts (the file stays).
void ForgetCheckedDatabasesInMemory();

}  // namespace trackvault
