// The command tables agree with each other, with the dispatcher and with the
// catalogue: a number in one place is never missing from another.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <unistd.h>
#include <utility>

#include "app/application.h"
#include "player/media_stack.h"
#include "speech/speech_output.h"
#include "support_fakes/fake_ui_port.h"
#include "base/command_table.h"
#include "app/unwired_commands.h"
#include "i18n/catalogue.h"

namespace harkwell {
namespace {

// Both bounds are inclusive, so a range {5, 5} holds command 5 alone; any range type whose
// elements have first and last members fits, which lets this one helper check kUnwiredCommands.
bool InRanges(int command, auto&& ranges) {
  for (const auto& range : ranges) {
    if (command >= range.first && command <= range.last) return true;
  }
  return false;
}

// Speech is discarded, so building the whole application in a test produces no audio output.
struct SilentOutput : SpeechOutput {
  void Say(std::string_view, bool) override {}
  void Stop() override {}
};

// No protection is ever available: Protect and Unprotect give nothing and no name reports as
// protected.
struct NoSecrets : SecretStore {
  std::optional<std::string> Protect(std::string_view, std::string_view) override { return std::nullopt; }
  bool IsProtected(std::string_view) const override { return false; }
  std::optional<std::string> Unprotect(std::string_view) override { return std::nullopt; }
  void Forget(std::string_view) override {}
};

// Every module of the program, the decoding stack's included, with its routes.
std::vector<CommandRoute> AllModuleRoutes() {
  // The folder name carries the process id, so test processes running side by side each get their
  // own settings folder.
  testing::FakeUiPort port;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("harkwell-routes-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  // Every lookup through this callback finds nothing, so the settings load with their defaults
  // under the "en" language.
  SettingsLoadContext context{folder, [](std::string_view) { return std::optional<std::string>(); }, "en"};
  auto store = std::make_unique<SettingsStore>(folder / "Harkwell.ini", std::make_unique<NoSecrets>(), context);
  std::vector<CommandRoute> routes;
  {
    // The application lives only inside this block, so it is destroyed before its folder is
    // deleted; the routes are copied out while it is still alive.
    Application application(port, StartupState{folder, std::move(store), {}}, std::make_unique<SilentOutput>(),
                            std::make_unique<LinkedMediaStack>(&CreateMediaStack));
    // Joining the media stack first puts the decoding stack's routes into the list; without it,
    // those commands would look undispatched.
    EXPECT_TRUE(application.JoinMediaStack());
    routes = application.CommandRoutes();
  }
  std::filesystem::remove_all(folder);
  return routes;
}

TEST(CommandTable, EveryCommandIsEitherDispatchedOrListedAsWaitingNeverBoth) {
  const std::vector<CommandRoute> routes = AllModuleRoutes();
  for (const CommandInfo& row : CommandTable()) {
    for (int command = row.first; command <= row.last; ++command) {
      int owners = 0;
      // The result is the number of routes whose inclusive range covers the command; two
      // overlapping routes give 2 and fail the next check.
      for (const CommandRoute& route : routes) owners += command >= route.first && command <= route.last ? 1 : 0;
      const bool waiting = InRanges(command, kUnwiredCommands);
      EXPECT_LE(owners, 1) << "command " << command << " has several owners";
      // Exactly one of dispatched and waiting must hold: owners 0 and not waiting gives false
      // against false and fails, as does owners 1 while also waiting.
      EXPECT_NE(owners == 1, waiting) << "command " << command;
    }
  }
  // Only each route's first number is looked up here, so a route that begins on a known command
  // passes this check.
  for (const auto& route : routes) {
    EXPECT_NE(FindCommand(route.first), nullptr) << "route for unknown command " << route.first;
  }
  for (const UnwiredRange& range : kUnwiredCommands) {
    EXPECT_NE(FindCommand(range.first), nullptr) << range.waitsFor;
  }
}

TEST(CommandTable, KeysAreUniqueAndSendKnownCommands) {
  // A binding is identified by modifier set and key together, so Ctrl+Up and plain Up are
  // different entries.
  std::set<std::pair<unsigned, int>> seen;
  for (const KeyBinding& binding : KeyBindings()) {
    EXPECT_NE(FindCommand(binding.command), nullptr) << binding.command;
    EXPECT_TRUE(seen.insert({binding.modifiers, binding.key}).second) << "key bound twice: " << binding.command;
  }
  EXPECT_EQ(CommandForKey(kNoModifier, kKeyUp), 232);  // the effect cycle, by default the volume
  EXPECT_EQ(CommandForKey(kCtrl, kKeyUp), 207);        // always the volume
  EXPECT_EQ(CommandForKey(kCtrl | kShift, 'T'), 211);
  EXPECT_EQ(CommandForKey(kShift, '0'), 279);
  EXPECT_EQ(CommandForKey(kNoModifier, 'H'), 215);
  // A combination with no binding gives 0.
  EXPECT_EQ(CommandForKey(kAlt, 'H'), 0);
}

TEST(CommandTable, MenuItemsSendKnownCommandsAndAreCatalogueKeys) {
  // The catalogue has to be built before any FindCatalogueText lookup.
  BuildCatalogue();
  std::set<int> commands;
  std::set<std::string_view> untranslated;
  for (const MenuPopup& popup : MainMenu()) {
    EXPECT_NE(FindCatalogueText(UiLanguage::French, popup.title), nullptr) << popup.title;
    for (const MenuItem& item : popup.items) {
      if (item.kind == MenuItemKind::Separator) continue;
      if (FindCatalogueText(UiLanguage::French, item.text) == nullptr) untranslated.insert(item.text);
      // Recent-file entries must still be translated, but they are not checked for a command of
      // their own.
      if (item.kind == MenuItemKind::RecentFiles) continue;
      EXPECT_NE(FindCommand(item.command), nullptr) << item.text;
      EXPECT_TRUE(commands.insert(item.command).second) << "menu entry twice: " << item.text;
    }
  }
  // This counts distinct commands, not menu rows: a repeated command has already failed the insert
  // check above.
  EXPECT_EQ(commands.size(), 43u);
  // The catalogue holds this entry's text only without its access key, so
  // the item stays as it is in every language.
  EXPECT_EQ(untranslated, std::set<std::string_view>{"&Test YouTube playback"});
}

TEST(CommandTable, HotkeyActionsNameKnownCommands) {
  // ASSERT stops the test at once if the count differs, so the loop never runs over a list of the
  // wrong size.
  ASSERT_EQ(HotkeyActions().size(), 39u);
  for (const HotkeyAction& action : HotkeyActions()) EXPECT_NE(FindCommand(action.command), nullptr) << action.name;
}

}  // namespace
}  // namespace harkwell
