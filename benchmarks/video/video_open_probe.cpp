// One run of the video opening budget: in a fresh process, the time from
// asking the video module to open FILE to its first frame on the (null)
// video output, as the program's first video of a session (libmpv loaded and
// a player created on the way) and again with the player in place. "First
// frame" is mpv's own: with frames=1 the item ends after one frame, exactly
// as `mpv --frames=1` does, and the module then asks for the next entry.
// Usage: video_open_probe FILE   (prints "first MS" and "again MS")
#include <chrono>
#include <cstdio>
#include <thread>

#include "base/command_ids.h"
#include "support_fakes/fake_ui_port.h"
#include "video/video_module.h"

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds from the open to the module's request for the next entry.
double OpenToFirstFrame(harkwell::VideoModule& video, harkwell::testing::FakeUiPort& port, const char* file) {
  port.postedCommands.clear();
  bool failed = false;
  const Clock::time_point start = Clock::now();
  video.Open(file, harkwell::VideoStart{}, [&](bool opened) { failed = !opened; });
  for (;;) {
    port.RunQueuedTasks();
    if (failed) return -1.0;
    if (!port.postedCommands.empty() && port.postedCommands.front().command == harkwell::command::kNext) break;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    if (Clock::now() - start > std::chrono::seconds(30)) return -1.0;
  }
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  harkwell::testing::FakeUiPort port;
  harkwell::Settings settings;
  harkwell::VideoConfiguration configuration;
  configuration.libraryNames = harkwell::MpvLibraryNames(harkwell::ProcessEnvironment());
  configuration.extraOptions = {{"vo", "null"}, {"ao", "null"}, {"frames", "1"}};
  harkwell::VideoModule video(port, settings, configuration);
  const double first = OpenToFirstFrame(video, port, argv[1]);
  video.Close();
  const double again = OpenToFirstFrame(video, port, argv[1]);
  if (first < 0 || again < 0) {
    std::fprintf(stderr, "the film did not open\n");
    return 1;
  }
  std::printf("first %.1f\nagain %.1f\n", first, again);
  return 0;
}
