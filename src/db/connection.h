// The process's single database connection as the access operations see it:
// null while the database is closed, so that each operation can return its
// closed value before touching anything.
#pragma once

#include <cstdint>

struct sqlite3;

namespace harkwell {

sqlite3* DatabaseConnection();
// The current Unix time in whole seconds, as stored in every time column.
std::int64_t NowUnixSeconds();

}  // namespace harkwell
