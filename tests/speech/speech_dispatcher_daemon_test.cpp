// Against a real speech-dispatcher, private to the test: its one output
// module runs a script that writes each text it is given to a file and takes
// a second "speaking" it. A screen reader's key echo comes at MESSAGE
// priority and cancels whatever TEXT is still waiting; what the program queues
// without interrupt must survive it.
#include <gtest/gtest.h>
#include <libspeechd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include "platform/speech_dispatcher_output.h"

namespace harkwell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kDaemon = "/usr/bin/speech-dispatcher";

class PrivateSpeechDispatcher {
 public:
  explicit PrivateSpeechDispatcher(const fs::path& folder) : folder_(folder) {
    fs::create_directories(folder / "conf" / "modules");
    fs::create_directories(folder / "log");
    // No sound card is needed: the module only writes the text down.
    std::ofstream(folder / "conf" / "speechd.conf") << "LogLevel 3\n"
                                                   << "LogDir \"" << (folder / "log").string() << "\"\n"
                                                   << "AudioOutputMethod \"alsa\"\nAudioALSADevice \"null\"\n"
                                                   << "AddModule \"logger\" \"sd_generic\" \"logger.conf\"\n"
                                                   << "DefaultModule logger\nDefaultLanguage \"en\"\n";
    std::ofstream(folder / "conf" / "modules" / "logger.conf")
        << "GenericExecuteSynth \"echo \\'$DATA\\' >> " << Spoken().string() << "; sleep 1\"\n"
        << "AddVoice \"en\" \"male1\" \"logger\"\nGenericLanguage \"en\" \"en\" \"utf-8\"\n";
    const std::string conf = (folder / "conf").string();
    const std::string socket = (folder / "socket").string();
    // A pid file of its own: another daemon (a screen reader's, a desktop
    // test's) would otherwise make this one stop as "already running".
    const std::string pidFile = (folder / "pid").string();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setpgid(0, 0);  // its output modules go with it
      ::execl(kDaemon, kDaemon, "-s", "-t", "0", "-C", conf.c_str(), "-S", socket.c_str(), "-P", pidFile.c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    if (pid_ > 0) ::setpgid(pid_, pid_);  // whichever of the two runs first
    for (int wait = 0; wait < 100 && !fs::exists(socket); ++wait) std::this_thread::sleep_for(50ms);
    ::setenv("SPEECHD_ADDRESS", ("unix_socket:" + socket).c_str(), 1);
  }
  // The daemon sometimes ignores SIGTERM while a module speaks: after a
  // grace period the whole group is killed, so the suite never hangs here.
  ~PrivateSpeechDispatcher() {
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGTERM);
    for (int wait = 0; wait < 60; ++wait) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
      std::this_thread::sleep_for(50ms);
    }
    ::kill(-pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  PrivateSpeechDispatcher(const PrivateSpeechDispatcher&) = delete;
  PrivateSpeechDispatcher& operator=(const PrivateSpeechDispatcher&) = delete;

  bool Running() const { return pid_ > 0 && fs::exists(folder_ / "socket"); }
  fs::path Spoken() const { return folder_ / "spoken.log"; }
  std::string SpokenText() const {
    std::ifstream log(Spoken());
    return {std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()};
  }
  // Waits (a generous limit only keeps a broken build from hanging the suite).
  bool WaitForSpoken(const std::string& text) const {
    for (int wait = 0; wait < 200; ++wait) {
      if (SpokenText().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

 private:
  fs::path folder_;
  pid_t pid_ = -1;
};

TEST(SpeechDispatcherDaemon, QueuedAnnouncementsSurviveTheScreenReadersKeyEcho) {
  if (!fs::exists(kDaemon)) GTEST_SKIP() << "speech-dispatcher is not installed";
  const fs::path folder = fs::temp_directory_path() / ("harkwell-speechd-daemon-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  {
    PrivateSpeechDispatcher daemon(folder);
    ASSERT_TRUE(daemon.Running());
    // The screen reader: another client of the same daemon.
    char* error = nullptr;
    SPDConnection* screenReader = spd_open2("orca", "main", nullptr, SPD_MODE_SINGLE, nullptr, 1, &error);
    std::free(error);
    ASSERT_NE(screenReader, nullptr);
    SpeechDispatcherOptions options;
    options.screenReaderRunning = [] { return true; };
    SpeechDispatcherOutput output(options);

    // A key is echoed; while that is said, the program queues a time; the
    // next key is echoed.
    ASSERT_GE(spd_say(screenReader, SPD_MESSAGE, "control"), 0);
    ASSERT_TRUE(daemon.WaitForSpoken("control"));
    output.Say("0:42", false);
    std::this_thread::sleep_for(300ms);  // the worker hands it over; the echo is still being said
    ASSERT_GE(spd_say(screenReader, SPD_MESSAGE, "shift"), 0);
    ASSERT_TRUE(daemon.WaitForSpoken("shift"));
    const std::string spoken = daemon.SpokenText();
    EXPECT_NE(spoken.find("0:42"), std::string::npos) << spoken;
    output.Shutdown();
    spd_close(screenReader);
  }
  fs::remove_all(folder);
}

}  // namespace
}  // namespace harkwell
