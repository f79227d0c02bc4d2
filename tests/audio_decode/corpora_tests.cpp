// Real and deliberately broken files from another project's test suite: each
// one either opens and decodes, seeks and reports its tags, or fails with one
// of the file error codes. Nothing may crash, hang or leak.
#include <gtest/gtest.h>

#include <set>

#include "audio/decode/format_families.h"
#include "audio/decode/stream_factory.h"
#include "audio_decode/test_media.h"

namespace harkwell::audio {
namespace {

const std::filesystem::path kCorpora = HARKWELL_CORPORA_DIR;

TEST(Corpora, EveryFileOpensOrFailsWithAFileCode) {
  if (!std::filesystem::exists(kCorpora)) GTEST_SKIP() << "no corpora";
  const std::set<AudioError> fileErrors = {AudioError::FileOpen, AudioError::FileForm, AudioError::Codec};
  int opened = 0;
  std::vector<float> block(4096 * 8);
  for (const auto& entry : std::filesystem::directory_iterator(kCorpora)) {
    std::string name = entry.path().filename().string();
    if (name == "manifest.tsv" || name == "README.md") continue;
    SCOPED_TRACE(name);
    OpenResult result = OpenFileStream(entry.path());
    if (!result) {
      EXPECT_TRUE(fileErrors.count(result.error)) << static_cast<int>(result.error);
      continue;
    }
    ++opened;
    MediaStream& stream = *result.stream;
    ASSERT_GT(stream.Format().sampleRate, 0);
    ASSERT_GT(stream.Format().channels, 0);
    std::size_t framesPerBlock = block.size() / static_cast<std::size_t>(stream.Format().channels);
    // At most a few seconds: some files claim two days of audio.
    for (int i = 0; i < 40 && !stream.Ended(); ++i) {
      if (stream.Read(block.data(), framesPerBlock) == 0) break;
    }
    ChannelInfo info = stream.Info();
    EXPECT_FALSE(info.codecName.empty());
    for (TagType type : {TagType::Id3v1, TagType::Id3v2, TagType::VorbisComment, TagType::Ape, TagType::Mp4,
                         TagType::Wma, TagType::RiffInfo}) {
      (void)stream.Tags(type);
    }
    (void)stream.Chapters();
    if (auto length = stream.LengthFrames(); length && *length > 0) {
      if (stream.Seek(*length / 2)) stream.Read(block.data(), framesPerBlock);
    }
  }
  EXPECT_GT(opened, 50);
}

TEST(Corpora, KnownFilesDecodeAsDescribed) {
  if (!std::filesystem::exists(kCorpora)) GTEST_SKIP() << "no corpora";
  struct Known {
    const char* name;
    int sampleRate;
    int channels;
    double seconds;
  };
  const Known known[] = {
      {"silence-44-s.flac", 44100, 2, 3.68},
      {"mac-399.ape", 44100, 2, 3.68},
      {"silence-44-s.wv", 44100, 2, 3.68},
      {"alac.m4a", 44100, 2, 3.68},
      {"11k-1ch-2s-silence.aif", 11025, 1, 2.0},
      // DSD, decoded at 1/8 of its bit rate (705.6 kHz), played at 176.4 kHz.
      {"5644800-2ch-s01-silence.dsf", 176400, 2, 0.08},
      // What the decoder really delivers; the container's last granule claims 12.72 s.
      {"example.opus", 48000, 1, 11.3547},
      {"sample.mid", 44100, 2, 0.0},
  };
  for (const Known& file : known) {
    SCOPED_TRACE(file.name);
    OpenResult result = OpenFileStream(kCorpora / file.name);
    ASSERT_TRUE(result) << static_cast<int>(result.error);
    EXPECT_EQ(result.stream->Format().sampleRate, file.sampleRate);
    EXPECT_EQ(result.stream->Format().channels, file.channels);
    ASSERT_TRUE(result.stream->LengthSeconds());
    if (file.seconds > 0) {
      EXPECT_NEAR(*result.stream->LengthSeconds(), file.seconds, 0.01);
    }
  }
  EXPECT_EQ(OpenFileStream(kCorpora / "emptyfile.mp3").error, AudioError::FileForm);
}

// The report names format families in the user's words; Debian's FFmpeg
// decodes every one of them, and MIDI says which SoundFont it plays with, or
// that there is none.
TEST(FormatFamilies, ReportsWhatThisBuildDecodesInTheUsersWords) {
  MidiOptions midi;
  midi.soundFont = "/nonexistent/font.sf2";  // a setting that cannot load: the default plays
  std::vector<std::string> texts;
  for (const FormatFamilyStatus& family : CheckFormatFamilies(midi)) {
    if (family.name != "MIDI") {
      EXPECT_TRUE(family.decodes) << FormatFamilyText(family);
    }
    texts.push_back(FormatFamilyText(family));
  }
  const std::string midiText =
      std::filesystem::exists(kDefaultSoundFont) ? std::string("MIDI (SoundFont: ") + kDefaultSoundFont + ")" : "MIDI (no SoundFont)";
  const std::vector<std::string> expected = {"FLAC", "Opus", "Windows Media Audio", "WavPack", "Monkey's Audio",
                                             "Apple Lossless", midiText, "Audio CD", "DSD", "HLS streams", "AAC/M4A"};
  EXPECT_EQ(texts, expected);

  midi.defaultSoundFont = "/nonexistent/default.sf2";
  const auto withoutFont = CheckFormatFamilies(midi);
  EXPECT_EQ(FormatFamilyText(withoutFont[6]), "MIDI (no SoundFont)");
  EXPECT_FALSE(withoutFont[6].decodes);
}

}  // namespace
}  // namespace harkwell::audio
