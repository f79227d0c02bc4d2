// A real output engine on SDL's disk driver, which writes exactly what the
// device callback produced into a file, for tests that check what was heard;
// and the waits those tests use, counted in frames heard where they can be so
// a loaded machine slows a test but cannot fail it.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/output/output_engine.h"
#include "audio_output/test_signals.h"

namespace harkwell::audio::testing {

// A buffer long enough that a loaded machine does not starve the mixing thread
// into an underrun (which would put silence into the captured audio).
inline constexpr OutputConfig kDiskTestConfig{300, 20};

inline bool WaitFor(const std::function<bool()>& condition,
                    std::chrono::milliseconds limit = std::chrono::milliseconds(8000)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Waits until the device has played `frames` more of the stream.
inline bool WaitHeard(const OutputStream& stream, std::int64_t frames) {
  const std::int64_t from = stream.PositionFrames();
  return WaitFor([&] { return stream.PositionFrames() >= from + frames; });
}

// The engine writing into a file of its own, in a folder named after the
// running test; the folder goes with the object.
class DiskDevice {
 public:
  explicit DiskDevice(const std::string& prefix)
      : directory_(std::filesystem::temp_directory_path() /
                   (prefix + "-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name())),
        file_(directory_ / "device.raw") {
    std::filesystem::create_directories(directory_);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file_.c_str(), 1);
    engine_ = std::make_unique<OutputEngine>();
  }
  ~DiskDevice() {
    engine_.reset();
    std::filesystem::remove_all(directory_);
  }
  DiskDevice(const DiskDevice&) = delete;
  DiskDevice& operator=(const DiskDevice&) = delete;

  AudioError Start() { return engine_->Start(OutputEngine::kDefaultDevice, kDiskTestConfig); }
  // Closes the device, so the file holds everything the callback produced.
  std::vector<float> Captured() {
    engine_->Release();
    return ReadStereoFile(file_);
  }
  OutputEngine& Engine() { return *engine_; }
  const std::filesystem::path& File() const { return file_; }
  // A folder for the test's own files, removed with the device.
  const std::filesystem::path& Folder() const { return directory_; }

 private:
  std::filesystem::path directory_;
  std::filesystem::path file_;
  std::unique_ptr<OutputEngine> engine_;
};

}  // namespace harkwell::audio::testing
