// The tray module against a window layer that records what it was asked and
// a real settings file; what was said goes through the announcement queue.
#include "desktop/tray_module.h"

#include <gtest/gtest.h>

#include "base/command_ids.h"
#include "base/module_set.h"
#include "base/program_services.h"
#include "i18n/catalogue.h"
#include "i18n/ui_language.h"
#include "platform/secret_store_linux.h"
#include "playlist/play_queue.h"
#include "settings/settings_store.h"
#include "settings/temp_folder.h"
#include "speech/announcement_queue.h"
#include "support_fakes/fake_ui_port.h"
#include "support_fakes/idle_player_control.h"

namespace harkwell {
namespace {

// Keeps every text the queue hands to speech, in order. Said drains the queue first, so
// announcements still waiting are included.
struct RecordingOutput : SpeechOutput {
  void Say(std::string_view text, bool) override { said.emplace_back(text); }
  void Stop() override {}
  std::vector<std::string> said;
};

// A window that is shown, minimised or hidden, and an icon that is there or not.
struct FakeHost : TrayHost {
  // Each call records its effect. The icon counters let tests catch a second icon being added or a
  // removal being repeated. RestoreWindow shows and un-minimises the window in one step.
  bool TrayAvailable() override { return trayAvailable; }
  void ShowIcon() override { ++iconsAdded, iconShown = true; }
  void RemoveIcon() override { ++iconsRemoved, iconShown = false; }
  void ShowMenu(const std::vector<PopupMenuEntry>& entries) override { menus.push_back(entries); }
  bool WindowShown() override { return shown; }
  bool WindowMinimized() override { return minimized; }
  void HideWindow() override { shown = false; }
  void MinimizeWindow() override { minimized = true; }
  void RestoreWindow() override { shown = true, minimized = false, ++restores; }

  // Starting state: a tray exists, the window is shown and not minimised, and there is no icon
  // yet.
  bool trayAvailable = true;
  bool shown = true;
  bool minimized = false;
  bool iconShown = false;
  int iconsAdded = 0;
  int iconsRemoved = 0;
  int restores = 0;
  std::vector<std::vector<PopupMenuEntry>> menus;
};

class TrayModuleTest : public ::testing::Test {
 protected:
  // Builds the English catalogue so spoken and menu texts match the English strings the tests
  // compare. It also points the session bus address at a socket path that does not exist and
  // enables the announcement queue on the fake port.
  void SetUp() override {
    BuildCatalogue();
    SetUiLanguage("en");
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/harkwell-test-bus", 1);
    announcements_.AttachPort(&port_);
    announcements_.Enable();
  }
  void TearDown() override { announcements_.Shutdown(); }

  // Writes the given settings file, loads it, and builds the services and the module over it.
  // Every test calls this first, since tray_ stays null until it runs. port_, queue_, player_,
  // modules_ and store_ are declared before services_ and tray_, so they are destroyed after them.
  void Start(const std::string& ini) {
    testing::WriteText(folder_ / "Harkwell.ini", ini);
    SettingsLoadContext context{folder_.Path(), [](std::string_view) { return std::optional<std::string>(); }, "en"};
    store_ = std::make_unique<SettingsStore>(folder_ / "Harkwell.ini",
                                             std::make_unique<LinuxSecretStore>(folder_.Path()), context);
    store_->Load();
    services_ = std::make_unique<ProgramServices>(ProgramServices{port_, *store_, queue_, player_, modules_, {}});
    tray_ = std::make_unique<TrayModule>(*services_);
    tray_->AttachHost(&host_);
  }

  // The module's own route for a command or message, as the spine calls it.
  void Command(int command) {
    for (const CommandRoute& route : tray_->Commands()) {
      if (command >= route.first && command <= route.last) return route.handle(command, 0);
    }
    FAIL() << "no route for " << command;
  }
  // Delivers a mouse event to the route for message::kTrayIcon, with 1 as the first argument and
  // the event as lParam.
  void IconMessage(std::intptr_t lParam) {
    for (const MessageRoute& route : tray_->Messages()) {
      if (route.message == message::kTrayIcon) return route.handle(1, lParam);
    }
    FAIL() << "no route for the tray icon's message";
  }
  std::vector<std::string> Said() {
    announcements_.Drain();
    return output_.said;
  }

  testing::TempFolder folder_;
  harkwell::testing::FakeUiPort port_;
  RecordingOutput output_;
  AnnouncementQueue announcements_{output_};
  PlayQueue queue_;
  harkwell::testing::IdlePlayerControl player_;
  ModuleSet modules_;
  std::unique_ptr<SettingsStore> store_;
  std::unique_ptr<ProgramServices> services_;
  std::unique_ptr<TrayModule> tray_;
  FakeHost host_;
};

// With the option on, minimising hides the window and adds the icon, and after a restore and a
// second minimise iconsAdded still counts one. Every stop step belongs to the tray icon stage and
// each runs twice, yet the icon is removed once. Nothing is spoken.
TEST_F(TrayModuleTest, MinimisingHidesToOneIconThatStaysUntilShutDown) {
  Start("[Playback]\nMinimizeToTray=1\n");
  host_.minimized = true;
  tray_->OnMinimized();
  EXPECT_FALSE(host_.shown);
  EXPECT_TRUE(host_.iconShown);
  IconMessage(kTrayLeftDoubleClick);
  EXPECT_TRUE(host_.shown);
  EXPECT_FALSE(host_.minimized);
  EXPECT_TRUE(host_.iconShown);  // the icon stays after a restore

  host_.minimized = true;
  tray_->OnMinimized();
  EXPECT_FALSE(host_.shown);
  EXPECT_EQ(host_.iconsAdded, 1);

  for (const StopStep& step : tray_->StopSteps()) {
    EXPECT_EQ(step.stage, StopStage::kTrayIcon);
    step.run();
    step.run();
  }
  EXPECT_EQ(host_.iconsRemoved, 1);
  EXPECT_TRUE(Said().empty());
}

// With MinimizeToTray=0 the window stays shown and no icon appears. The test sets minimized
// itself, as the window layer would.
TEST_F(TrayModuleTest, MinimisingWithTheOptionOffOnlyMinimises) {
  Start("[Playback]\nMinimizeToTray=0\n");
  host_.minimized = true;
  tray_->OnMinimized();
  EXPECT_TRUE(host_.shown);
  EXPECT_EQ(host_.iconsAdded, 0);
}

// The settings file is empty here, and these commands still hide and restore the window. Only one
// icon is added across both hides.
TEST_F(TrayModuleTest, ToggleHidesAVisibleWindowAndBringsBackAHiddenOrMinimisedOne) {
  Start("");
  Command(command::kToggleWindow);
  EXPECT_FALSE(host_.shown);
  Command(command::kToggleWindow);
  EXPECT_TRUE(host_.shown);
  host_.minimized = true;
  Command(command::kToggleWindow);
  EXPECT_TRUE(host_.shown);
  EXPECT_FALSE(host_.minimized);
  Command(command::kHideToTray);
  EXPECT_FALSE(host_.shown);
  Command(command::kTrayRestore);
  EXPECT_TRUE(host_.shown);
  EXPECT_EQ(host_.iconsAdded, 1);
}

// Without a tray, each hide becomes a minimise while the window stays shown, and toggling treats a
// minimised window as away. The fallback happens more than once, but Said holds one announcement.
TEST_F(TrayModuleTest, WithoutATrayTheWindowIsMinimisedNeverHiddenAndTheUserIsToldOnce) {
  Start("[Playback]\nMinimizeToTray=1\n");
  host_.trayAvailable = false;
  Command(command::kHideToTray);
  EXPECT_TRUE(host_.shown);
  EXPECT_TRUE(host_.minimized);
  tray_->OnMinimized();
  Command(command::kToggleWindow);  // minimised counts as away: it comes back
  EXPECT_FALSE(host_.minimized);
  Command(command::kToggleWindow);
  EXPECT_TRUE(host_.shown);
  EXPECT_TRUE(host_.minimized);
  EXPECT_EQ(host_.iconsAdded, 0);
  EXPECT_EQ(Said(), std::vector<std::string>{"No notification area on this desktop: the window was minimized instead."});
}

// A right-button release opens the menu only once the icon exists. The entries are checked by
// command id in a fixed order, and the first entry's text keeps its ampersand.
TEST_F(TrayModuleTest, TheIconsMouseRestoresOrOpensTheMenuAndTheMenuChoiceArrivesAsItsCommand) {
  Start("");
  IconMessage(kTrayRightButtonUp);  // no icon yet: no menu
  EXPECT_TRUE(host_.menus.empty());
  Command(command::kHideToTray);
  IconMessage(513);  // a single left press is not acted on
  EXPECT_FALSE(host_.shown);
  IconMessage(kTrayRightButtonUp);
  ASSERT_EQ(host_.menus.size(), 1u);
  std::vector<int> commands;
  for (const PopupMenuEntry& entry : host_.menus[0]) commands.push_back(entry.command);
  EXPECT_EQ(commands, (std::vector<int>{command::kTrayRestore, 0, command::kPlayPause, command::kStop,
                                        command::kPrevious, command::kNext, 0, command::kTrayExit}));
  EXPECT_EQ(host_.menus[0][0].text, "&Restore");

  // PostMenuChoice and PostIconEvent only post to the port, to be handled later through the
  // routes. The choice arrives as one posted command and the icon event as a kTrayIcon message.
  tray_->PostMenuChoice(command::kPlayPause);
  tray_->PostIconEvent(kTrayLeftDoubleClick);
  ASSERT_EQ(port_.postedCommands.size(), 1u);
  EXPECT_EQ(port_.postedCommands[0].command, command::kPlayPause);
  EXPECT_EQ(port_.Messages(), std::vector<int>{message::kTrayIcon});
}

// With the host detached, the commands, the minimise notice and the icon message must do nothing
// and leave no icon, so none of them may use the missing host.
TEST_F(TrayModuleTest, NothingHappensWithoutAWindow) {
  Start("[Playback]\nMinimizeToTray=1\n");
  tray_->AttachHost(nullptr);
  Command(command::kHideToTray);
  Command(command::kToggleWindow);
  tray_->OnMinimized();
  IconMessage(kTrayRightButtonUp);
  EXPECT_FALSE(tray_->IconPresent());
}

}  // namespace
}  // namespace harkwell
