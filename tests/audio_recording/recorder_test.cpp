// Recording what plays, through SDL's disk driver: a known tone recorded in
// every format and decoded back, the end of the stream finishing the file,
// the WAV fallback, and the failures a user can meet.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/mount.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "audio/decode/stream_factory.h"
#include "audio/output/output_engine.h"
#include "audio/recording/recorder.h"
#include "audio_output/test_signals.h"
#include "i18n/ui_language.h"
#include "settings/settings.h"

namespace harkwell::audio {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::MeasureFrequency;
using testing::Rms;
using testing::ToneSource;

constexpr int kRate = 44100;
constexpr double kToneHz = 1000.0;
// A sine of amplitude 0.5 has an RMS of 0.5/√2, about 0.354, the reference level ExpectTone
// compares against.
constexpr float kAmplitude = 0.5f;

// The condition is checked at least once before the deadline is looked at, then every 10 ms; false
// means it was still false when the limit, 10 s by default, ran out.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 10000ms) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// Everything a recorder said and showed.
struct Heard {
  std::vector<std::string> spoken;
  std::vector<std::string> warnings;
  std::vector<std::string> errors;
  int statusRefreshes = 0;

  // The callbacks capture this Heard's address, so the Heard must outlive its recorder; assigning
  // a fresh Heard to the same variable, as the failure test does, keeps them pointing at the new
  // contents.
  RecorderNotices Notices() {
    return {[this](std::string_view t) { spoken.emplace_back(t); },
            [this](std::string_view t) { warnings.emplace_back(t); },
            [this](std::string_view t) { errors.emplace_back(t); }, [this] { ++statusRefreshes; }, {}};
  }
};

struct Decoded {
  std::vector<float> left;
  int sampleRate = 0;
  int channels = 0;
};

// Reads the whole file in blocks of 4096 frames until Read returns zero, keeping only the first
// (left) sample of each frame; a file that cannot be opened gives nullopt.
std::optional<Decoded> Decode(const fs::path& path) {
  OpenResult opened = OpenFileStream(path);
  if (!opened) return std::nullopt;
  Decoded decoded;
  const StreamFormat format = opened.stream->Format();
  decoded.sampleRate = format.sampleRate;
  decoded.channels = format.channels;
  std::vector<float> block(4096 * static_cast<std::size_t>(format.channels));
  while (const std::size_t frames = opened.stream->Read(block.data(), 4096)) {
    for (std::size_t f = 0; f < frames; ++f) decoded.left.push_back(block[f * static_cast<std::size_t>(format.channels)]);
  }
  return decoded;
}

class RecordingTest : public ::testing::Test {
 protected:
  // The English UI language makes the spoken and shown texts comparable with the literals below;
  // SDL's disk driver sends the engine's output to /dev/null, so no sound device is needed.
  void SetUp() override {
    SetUiLanguage("en");
    directory_ = fs::temp_directory_path() /
                 ("harkwell-recording-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(directory_);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    engine_ = std::make_unique<OutputEngine>();
    ASSERT_EQ(engine_->Start(OutputEngine::kDefaultDevice, OutputConfig{300, 20}), AudioError::Ok);
    // A folder that does not exist yet, ending in a separator.
    settings_.recordingPath = (directory_ / "out").string() + "/";
    settings_.recordingTemplate = "take";
  }
  void TearDown() override {
    // The engine is destroyed before the folder is removed, so nothing is still playing into or
    // writing a file that is being deleted.
    engine_.reset();
    fs::remove_all(directory_);
  }

  std::unique_ptr<OutputStream> ToneStream(std::optional<std::int64_t> frames) {
    CreatedStream created = engine_->CreateStream(std::make_shared<ToneSource>(kToneHz, kRate, 2, kAmplitude, frames));
    EXPECT_EQ(created.error, AudioError::Ok);
    return std::move(created.stream);
  }
  // Plays the stream to its end, in real time.
  static void PlayToEnd(OutputStream& stream) {
    std::atomic<bool> ended{false};
    const SyncId sync = stream.AddEndSync([&] { ended = true; });
    ASSERT_TRUE(stream.Play());
    ASSERT_TRUE(WaitFor([&] { return ended.load(); }));
    stream.RemoveSync(sync);
  }

  fs::path directory_;
  std::unique_ptr<OutputEngine> engine_;
  Settings settings_;
};

// Checks a decoded recording against the tone that was played.
void ExpectTone(const Decoded& decoded, std::int64_t playedFrames, std::int64_t frameTolerance,
                double levelToleranceDb) {
  EXPECT_EQ(decoded.sampleRate, kRate);
  EXPECT_EQ(decoded.channels, 2);
  EXPECT_NEAR(static_cast<double>(decoded.left.size()), static_cast<double>(playedFrames),
              static_cast<double>(frameTolerance));
  // The middle, clear of any encoder's start and end ramps.
  const std::vector<float> middle(decoded.left.begin() + kRate / 2, decoded.left.end() - kRate / 2);
  EXPECT_NEAR(MeasureFrequency(middle, kRate), kToneHz, 0.05);
  // Level in decibels against the tone's RMS: a tolerance of 0.5 dB accepts an RMS ratio between
  // about 0.944 and 1.059.
  EXPECT_NEAR(20.0 * std::log10(Rms(middle) / (kAmplitude / std::sqrt(2.0))), 0.0, levelToleranceDb);
}

TEST_F(RecordingTest, EveryFormatRecordsTheToneThatPlayed) {
  struct Format {
    int setting;
    const char* extension;
    std::int64_t frameTolerance;  // one encoder frame
    double levelToleranceDb;
  };
  // LAME itself gives this tone back 0.26 dB low (the ffmpeg command does
  // the same): lossy formats get half a decibel.
  const Format formats[] = {
      {0, ".wav", 0, 0.01}, {1, ".mp3", 1152, 0.5}, {2, ".ogg", 2048, 0.5}, {3, ".flac", 4608, 0.01}};
  // Three seconds, 132300 frames, a length ToneSource ends at exactly.
  constexpr std::int64_t kPlayed = 3 * kRate;
  auto stream = ToneStream(kPlayed);

  // One playback feeds four recorders, one per format.
  Heard heard;
  std::vector<std::unique_ptr<Recorder>> recorders;
  // The settings are read when ToggleRecording starts a recording, so changing recordingFormat
  // between calls gives each of the four recorders on the one stream its own format, which the
  // extension check confirms.
  for (const Format& format : formats) {
    settings_.recordingFormat = format.setting;
    recorders.push_back(std::make_unique<Recorder>(heard.Notices()));
    recorders.back()->ToggleRecording(stream.get(), settings_);
    ASSERT_TRUE(recorders.back()->IsRecording());
  }
  PlayToEnd(*stream);
  // A second toggle on each running recorder stops it.
  for (auto& recorder : recorders) recorder->ToggleRecording(stream.get(), settings_);

  EXPECT_TRUE(heard.warnings.empty());
  EXPECT_TRUE(heard.errors.empty());
  // All four recorders share one Heard, so the announcements must come as four starts, then four
  // stops, in that order.
  std::vector<std::string> expected(4, "Recording started");
  expected.insert(expected.end(), 4, "Recording stopped");
  EXPECT_EQ(heard.spoken, expected);
  for (std::size_t i = 0; i < std::size(formats); ++i) {
    SCOPED_TRACE(formats[i].extension);
    EXPECT_FALSE(recorders[i]->IsRecording());
    EXPECT_EQ(recorders[i]->DroppedFrames(), 0u);
    const fs::path path = recorders[i]->FilePath();
    EXPECT_EQ(path.parent_path(), directory_ / "out");  // the missing folder was created
    EXPECT_EQ(path.extension(), formats[i].extension);
    const std::optional<Decoded> decoded = Decode(path);
    ASSERT_TRUE(decoded);
    ExpectTone(*decoded, kPlayed, formats[i].frameTolerance, formats[i].levelToleranceDb);
  }
}

TEST_F(RecordingTest, TheEndOfTheStreamFinishesTheFileAndTheFlagWaitsForTheNextToggle) {
  constexpr std::int64_t kPlayed = kRate;
  auto stream = ToneStream(kPlayed);
  Heard heard;
  Recorder recorder(heard.Notices());
  // Because the FLAC length is written only at the end, a header reporting all 44100 frames proves
  // the file was finished.
  settings_.recordingFormat = 3;  // FLAC: its length is written only when the file is finished
  recorder.ToggleRecording(stream.get(), settings_);
  EXPECT_TRUE(recorder.WritingFile());
  PlayToEnd(*stream);

  // Finished without a stop: the length in the header is the whole tone.
  std::optional<Decoded> decoded;
  // Polled, since the finished header may appear only some time after PlayToEnd returns.
  EXPECT_TRUE(WaitFor([&] {
    OpenResult opened = OpenFileStream(recorder.FilePath());
    return opened && opened.stream->LengthFrames() == kPlayed;
  }));
  EXPECT_TRUE(recorder.IsRecording());
  EXPECT_FALSE(recorder.WritingFile());  // the flag stays, the file is done
  decoded = Decode(recorder.FilePath());
  ASSERT_TRUE(decoded);
  EXPECT_EQ(static_cast<std::int64_t>(decoded->left.size()), kPlayed);

  recorder.ToggleRecording(stream.get(), settings_);
  EXPECT_FALSE(recorder.IsRecording());
  EXPECT_EQ(heard.spoken, (std::vector<std::string>{"Recording started", "Recording stopped"}));
  // Two status refreshes in all, across the start, the stream's end and the stop.
  EXPECT_EQ(heard.statusRefreshes, 2);
}

TEST_F(RecordingTest, ClosingTheStreamFinishesTheFileAndStopOnlyAnnounces) {
  auto stream = ToneStream(std::nullopt);  // endless, like a radio station
  Heard heard;
  Recorder recorder(heard.Notices());
  settings_.recordingFormat = 0;
  recorder.ToggleRecording(stream.get(), settings_);
  ASSERT_TRUE(stream->Play());
  // Half a second of the endless tone, 22050 frames, is played before the stream closes.
  ASSERT_TRUE(WaitFor([&] { return stream->PositionFrames() >= kRate / 2; }));
  EXPECT_TRUE(recorder.WritingFile());
  // StreamClosing is called while the stream still exists and must leave the file finished before
  // the stream is destroyed.
  recorder.StreamClosing(*stream);
  stream.reset();
  EXPECT_FALSE(recorder.WritingFile());

  const std::optional<Decoded> decoded = Decode(recorder.FilePath());
  ASSERT_TRUE(decoded);
  EXPECT_GE(decoded->left.size(), static_cast<std::size_t>(kRate / 2));
  EXPECT_NEAR(MeasureFrequency(decoded->left, kRate), kToneHz, 0.05);
  EXPECT_TRUE(recorder.IsRecording());
  // With the file already finished, StopRecording only clears the flag and announces; a second
  // call finds nothing running and stays silent.
  recorder.StopRecording();
  EXPECT_FALSE(recorder.IsRecording());
  EXPECT_EQ(heard.spoken, (std::vector<std::string>{"Recording started", "Recording stopped"}));
  recorder.StopRecording();  // nothing runs: says nothing
  EXPECT_EQ(heard.spoken.size(), 2u);
}

TEST_F(RecordingTest, AMissingEncoderFallsBackToWavWithItsWarning) {
  struct Case {
    int format;
    const char* warning;
  };
  const Case cases[] = {{1, "MP3 encoding failed.\nFalling back to WAV format."},
                        {2, "OGG encoding failed.\nFalling back to WAV format."},
                        {3, "FLAC encoding failed.\nFalling back to WAV format."}};
  auto stream = ToneStream(std::nullopt);
  RecorderOptions options;
  // The names are indexed by the format setting; index 0, WAV, has none, and the other three name
  // codecs that cannot be opened, forcing the fallback.
  options.codecNames = {nullptr, "missing_mp3", "missing_vorbis", "missing_flac"};
  ASSERT_TRUE(stream->Play());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    Heard heard;
    Recorder recorder(heard.Notices(), options);
    settings_.recordingFormat = c.format;
    recorder.ToggleRecording(stream.get(), settings_);
    EXPECT_TRUE(recorder.IsRecording());
    EXPECT_EQ(heard.warnings, std::vector<std::string>{c.warning});
    EXPECT_EQ(heard.spoken, std::vector<std::string>{"Recording started"});
    // WAV data carries the WAV extension, whatever format was asked for.
    EXPECT_EQ(recorder.FilePath().extension(), ".wav");
    // Each case waits for a quarter second more of playback, 11025 frames, so the fallback file
    // has data to decode.
    const std::int64_t from = stream->PositionFrames();
    ASSERT_TRUE(WaitFor([&] { return stream->PositionFrames() >= from + kRate / 4; }));
    recorder.StopRecording();
    const std::optional<Decoded> decoded = Decode(recorder.FilePath());
    ASSERT_TRUE(decoded);
    EXPECT_GT(decoded->left.size(), 0u);
  }
}

TEST_F(RecordingTest, NoBitrateFallsBackToWavToo) {
  auto stream = ToneStream(std::nullopt);
  Heard heard;
  Recorder recorder(heard.Notices());
  settings_.recordingFormat = 1;
  // A zero bitrate makes MP3 fall back to WAV in the same way, with exactly one warning.
  settings_.recordingBitrateKbps = 0;
  recorder.ToggleRecording(stream.get(), settings_);
  EXPECT_TRUE(recorder.IsRecording());
  EXPECT_EQ(heard.warnings.size(), 1u);
  EXPECT_EQ(recorder.FilePath().extension(), ".wav");
}

TEST_F(RecordingTest, FailuresAreSpokenOrShownAndLeaveTheFlagClear) {
  Heard heard;
  Recorder recorder(heard.Notices());
  // A null stream is refused with a spoken message, not an error shown.
  recorder.ToggleRecording(nullptr, settings_);
  EXPECT_EQ(heard.spoken, std::vector<std::string>{"Nothing to record"});

  // Tests run as root: a folder under a regular file is the one place that
  // cannot be written.
  std::ofstream(directory_ / "plain") << "x";
  auto stream = ToneStream(std::nullopt);
  for (int format : {0, 1, 2, 3}) {
    SCOPED_TRACE(format);
    // The Heard is reset for each format; its callbacks still point at it because they hold its
    // address.
    heard = Heard{};
    Recorder failing(heard.Notices());
    // The folder would sit under a regular file, so it cannot be created; for every format the
    // failure is one shown error, with no warning, no speech and no status refresh.
    settings_.recordingPath = (directory_ / "plain" / "sub").string();
    settings_.recordingFormat = format;
    failing.ToggleRecording(stream.get(), settings_);
    EXPECT_FALSE(failing.IsRecording());
    EXPECT_EQ(heard.errors, std::vector<std::string>{"Failed to start recording (error 33)"});
    EXPECT_TRUE(heard.warnings.empty());
    EXPECT_TRUE(heard.spoken.empty());
    EXPECT_EQ(heard.statusRefreshes, 0);
  }
}

// The sizes a WAV file gives, beside the file's own size.
struct WavSizes {
  // Length of the whole file as read.
  std::uint64_t fileBytes = 0;
  // The RIFF size field at offset 4, which should be the file's size less 8.
  std::uint64_t riffBytes = 0;
  // Where the data chunk's samples begin, just after its 8-byte header.
  std::uint64_t dataOffset = 0;
  // The data chunk's size field.
  std::uint64_t dataBytes = 0;
};

// Walks the chunks after the 12-byte RIFF header: each step skips 8 header bytes, the chunk size
// and one pad byte when the size is odd. A 16-byte "fmt " chunk at 12, for example, puts the next
// chunk at 36. No RIFF tag or no data chunk gives nullopt.
std::optional<WavSizes> ReadWavSizes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const auto little32 = [&](std::size_t at) {
    std::uint64_t value = 0;
    // Little-endian: the byte at at+3 is shifted in first and ends up most significant.
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
  };
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0) return std::nullopt;
  // The loop condition keeps each 8-byte chunk header inside the file, so little32 never reads
  // past the end.
  for (std::size_t at = 12; at + 8 <= bytes.size(); at += 8 + little32(at + 4) + (little32(at + 4) & 1)) {
    if (bytes.compare(at, 4, "data") == 0) return WavSizes{bytes.size(), little32(4), at + 8, little32(at + 4)};
  }
  return std::nullopt;
}

// A recording onto a disk that fills up (a 1 MB tmpfs) stops by itself, says
// so, and leaves a WAV file whose sizes match what is on the disk, in whole
// frames, that plays the tone. Either the recording stops while the trailer
// still fits, or a write fails first (no reserve) and the file is mended.
TEST_F(RecordingTest, AFullDiskStopsTheRecordingWithAValidFileAndSaysSo) {
  if (::getuid() != 0) GTEST_SKIP() << "mounting a 1 MB tmpfs needs root";
  const fs::path disk = directory_ / "small disk";
  fs::create_directories(disk);
  // The size=1m option caps the tmpfs at one mebibyte; the Unmount guard detaches it when the test
  // leaves, even after a failed assertion.
  if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=1m") != 0) GTEST_SKIP() << "no tmpfs could be mounted";
  struct Unmount {
    fs::path path;
    ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
  } unmount{disk};
  settings_.recordingPath = disk.string();
  settings_.recordingFormat = 0;
  constexpr int kWideRate = 96000;
  // 96000 frames × 8 channels × 2 bytes is 1,536,000 bytes a second, more than the whole disk.
  constexpr int kWideChannels = 8;  // 1.5 MB a second: the disk is full within a second
  // A 256 KiB reserve should stop the recording while the trailer still fits; a zero reserve runs
  // until a write fails.
  for (const std::uint64_t reserve : {std::uint64_t{256 * 1024}, std::uint64_t{0}}) {
    SCOPED_TRACE(reserve == 0 ? "writing until a write fails" : "stopping while the trailer fits");
    // Removes the file left by the previous pass, so each pass starts on an empty disk.
    for (const auto& entry : fs::directory_iterator(disk)) fs::remove(entry.path());
    Heard heard;
    std::mutex tasksMutex;
    std::vector<std::function<void()>> uiTasks;
    RecorderNotices notices = heard.Notices();
    // Tasks for the UI thread are collected instead of run; one appearing shows the recorder
    // stopped by itself, and running them afterwards plays the UI thread's part before the spoken
    // texts are checked.
    notices.postToUiThread = [&](std::function<void()> task) {
      std::lock_guard lock(tasksMutex);
      uiTasks.push_back(std::move(task));
    };
    RecorderOptions options;
    options.diskReserveBytes = reserve;
    Recorder recorder(notices, options);
    CreatedStream created = engine_->CreateStream(
        std::make_shared<ToneSource>(kToneHz, kWideRate, kWideChannels, kAmplitude, std::nullopt));
    ASSERT_EQ(created.error, AudioError::Ok);
    recorder.ToggleRecording(created.stream.get(), settings_);
    ASSERT_TRUE(recorder.IsRecording());
    ASSERT_TRUE(created.stream->Play());
    ASSERT_TRUE(WaitFor([&] {
      std::lock_guard lock(tasksMutex);
      return !uiTasks.empty();
    }));
    // The flag is already clear before any of the UI thread's tasks have run.
    EXPECT_FALSE(recorder.IsRecording());
    for (auto& task : uiTasks) task();  // the UI thread's turn
    EXPECT_EQ(heard.spoken, (std::vector<std::string>{"Recording started", "Recording stopped: disk full"}));
    EXPECT_GE(heard.statusRefreshes, 2);
    created.stream->Stop();

    const std::optional<WavSizes> sizes = ReadWavSizes(recorder.FilePath());
    ASSERT_TRUE(sizes);
    // More than 512 KiB of the 1 MiB disk holds the file.
    EXPECT_GT(sizes->fileBytes, 512u * 1024);  // most of the disk was used
    // The header sizes must match the file on disk: the RIFF size is the file's size less 8, the
    // data runs to the end, and it holds whole frames of 16 bytes (8 channels × 2 bytes).
    EXPECT_EQ(sizes->riffBytes, sizes->fileBytes - 8);
    EXPECT_EQ(sizes->dataBytes, sizes->fileBytes - sizes->dataOffset);
    EXPECT_EQ(sizes->dataBytes % (kWideChannels * 2), 0u);
    const std::optional<Decoded> decoded = Decode(recorder.FilePath());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->left.size(), sizes->dataBytes / (kWideChannels * 2));
    // Skips 9600 frames, a tenth of a second, at each end before measuring.
    const std::vector<float> middle(decoded->left.begin() + kWideRate / 10, decoded->left.end() - kWideRate / 10);
    EXPECT_NEAR(MeasureFrequency(middle, kWideRate), kToneHz, 0.1);
  }
}

TEST_F(RecordingTest, AnEmptyPathRecordsIntoTheMusicFolderWithoutOverwriting) {
  const fs::path home = directory_ / "home";
  fs::create_directories(home / ".config");
  // The music folder is set relative to $HOME, and the environment hook answers only HOME, with
  // the fake home folder.
  std::ofstream(home / ".config" / "user-dirs.dirs") << "XDG_MUSIC_DIR=\"$HOME/Sons\"\n";
  RecorderOptions options;
  options.environment = [home](std::string_view name) -> std::optional<std::string> {
    if (name == "HOME") return home.string();
    return std::nullopt;
  };
  settings_.recordingPath.clear();
  auto stream = ToneStream(std::nullopt);
  Heard heard;
  Recorder recorder(heard.Notices(), options);
  // Start, stop, start, stop: the first recording creates take.wav, so the second must not
  // overwrite it and gets take (2).wav instead.
  recorder.ToggleRecording(stream.get(), settings_);
  recorder.ToggleRecording(stream.get(), settings_);
  recorder.ToggleRecording(stream.get(), settings_);
  recorder.ToggleRecording(stream.get(), settings_);
  EXPECT_TRUE(fs::exists(home / "Sons" / "take.wav"));
  EXPECT_EQ(recorder.FilePath(), home / "Sons" / "take (2).wav");
  EXPECT_TRUE(heard.errors.empty());
}

}  // namespace
}  // namespace harkwell::audio
