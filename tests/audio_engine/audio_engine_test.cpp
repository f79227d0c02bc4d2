// Engine start-up and devices on a real sound server (a private PulseAudio
// with two null sinks): the device named in the settings is used, a missing
// one falls back silently, the menu checks the device in use, and a switch is
// announced and saved. Without any driver the start fails with its message.
#include <gtest/gtest.h>

#include "audio/engine/audio_engine.h"
#include "i18n/catalogue.h"
#include "speech/announcement_queue.h"
#include "support_fakes/fake_ui_port.h"
#include "support_fakes/pulse_server.h"

namespace harkwell::audio {
namespace {

// Records each utterance with "!" in front when it interrupts and "-" when it does not.
struct RecordingOutput : SpeechOutput {
  void Say(std::string_view text, bool interrupt) override { said.push_back((interrupt ? "!" : "-") + std::string(text)); }
  void Stop() override {}
  std::vector<std::string> said;
};

class AudioEngineTest : public ::testing::Test {
 protected:
  // The catalogue is built before anything speaks, and the queue is attached to the fake port and
  // enabled before any engine is made.
  void SetUp() override {
    BuildCatalogue();
    announcements_.AttachPort(&port_);
    announcements_.Enable();
  }
  // The queue is shut down at the end of every test so that nothing is left to speak after the
  // fixture is gone.
  void TearDown() override { announcements_.Shutdown(); }

  std::vector<std::string> Spoken() {
    // Drain flushes queued announcements into output_ before it is read.
    announcements_.Drain();
    return output_.said;
  }
  int NumberOf(AudioEngine& engine, const std::string& name) {
    for (const OutputDevice& device : engine.Output().Devices()) {
      if (device.name == name) return device.number;
    }
    // 0 means not listed; the tests assert greater than 0 before using a number.
    return 0;
  }

  testing::FakeUiPort port_;
  RecordingOutput output_;
  // Declared after output_, so the output it refers to is already constructed.
  AnnouncementQueue announcements_{output_};
  Settings settings_;
  int saves_ = 0;
};

TEST_F(AudioEngineTest, StartsOnTheNamedDeviceAndSwitchesFromTheMenu) {
  if (!testing::PulseServer::Available()) GTEST_SKIP() << "pulseaudio is not installed";
  testing::PulseServer server;
  ASSERT_TRUE(server.Start());
  // The server's default sink is B, so starting on A shows the saved name wins over the default.
  ASSERT_EQ(testing::RunToEnd({"pactl", "set-default-sink", "harkwell_b"}), 0);

  settings_.deviceName = "HarkwellSinkA";
  AudioEngine engine(port_, settings_, [this] { ++saves_; });
  ASSERT_TRUE(engine.Start());
  const int a = NumberOf(engine, "HarkwellSinkA");
  const int b = NumberOf(engine, "HarkwellSinkB");
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  EXPECT_EQ(engine.DeviceNumber(), a);
  EXPECT_EQ(engine.FindDeviceByName("HarkwellSinkB"), b);
  // -1 marks a name that is not found; the lowercase spelling shows that case matters.
  EXPECT_EQ(engine.FindDeviceByName("harkwellsinkb"), -1);  // names compare exactly
  EXPECT_EQ(engine.DeviceNameOf(0), "");

  // Menu commands are 5000 plus the device number; the fake port answers with B's command.
  port_.popupChoice = 5000 + b;
  engine.ShowDeviceMenu();
  ASSERT_EQ(port_.popupMenus.size(), 1u);
  for (const PopupMenuEntry& entry : port_.popupMenus[0]) {
    // The menu is built before the choice, so only A is checked.
    EXPECT_EQ(entry.checked, entry.command == 5000 + a) << entry.text;
  }
  EXPECT_EQ(engine.DeviceNumber(), b);
  EXPECT_EQ(settings_.deviceName, "HarkwellSinkB");
  EXPECT_EQ(saves_, 1);
  // The switch is announced once, interrupting, and saved once.
  EXPECT_EQ(Spoken(), std::vector<std::string>{"!Switched to HarkwellSinkB"});

  engine.SwitchToDevice(99);  // not in the list: nothing happens
  EXPECT_EQ(saves_, 1);
  engine.Stop();
}

TEST_F(AudioEngineTest, AMissingDeviceFallsBackToTheDefaultWhichTheMenuChecks) {
  if (!testing::PulseServer::Available()) GTEST_SKIP() << "pulseaudio is not installed";
  testing::PulseServer server;
  ASSERT_TRUE(server.Start());
  ASSERT_EQ(testing::RunToEnd({"pactl", "set-default-sink", "harkwell_b"}), 0);

  // The unknown name must lead to no message box, number -1, and a cleared setting that is not
  // saved.
  settings_.deviceName = "Headphones that were unplugged";
  AudioEngine engine(port_, settings_, [this] { ++saves_; });
  ASSERT_TRUE(engine.Start());
  EXPECT_TRUE(port_.shown.empty());
  EXPECT_EQ(engine.DeviceNumber(), -1);
  EXPECT_EQ(settings_.deviceName, "");
  engine.ShowDeviceMenu();  // the fake port chooses nothing
  ASSERT_EQ(port_.popupMenus.size(), 1u);
  for (const PopupMenuEntry& entry : port_.popupMenus[0]) {
    // The menu checks whichever device is the server default, listed under the name that Devices
    // gives it.
    EXPECT_EQ(entry.checked, entry.text == "HarkwellSinkB") << entry.text;
  }
  EXPECT_EQ(saves_, 0);
}

TEST_F(AudioEngineTest, NoUsableDriverStopsTheStartWithItsMessage) {
  // The variable stays set for the rest of the process, so any later engine start in the same run
  // would see it too.
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  AudioEngine engine(port_, settings_, [this] { ++saves_; });
  EXPECT_FALSE(engine.Start());
  ASSERT_EQ(port_.shown.size(), 1u);
  // The message, caption and error icon are the only things shown, once each.
  EXPECT_EQ(port_.shown[0].text, "Failed to initialize BASS audio library.");
  EXPECT_EQ(port_.shown[0].caption, "Harkwell");
  EXPECT_EQ(port_.shown[0].icon, MessageIcon::Error);
}

}  // namespace
}  // namespace harkwell::audio
