// The Options module against a real settings file, a recording port, the
// announcement queue and a stand-in for the decoding stack.
#include <gtest/gtest.h>

#include "base/audio_options.h"
#include "base/module_set.h"
#include "base/player_control.h"
#include "base/program_services.h"
#include "i18n/catalogue.h"
#include "i18n/ui_language.h"
#include "options/options_layout.h"
#include "options/options_module.h"
#include "platform/secret_store_linux.h"
#include "settings/settings_store.h"
#include "settings/temp_folder.h"
#include "speech/announcement_queue.h"
#include "support_fakes/fake_ui_port.h"
#include "support_fakes/idle_player_control.h"

namespace harkwell {
namespace {

namespace id = options_control;

// Listener registration is dropped, so the module never hears of player changes during these
// tests.
struct IdlePlayer : testing::IdlePlayerControl {
  void AddChangeListener(std::function<void(PlayerChange)>) override {}
};

// The decoding stack's side as the Options module sees it.
struct FakeStack : Module, AudioOptions {
  std::string_view Name() const override { return "stack"; }
  // Device ids 1 and 2 sit at list positions 0 and 1; the form works with positions and the module
  // must turn them back into ids, so position 1 arrives as id 2.
  std::vector<OutputDeviceChoice> OutputDevices() override { return {{1, "Speakers"}, {2, "Headphones"}}; }
  int CurrentOutputDevice() override { return 1; }
  void ApplyChangedOptions(const Settings& before, int chosenDevice) override {
    applied.push_back({before, chosenDevice});
  }
  // Only paths ending in .wav load; a load writes the path straight into the store's live values
  // through settings, which Start sets before any use.
  bool LoadImpulseResponse(const std::string& path) override {
    if (!path.ends_with(".wav")) return false;
    settings->convolutionImpulseResponse = path;
    return true;
  }
  Settings* settings = nullptr;
  std::vector<std::pair<Settings, int>> applied;
};

struct RecordingOutput : SpeechOutput {
  // Each utterance is kept with a leading "!" when it interrupts and "-" when it queues, so a test
  // can check the text and the mode together.
  void Say(std::string_view text, bool interrupt) override { said.push_back((interrupt ? "!" : "-") + std::string(text)); }
  void Stop() override {}
  std::vector<std::string> said;
};

class OptionsModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildCatalogue();
    SetUiLanguage("en");
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/harkwell-test-bus", 1);
    // The queue is attached to the fake port and enabled before any module exists, so
    // announcements made later reach output_ when Said drains it.
    announcements_.AttachPort(&port_);
    announcements_.Enable();
  }
  void TearDown() override {
    announcements_.Shutdown();
    SetUiLanguage("en");
  }

  // Start writes the given ini text, loads a store whose environment lookup finds nothing,
  // optionally adds the fake stack, and builds the module with a lookup that answers HOME with the
  // temporary folder; that is why an empty recording folder becomes folder/Music.
  void Start(const std::string& ini, bool withStack) {
    testing::WriteText(folder_ / "Harkwell.ini", ini);
    SettingsLoadContext context{folder_.Path(), [](std::string_view) { return std::optional<std::string>(); }, "en"};
    store_ = std::make_unique<SettingsStore>(folder_ / "Harkwell.ini",
                                             std::make_unique<LinuxSecretStore>(folder_.Path()), context);
    store_->Load();
    if (withStack) {
      auto stack = std::make_unique<FakeStack>();
      stack_ = stack.get();
      // The stack points at the store's own values, so a loaded impulse response changes what the
      // store will save.
      stack_->settings = &store_->Values();
      modules_.Add(std::move(stack));
    }
    services_ = std::make_unique<ProgramServices>(ProgramServices{port_, *store_, queue_, player_, modules_, {}});
    options_ = std::make_unique<OptionsModule>(*services_, [this](std::string_view name) -> std::optional<std::string> {
      if (name == "HOME") return folder_.Path().string();
      return std::nullopt;
    });
  }

  std::string Ini() {
    store_->Flush();  // saves are written on a thread of their own
    return testing::ReadText(folder_ / "Harkwell.ini");
  }
  std::vector<std::string> Said() {
    // Drain runs first so announcements still waiting in the queue have reached output_ before its
    // list is read.
    announcements_.Drain();
    return output_.said;
  }

  testing::TempFolder folder_;
  harkwell::testing::FakeUiPort port_;
  RecordingOutput output_;
  // output_ is declared above announcements_, so it already exists when the queue is built around
  // it.
  AnnouncementQueue announcements_{output_};
  PlayQueue queue_;
  IdlePlayer player_;
  ModuleSet modules_;
  FakeStack* stack_ = nullptr;
  std::unique_ptr<SettingsStore> store_;
  std::unique_ptr<ProgramServices> services_;
  std::unique_ptr<OptionsModule> options_;
};

TEST_F(OptionsModuleTest, OpeningFillsAnEmptyRecordingFolderAndListsTheDevices) {
  Start("", true);
  const OptionsForm form = options_->Open();
  // Open writes the filled-in folder into the store itself, not only into the form; a path that is
  // already set is shown as it stands.
  EXPECT_EQ(store_->Values().recordingPath, (folder_ / "Music").string());
  EXPECT_EQ(form.texts.at(id::kRecordingPath), (folder_ / "Music").string());
  EXPECT_EQ(form.entries.at(id::kOutputDevice), (std::vector<std::string>{"Speakers", "Headphones"}));
  // The choice is the list position of CurrentOutputDevice's id 1, which is position 0.
  EXPECT_EQ(form.choices.at(id::kOutputDevice), 0);
  store_->Values().recordingPath = "/srv/recordings";
  EXPECT_EQ(options_->Open().texts.at(id::kRecordingPath), "/srv/recordings");
}

TEST_F(OptionsModuleTest, OkTellsTheStackWhatChangedAndSavesTheFile) {
  Start("[Playback]\nAllowAmplify=1\nVolume=150\n", true);
  OptionsForm form = options_->Open();
  form.checks[id::kAllowAmplify] = false;
  form.choices[id::kOutputDevice] = 1;
  form.texts[id::kEqMid] = "300";
  bool translated = false;
  options_->Confirm(form, [&] { translated = true; });
  // The stack sees the settings from before the change: amplification still allowed and Volume=150
  // read as 1.5, with position 1 turned into device id 2.
  ASSERT_EQ(stack_->applied.size(), 1u);
  EXPECT_TRUE(stack_->applied[0].first.allowAmplify);
  EXPECT_DOUBLE_EQ(stack_->applied[0].first.volume, 1.5);
  EXPECT_EQ(stack_->applied[0].second, 2);
  // The language did not change, so the translation callback is not run and no notice is shown.
  EXPECT_FALSE(translated);
  EXPECT_TRUE(port_.shown.empty());
  EXPECT_NE(Ini().find("AllowAmplify=0"), std::string::npos);
  // The text "300" is stored as a number and written back with one decimal.
  EXPECT_NE(Ini().find("EQMidFreq=300.0"), std::string::npos);
}

TEST_F(OptionsModuleTest, WithoutTheStackTheVolumeObeysTheLimitAndTheLanguageChangesAtOnce) {
  Start("[Playback]\nAllowAmplify=1\nVolume=150\n", false);
  OptionsForm form = options_->Open();
  form.checks[id::kAllowAmplify] = false;
  form.choices[id::kLanguage] = 1;
  bool translated = false;
  options_->Confirm(form, [&] { translated = true; });
  // With no stack to apply it, turning amplification off brings the volume of 1.5 down to the 1.0
  // limit at once, which is saved as Volume=100.
  EXPECT_DOUBLE_EQ(store_->Values().volume, 1.0);
  // Language choice 1 is French here; the callback runs and the notice is already shown in French,
  // under the program's name as caption.
  EXPECT_TRUE(translated);
  EXPECT_EQ(CurrentUiLanguage(), "fr");
  ASSERT_EQ(port_.shown.size(), 1u);
  EXPECT_EQ(port_.shown[0].text, "Le changement de langue prendra pleinement effet après le redémarrage.");
  EXPECT_EQ(port_.shown[0].caption, "Harkwell");
  EXPECT_NE(Ini().find("Language=fr"), std::string::npos);
  EXPECT_NE(Ini().find("Volume=100"), std::string::npos);
}

TEST_F(OptionsModuleTest, AnImpulseResponseIsStoredAtOnceOnlyWhenItLoads) {
  Start("", true);
  // A failed load shows the message with the path on its own line and saves nothing; a successful
  // one is in the file at once, without any Confirm.
  EXPECT_FALSE(options_->UseImpulseResponse("/tmp/notes.txt"));
  ASSERT_EQ(port_.shown.size(), 1u);
  EXPECT_EQ(port_.shown[0].text, "The impulse response file could not be read.\n/tmp/notes.txt");
  EXPECT_EQ(Ini().find("ConvolutionIR"), std::string::npos);
  EXPECT_TRUE(options_->UseImpulseResponse("/tmp/hall.wav"));
  EXPECT_NE(Ini().find("ConvolutionIR=/tmp/hall.wav"), std::string::npos);
}

TEST_F(OptionsModuleTest, CommandsOpenTheDialogTheAuditAndTheOrderResetSpeaks) {
  Start("", false);
  // Each route is called with its first command id; together they must open dialog 500 once and
  // show the audit once in a read-only prompt.
  for (const CommandRoute& route : options_->Commands()) route.handle(route.first, 0);
  EXPECT_EQ(port_.dialogs, std::vector<int>{500});
  ASSERT_EQ(port_.prompts.size(), 1u);
  EXPECT_EQ(port_.prompts[0].caption, "Layout audit");
  EXPECT_TRUE(port_.prompts[0].readOnly);
  EXPECT_NE(port_.prompts[0].text.find("Page 13: MIDI"), std::string::npos);
  options_->ResetListOrder();
  // The reset is spoken interrupting whatever is being said, as the leading "!" shows.
  EXPECT_EQ(Said(), std::vector<std::string>{"!Order reset to alphabetical"});
}

}  // namespace
}  // namespace harkwell
