// The database schema: the table creations and the column migrations that
// bring a file made by an older version up to date. Run at every start.
#pragma once

struct sqlite3;

namespace harkwell {

// False when the essential first table cannot be created, which means the
// file is unusable (not a database, corrupt, locked past the time-out).
bool ApplySchema(sqlite3* connection);

}  // namespace harkwell
