// Opening and closing the library database with the window.
#include "db/database_module.h"

#include "db/library_database.h"
#include "support/log.h"

namespace harkwell {

std::vector<StartStep> DatabaseModule::StartSteps() {
  return {{StartStage::kDatabase, [this] {
             // Without its database the program runs on: no resume positions,
             // bookmarks or history, but everything else.
             if (!OpenDatabase(dataFolder_)) LogFormat("DB", "The database could not be opened");
             return true;
           }}};
}

std::vector<StopStep> DatabaseModule::StopSteps() {
  return {{StopStage::kDatabase, [] { CloseDatabase(); }}};
}

}  // namespace harkwell
