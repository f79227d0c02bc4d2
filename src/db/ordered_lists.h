// Shared by the hand-orderable lists (radio favourites, podcast
// subscriptions): writing a user-chosen order.
#pragma once

#include <vector>

struct sqlite3;

namespace harkwell {

// Runs `updateSql` (parameters: position, id) for each id with positions
// 1, 2, 3, ...; a failing row does not stop the others. Inside one
// transaction so that a long list costs one commit, not one per row.
bool SaveListOrder(sqlite3* connection, const char* updateSql, const std::vector<int>& ids);

}  // namespace harkwell
