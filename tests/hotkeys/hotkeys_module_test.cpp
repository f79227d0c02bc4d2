// The hotkeys module's page actions: saved at once, an in-use combination
// said when assigned and not at start, and the Wayland note said once.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include "base/module_set.h"
#include "base/player_control.h"
#include "hotkeys/fake_grabber.h"
#include "hotkeys/hotkeys_module.h"
#include "hotkeys/virtual_keys.h"
#include "i18n/catalogue.h"
#include "i18n/ui_language.h"
#include "platform/secret_store_linux.h"
#include "settings/settings_store.h"
#include "settings/temp_folder.h"
#include "speech/announcement_queue.h"
#include "support_fakes/fake_ui_port.h"
#include "support_fakes/idle_player_control.h"

namespace harkwell {
namespace {

constexpr unsigned kCtrlAlt = hotkey_modifier::kCtrl | hotkey_modifier::kAlt;

struct IdlePlayer : testing::IdlePlayerControl {
  // Change listeners are dropped, so the player never reports anything to the module.
  void AddChangeListener(std::function<void(PlayerChange)>) override {}
};

struct RecordingOutput : SpeechOutput {
  // A "!" prefix marks an interrupting announcement and "-" one that queues, so a test checks text
  // and flag in one string.
  void Say(std::string_view text, bool interrupt) override { said.push_back((interrupt ? "!" : "-") + std::string(text)); }
  void Stop() override {}
  std::vector<std::string> said;
};

class HotkeysModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildCatalogue();
    SetUiLanguage("en");
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/harkwell-test-bus", 1);
    announcements_.AttachPort(&port_);
    announcements_.Enable();
  }
  void TearDown() override { announcements_.Shutdown(); }

  // Loads `ini`, creates the module over a grabber for `desktop` and runs
  // its start step.
  void Start(const std::string& ini, HotkeyDesktop desktop = HotkeyDesktop::kX11) {
    // Start may run twice in one test. Each call rewrites the file and replaces the store,
    // services and module.
    testing::WriteText(folder_ / "Harkwell.ini", ini);
    SettingsLoadContext context{folder_.Path(), [](std::string_view) { return std::optional<std::string>(); }, "en"};
    store_ = std::make_unique<SettingsStore>(folder_ / "Harkwell.ini",
                                             std::make_unique<LinuxSecretStore>(folder_.Path()), context);
    store_->Load();
    services_ = std::make_unique<ProgramServices>(ProgramServices{port_, *store_, queue_, player_, modules_, {}});
    auto grabber = std::make_unique<testing::FakeGrabber>();
    // The raw pointer is taken before ownership moves into the module. It stays valid only while
    // hotkeys_ holds that module.
    grabber_ = grabber.get();
    grabber_->desktop = desktop;
    // Ctrl+Alt+K belongs to another program, so any grab of it is refused.
    grabber_->heldElsewhere.insert({XK_k, kCtrlAlt});
    hotkeys_ = std::make_unique<HotkeysModule>(*services_, std::move(grabber));
    // Inside this void helper ASSERT_TRUE only returns from Start, not from the test.
    for (StartStep& step : hotkeys_->StartSteps()) ASSERT_TRUE(step.run());
  }

  std::vector<std::string> Said() {
    // Queued announcements reach output_ only when drained. `said` keeps everything spoken so far,
    // across calls.
    announcements_.Drain();
    return output_.said;
  }

  testing::TempFolder folder_;
  harkwell::testing::FakeUiPort port_;
  RecordingOutput output_;
  AnnouncementQueue announcements_{output_};
  PlayQueue queue_;
  IdlePlayer player_;
  ModuleSet modules_;
  std::unique_ptr<SettingsStore> store_;
  std::unique_ptr<ProgramServices> services_;
  testing::FakeGrabber* grabber_ = nullptr;
  std::unique_ptr<HotkeysModule> hotkeys_;
};

TEST_F(HotkeysModuleTest, PageActionsAreSavedAtOnceAndAnInUseCombinationIsSaid) {
  Start("[Hotkeys]\nCount=1\nHotkey0=3,75,0\n");
  EXPECT_TRUE(Said().empty());  // silent at start, as ever
  hotkeys_->Add(kCtrlAlt, 'P', 0);
  EXPECT_TRUE(Said().empty());
  hotkeys_->Replace(1, kCtrlAlt, 'K', 3);
  EXPECT_EQ(Said(), std::vector<std::string>{"!Hotkey in use by another program: Ctrl+Alt+K"});
  EXPECT_NE(testing::ReadText(folder_ / "Harkwell.ini").find("Count=2\nHotkey0=3,75,0\nHotkey1=3,75,3\n"),
            std::string::npos);
  hotkeys_->Remove(0);
  hotkeys_->SetEnabled(false);
  EXPECT_NE(testing::ReadText(folder_ / "Harkwell.ini").find("[Hotkeys]\nEnabled=0\nCount=1\nHotkey0=3,75,3\n"),
            std::string::npos);
  // A pressed hotkey reaches the main window as its command.
  hotkeys_->SetEnabled(true);
  hotkeys_->Replace(0, kCtrlAlt, 'P', 36);
  // After the line is re-enabled and replaced with action 36, pressing Ctrl+Alt+P posts command
  // 215 to the port.
  grabber_->Press(XK_p, kCtrlAlt);
  ASSERT_EQ(port_.postedCommands.size(), 1u);
  EXPECT_EQ(port_.postedCommands[0].command, 215);
  // The stop steps release every grab the module holds.
  for (StopStep& step : hotkeys_->StopSteps()) step.run();
  EXPECT_TRUE(grabber_->grabs.empty());
}

TEST_F(HotkeysModuleTest, AWaylandSessionIsSaidOnceAndAnXSessionNever) {
  Start("", HotkeyDesktop::kWayland);
  ASSERT_TRUE(hotkeys_->DesktopNote());
  // Asked twice, the Wayland note is said only once, without interrupt.
  hotkeys_->SayDesktopNoteOnce();
  hotkeys_->SayDesktopNoteOnce();
  const std::vector<std::string> said = Said();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0], "-" + *hotkeys_->DesktopNote());
  Start("", HotkeyDesktop::kX11);
  hotkeys_->SayDesktopNoteOnce();
  EXPECT_FALSE(hotkeys_->DesktopNote());
  // The X11 session has no note. The count stays at 1 because output_ still holds the earlier
  // Wayland text.
  EXPECT_EQ(Said().size(), 1u);
}

}  // namespace
}  // namespace harkwell
