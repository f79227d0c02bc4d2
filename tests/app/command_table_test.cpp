// The command tables agree with each other, with the dispatcher and with the
// catalogue: a number in one place is never missing from another.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "app/application.h"
#include "base/command_table.h"
#include "app/unwired_commands.h"
#include "i18n/catalogue.h"

namespace harkwell {
namespace {

bool InRanges(int command, auto&& ranges) {
  for (const auto& range : ranges) {
    if (command >= range.first && command <= range.last) return true;
  }
  return false;
}

TEST(CommandTable, EveryCommandIsEitherDispatchedOrListedAsWaitingNeverBoth) {
  for (const CommandInfo& row : CommandTable()) {
    for (int command = row.first; command <= row.last; ++command) {
      const bool routed = InRanges(command, Application::CommandRoutes());
      const bool waiting = InRanges(command, kUnwiredCommands);
      EXPECT_NE(routed, waiting) << "command " << command;
    }
  }
  for (const auto& route : Application::CommandRoutes()) {
    EXPECT_NE(FindCommand(route.first), nullptr) << "route for unknown command " << route.first;
  }
  for (const UnwiredRange& range : kUnwiredCommands) {
    EXPECT_NE(FindCommand(range.first), nullptr) << range.waitsFor;
  }
}

TEST(CommandTable, KeysAreUniqueAndSendKnownCommands) {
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
  EXPECT_EQ(CommandForKey(kAlt, 'H'), 0);
}

TEST(CommandTable, MenuItemsSendKnownCommandsAndAreCatalogueKeys) {
  BuildCatalogue();
  std::set<int> commands;
  std::set<std::string_view> untranslated;
  for (const MenuPopup& popup : MainMenu()) {
    EXPECT_NE(FindCatalogueText(UiLanguage::French, popup.title), nullptr) << popup.title;
    for (const MenuItem& item : popup.items) {
      if (item.kind == MenuItemKind::Separator) continue;
      if (FindCatalogueText(UiLanguage::French, item.text) == nullptr) untranslated.insert(item.text);
      if (item.kind == MenuItemKind::RecentFiles) continue;
      EXPECT_NE(FindCommand(item.command), nullptr) << item.text;
      EXPECT_TRUE(commands.insert(item.command).second) << "menu entry twice: " << item.text;
    }
  }
  EXPECT_EQ(commands.size(), 43u);
  // The catalogue holds this entry's text only without its access key, so
  // the item stays as it is in every language.
  EXPECT_EQ(untranslated, std::set<std::string_view>{"&Test YouTube playback"});
}

TEST(CommandTable, HotkeyActionsNameKnownCommands) {
  ASSERT_EQ(HotkeyActions().size(), 39u);
  for (const HotkeyAction& action : HotkeyActions()) EXPECT_NE(FindCommand(action.command), nullptr) << action.name;
}

}  // namespace
}  // namespace harkwell
