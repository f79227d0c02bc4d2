// Tests of the speech transcript: its line format, that every Say is on disk
// before the next one, and the factory that adds it from the environment.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/speech_output_factory.h"
#include "platform/speech_transcript.h"
#include "speech/fakes.h"

namespace harkwell {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& file) {
  std::ifstream stream(file, std::ios::binary);
  std::string content;
  char chunk[4096];
  while (stream.read(chunk, sizeof chunk) || stream.gcount() > 0) {
    content.append(chunk, static_cast<std::size_t>(stream.gcount()));
  }
  return content;
}

TEST(SpeechTranscriptTest, LineFormat) {
  struct Case {
    std::string_view text;
    bool interrupt;
    std::string_view line;
  };
  const Case cases[] = {
      {"Playing", true, "!Playing"},
      {"Volume 50, Muted", false, "-Volume 50, Muted"},
      {"two\nlines", true, "!two lines"},
      {"windows\r\nbreak", false, "-windows  break"},
      {"", true, "!"},
      {"Caf\xC3\xA9", false, "-Caf\xC3\xA9"},
  };
  for (const Case& test : cases) EXPECT_EQ(TranscriptLine(test.text, test.interrupt), test.line);
}

class TranscriptFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("harkwell-transcript-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    ::unsetenv("HARKWELL_SPEECH_LOG");
    fs::remove_all(folder_);
  }
  fs::path folder_;
};

TEST_F(TranscriptFileTest, WritesEachUtteranceAtOnceAndForwards) {
  auto inner = std::make_unique<testing::RecordingOutput>();
  testing::RecordingOutput* recorded = inner.get();
  const fs::path transcript = folder_ / "said.txt";
  TranscriptSpeechOutput output(std::move(inner), transcript);

  output.Say("Playing", true);
  EXPECT_EQ(ReadFile(transcript), "!Playing\n");  // readable while the program runs
  output.Stop();
  output.Say("a\nb", false);
  EXPECT_EQ(ReadFile(transcript), "!Playing\n-a b\n");
  EXPECT_EQ(recorded->calls, (std::vector<std::string>{"say(Playing, interrupt)", "stop", "say(a\nb, queue)"}));

  // A transcript that cannot be written never stops the speech itself.
  TranscriptSpeechOutput unwritable(std::make_unique<testing::RecordingOutput>(),
                                    folder_ / "missing" / "said.txt");
  unwritable.Say("still spoken", true);
  EXPECT_FALSE(fs::exists(folder_ / "missing"));
}

TEST_F(TranscriptFileTest, ProgramOutputWritesTheTranscriptNamedByTheEnvironment) {
  const fs::path transcript = folder_ / "program.txt";
  ::setenv("HARKWELL_SPEECH_LOG", transcript.c_str(), 1);
  // Nothing reaches a real daemon: no screen reader runs for the test user.
  std::unique_ptr<SpeechOutput> output = CreateProgramSpeechOutput();
  output->Stop();
  output->Say("Harkwell ready", true);
  output.reset();
  EXPECT_EQ(ReadFile(transcript), "!Harkwell ready\n");

  ::unsetenv("HARKWELL_SPEECH_LOG");
  output = CreateProgramSpeechOutput();
  output->Say("not transcribed", false);
  output.reset();
  EXPECT_EQ(ReadFile(transcript), "!Harkwell ready\n");
}

}  // namespace
}  // namespace harkwell
