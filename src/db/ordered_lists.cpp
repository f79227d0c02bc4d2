// Saving a hand-made order of radio favourites or podcast subscriptions.
#include "db/ordered_lists.h"

#include <sqlite3.h>

#include "db/statement.h"

namespace harkwell {

// Positions start at 1, so after a save MAX(sort_order) is above 0, which makes new rows go last.
// Without a connection it returns false. If BEGIN fails, each update commits on its own.
bool SaveListOrder(sqlite3* connection, const char* updateSql, const std::vector<int>& ids) {
  if (connection == nullptr) return false;
  const bool inTransaction = ExecuteStatement(connection, "BEGIN;");
  {
    Statement update(connection, updateSql);
    int position = 1;
    for (int id : ids) {
      update.Reset();
      update.BindInt(position++).BindInt(id);
      update.StepDone();
    }
  }
  // Without a transaction there is nothing to commit, so the result is true.
  if (inTransaction && !ExecuteStatement(connection, "COMMIT;")) {
    ExecuteStatement(connection, "ROLLBACK;");
    return false;
  }
  return true;
}

}  // namespace harkwell
