// Devices on a real sound server: a private PulseAudio daemon with two null
// sinks. The device list shows both and flags the default; a stream keeps
// playing when the output moves from one sink to the other (recorded from
// both sinks' monitors with parec).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "audio/output/output_engine.h"
#include "audio_output/test_signals.h"

extern char** environ;

// SDL 2.26's PulseAudio backend and libpulse keep a few small allocations
// (device names, the context) past SDL_QuitSubSystem; they are theirs, not
// the layer's, and would fail every sanitizer run.
extern "C" const char* __lsan_default_suppressions() { return "leak:libSDL2\nleak:libpulse\n"; }

namespace harkwell::audio {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  for (std::size_t start = 0; start <= dirs.size();) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    if (::access((dirs.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// Runs `args` with stdout into `output` (or inherited); returns the pid.
pid_t Spawn(const std::vector<std::string>& args, const fs::path& output = {}) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!output.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int RunToEnd(const std::vector<std::string>& args) {
  const pid_t pid = Spawn(args);
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void StopProcess(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
}

class PulseDevices : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("pulseaudio") || !OnPath("parec")) GTEST_SKIP() << "pulseaudio (with parec) is not installed";
    char pattern[] = "/tmp/harkwell-pulse-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    runtime_ = pattern;
    setenv("PULSE_RUNTIME_PATH", runtime_.c_str(), 1);
    setenv("PULSE_STATE_PATH", runtime_.c_str(), 1);
    setenv("PULSE_SERVER", ("unix:" + (runtime_ / "native").string()).c_str(), 1);
    setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
    const std::string socket = "module-native-protocol-unix auth-anonymous=1 socket=" + (runtime_ / "native").string();
    // norewinds: without it SDL's callback can starve for seconds on a null sink.
    ASSERT_EQ(RunToEnd({"pulseaudio", "-D", "--exit-idle-time=-1", "--disallow-exit", "-n", "--load=" + socket,
                        "--load=module-null-sink sink_name=harkwell_a norewinds=1 "
                        "sink_properties=device.description=HarkwellSinkA",
                        "--load=module-null-sink sink_name=harkwell_b norewinds=1 "
                        "sink_properties=device.description=HarkwellSinkB"}),
              0);
    std::ifstream pidFile(runtime_ / "pid");
    pidFile >> serverPid_;
    ASSERT_GT(serverPid_, 0);
  }
  void TearDown() override {
    if (serverPid_ > 0) {
      ::kill(serverPid_, SIGTERM);
      for (int i = 0; i < 100 && ::kill(serverPid_, 0) == 0; ++i) std::this_thread::sleep_for(20ms);
    }
    if (!runtime_.empty()) fs::remove_all(runtime_);
  }

  pid_t Record(const std::string& sink, const fs::path& into) {
    return Spawn({"parec", "--device=" + sink + ".monitor", "--format=float32le", "--rate=44100",
                  "--channels=2", "--raw", "--latency-msec=50"},
                 into);
  }

  fs::path runtime_;
  pid_t serverPid_ = -1;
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
