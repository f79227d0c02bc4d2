// Bookmarks as a module: the bookmark key (M) and the Bookmarks dialog.
// Resume positions are the player's own business (it calls the rules in
// resume_positions.h as entries open and close).
#pragma once

#include <memory>

#include "base/module.h"
#include "base/program_services.h"
#include "bookmarks/bookmark_actions.h"
#include "bookmarks/bookmarks_controller.h"

namespace harkwell {

class BookmarksModule final : public Module {
 public:
  explicit BookmarksModule(ProgramServices& services);

  std::string_view Name() const override { return "bookmarks"; }
  std::vector<CommandRoute> Commands() override;
  std::vector<int> Dialogs() const override;

  BookmarksController& Controller() { return *controller_; }

 private:
  BookmarkHost Host();

  ProgramServices& services_;
  std::unique_ptr<BookmarksController> controller_;
};

}  // namespace harkwell
