// Devices on a real sound server: a private PulseAudio daemon with two null
// sinks. The device list shows both and flags the default; a stream keeps
// playing when the output moves from one sink to the other (recorded from
// both sinks' monitors with parec).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "audio/output/output_engine.h"
#include "audio_output/test_signals.h"
#include "support_fakes/pulse_server.h"

namespace harkwell::audio {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using harkwell::testing::RunToEnd;
using harkwell::testing::StopProcess;

class PulseDevices : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!harkwell::testing::PulseServer::Available()) GTEST_SKIP() << "pulseaudio (with parec and pactl) is not installed";
    ASSERT_TRUE(server_.Start());
    runtime_ = server_.RuntimeFolder();
  }
  pid_t Record(const std::string& sink, const fs::path& into) { return server_.Record(sink, into); }

  harkwell::testing::PulseServer server_;
  fs::path runtime_;
};

int NumberOf(const std::vector<OutputDevice>& devices, const std::string& name) {
  for (const OutputDevice& d : devices) {
    if (d.name == name) return d.number;
  }
  return 0;
}

// Frames of `recording` (left channel) that carry the 1 kHz tone, measured in
// 0.1 s windows: the window's frequency must be 1 kHz and its level audible.
std::size_t ToneFrames(const std::vector<float>& recording) {
  constexpr std::size_t kWindow = 4410;
  std::size_t frames = 0;
  const std::vector<float> left = testing::LeftChannel(recording);
  for (std::size_t at = 0; at + kWindow <= left.size(); at += kWindow) {
    const std::vector<float> window(left.begin() + static_cast<std::ptrdiff_t>(at),
                                    left.begin() + static_cast<std::ptrdiff_t>(at + kWindow));
    if (testing::Rms(window) > 0.1 && std::abs(testing::MeasureFrequency(window, 44100) - 1000.0) < 5.0) {
      frames += kWindow;
    }
  }
  return frames;
}

TEST_F(PulseDevices, ListsBothSinksFlagsTheDefaultAndSwitchingKeepsPlaying) {
  ASSERT_EQ(RunToEnd({"pactl", "set-default-sink", "harkwell_b"}), 0);
  OutputEngine engine;
  const std::vector<OutputDevice> devices = engine.Devices();
  const int a = NumberOf(devices, "HarkwellSinkA");
  const int b = NumberOf(devices, "HarkwellSinkB");
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  for (const OutputDevice& d : devices) {
    EXPECT_TRUE(d.enabled);
    EXPECT_EQ(d.isDefault, d.number == b) << d.name;
  }

  ASSERT_EQ(engine.Start(a, OutputConfig{200, 20}), AudioError::Ok);
  auto created = engine.CreateStream(std::make_shared<testing::ToneSource>(1000.0, 44100, 2, 0.5f, std::nullopt));
  ASSERT_EQ(created.error, AudioError::Ok);
  OutputStream& stream = *created.stream;
  const fs::path recordA = runtime_ / "a.raw";
  const fs::path recordB = runtime_ / "b.raw";
  const pid_t parecA = Record("harkwell_a", recordA);
  const pid_t parecB = Record("harkwell_b", recordB);
  std::this_thread::sleep_for(300ms);  // the recorders connect
  ASSERT_TRUE(stream.Play());
  std::this_thread::sleep_for(1200ms);
  const std::int64_t beforeSwitch = stream.PositionFrames();
  ASSERT_EQ(engine.Start(b, OutputConfig{200, 20}), AudioError::Ok);
  EXPECT_EQ(engine.DeviceNumber(), b);
  std::this_thread::sleep_for(1200ms);
  // Playing, or momentarily stalled if the loaded machine let the new device
  // drain the buffer; never stopped by the switch.
  EXPECT_TRUE(stream.GetActivity() == Activity::Playing || stream.GetActivity() == Activity::Stalled);
  EXPECT_GT(stream.PositionFrames(), beforeSwitch + 22050);  // it went on playing
  ASSERT_TRUE(stream.Pause());
  std::this_thread::sleep_for(300ms);  // the recorders write out what they hold
  StopProcess(parecA);
  StopProcess(parecB);

  // Each sink carried the tone for a good part of its 1.2 s (a loaded machine
  // delays the recorders and the switch).
  EXPECT_GT(ToneFrames(testing::ReadStereoFile(recordA)), 44100u / 2);
  EXPECT_GT(ToneFrames(testing::ReadStereoFile(recordB)), 44100u / 2);
}

}  // namespace
}  // namespace harkwell::audio
