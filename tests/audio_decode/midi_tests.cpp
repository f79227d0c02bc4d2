// MIDI through FluidSynth: a tiny Standard MIDI File written here, with a
// tempo change, must render to sound with the length its events give, seek,
// and unwrap from an RMI file; bad files and a missing SoundFont give codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "audio/decode/midi_file.h"
#include "audio/decode/stream_factory.h"
#include "audio_decode/test_media.h"

namespace harkwell::audio {
namespace {

std::string Track(const std::string& events) {
  auto size = static_cast<std::uint32_t>(events.size());
  std::string chunk = "MTrk";
  for (int shift : {24, 16, 8, 0}) chunk.push_back(static_cast<char>((size >> shift) & 0xFF));
  return chunk + events;
}

// 480 ticks per quarter. One second of C4 at 120 bpm, a tempo change to 240
// bpm, then E4 for 960 ticks = 0.5 s (written with running status): 1.5 s.
std::string TwoNoteSong() {
  std::string header("MThd\0\0\0\x06\0\0\0\x01\x01\xE0", 14);
  std::string events;
  events += std::string("\x00\xFF\x51\x03\x07\xA1\x20", 7);  // 500000 us per quarter
  events += std::string("\x00\xC0\x00", 3);                  // piano
  events += std::string("\x00\x90\x3C\x64", 4);              // note on C4
  events += std::string("\x87\x40\x80\x3C\x00", 5);          // 960 ticks later: note off
  events += std::string("\x00\xFF\x51\x03\x03\xD0\x90", 7);  // 250000 us per quarter
  events += std::string("\x00\x90\x40\x64", 4);              // note on E4
  events += std::string("\x87\x40\x40\x00", 4);              // running status: velocity 0 = off
  events += std::string("\x00\xFF\x2F\x00", 4);              // end of track
  return header + Track(events);
}

std::string WrapRmi(const std::string& smf) {
  auto put32 = [](std::string& out, std::uint32_t value) {
    for (int shift : {0, 8, 16, 24}) out.push_back(static_cast<char>((value >> shift) & 0xFF));
  };
  std::string data = "data";
  put32(data, static_cast<std::uint32_t>(smf.size()));
  data += smf;
  if (smf.size() & 1) data.push_back('\0');
  std::string riff = "RIFF";
  put32(riff, static_cast<std::uint32_t>(4 + data.size()));
  return riff + "RMID" + data;
}

TEST(MidiTiming, TempoChangesMakeTheLength) {
  auto timing = MidiTiming::Parse(TwoNoteSong());
  ASSERT_TRUE(timing);
  EXPECT_EQ(timing->TotalTicks(), 1920);
  EXPECT_DOUBLE_EQ(timing->LengthSeconds(), 1.5);
  EXPECT_EQ(timing->SecondsToTicks(1.25), 960 + 480);
  EXPECT_DOUBLE_EQ(timing->TicksToSeconds(480), 0.5);
  for (const char* bad : {"", "MThd", "RIFF\x10\0\0\0RMIDjunk", "not a midi file at all"}) {
    EXPECT_FALSE(MidiTiming::Parse(bad)) << bad;
  }
}

TEST(MidiStream, RendersSoundWithLengthAndSeeks) {
  test::TempFolder folder;
  for (const char* name : {"song.mid", "song.rmi", "song.KAR"}) {
    SCOPED_TRACE(name);
    auto path = folder.File(name);
    test::WriteFile(path, std::string(name) == "song.rmi" ? WrapRmi(TwoNoteSong()) : TwoNoteSong());
    OpenOptions options;
    options.midi.sincInterpolation = true;
    OpenResult opened = OpenFileStream(path, options);
    ASSERT_TRUE(opened) << static_cast<int>(opened.error);
    MediaStream& stream = *opened.stream;
    EXPECT_EQ(stream.Format().sampleRate, 44100);
    EXPECT_EQ(stream.Format().channels, 2);
    EXPECT_EQ(stream.LengthFrames(), 66150);

    std::vector<float> all = test::DecodeAll(stream, 1000);
    EXPECT_EQ(all.size(), 66150u * 2);
    EXPECT_TRUE(stream.Ended());
    std::vector<float> firstNote(all.begin() + 4410 * 2, all.begin() + 39690 * 2);
    EXPECT_GT(test::RootMeanSquare(firstNote), 0.005);

    // Back from the end to just before the second note: it sounds again on
    // time (a seek skips note-ons before the target, as players do).
    ASSERT_TRUE(stream.SeekSeconds(0.95));
    EXPECT_EQ(stream.PositionFrames(), 41895);
    std::vector<float> block(13230 * 2);
    ASSERT_EQ(stream.Read(block.data(), 13230), 13230u);
    std::vector<float> beforeNote(block.begin() + 882 * 2, block.begin() + 2205 * 2);
    std::vector<float> inNote(block.begin() + 4410 * 2, block.end());
    EXPECT_LT(test::RootMeanSquare(beforeNote), test::RootMeanSquare(inNote) / 4);
    EXPECT_GT(test::RootMeanSquare(inNote), 0.005);
    EXPECT_EQ(stream.PositionFrames(), 41895 + 13230);
    EXPECT_FALSE(stream.Seek(66151));
  }
}

TEST(MidiStream, BadInputsGiveTheirCodes) {
  test::TempFolder folder;
  test::WriteFile(folder.File("garbage.mid"), "this is not MIDI");
  test::WriteFile(folder.File("good.mid"), TwoNoteSong());
  EXPECT_EQ(OpenFileStream(folder.File("missing.mid")).error, AudioError::FileOpen);
  EXPECT_EQ(OpenFileStream(folder.File("garbage.mid")).error, AudioError::FileForm);
  OpenOptions noFont;
  noFont.midi.soundFont = folder.File("none.sf2");
  noFont.midi.defaultSoundFont = folder.File("no default.sf2");
  EXPECT_EQ(OpenFileStream(folder.File("good.mid"), noFont).error, AudioError::Codec);
}

// A SoundFont setting that does not load (missing, or not a SoundFont) plays
// with the default SoundFont, silently: the very same sound.
TEST(MidiStream, ASoundFontThatCannotLoadFallsBackToTheDefault) {
  if (!std::filesystem::exists(kDefaultSoundFont)) GTEST_SKIP() << "no default SoundFont";
  test::TempFolder folder;
  test::WriteFile(folder.File("song.mid"), TwoNoteSong());
  test::WriteFile(folder.File("broken.sf2"), "RIFF\x04\0\0\0sfbk");
  OpenResult usual = OpenFileStream(folder.File("song.mid"));
  ASSERT_TRUE(usual);
  const std::vector<float> expected = test::DecodeAll(*usual.stream);
  ASSERT_GT(test::RootMeanSquare(expected), 0.001);
  for (const char* setting : {"missing.sf2", "broken.sf2"}) {
    SCOPED_TRACE(setting);
    OpenOptions options;
    options.midi.soundFont = folder.File(setting);
    OpenResult opened = OpenFileStream(folder.File("song.mid"), options);
    ASSERT_TRUE(opened);
    EXPECT_EQ(test::DecodeAll(*opened.stream), expected);
  }
  EXPECT_EQ(UsableSoundFont(MidiOptions{folder.File("missing.sf2")}), std::filesystem::path(kDefaultSoundFont));
}

// Ten instruments holding five-note chords at full velocity: the densest
// General MIDI gets.
std::string TuttiSong() {
  std::string header("MThd\0\0\0\x06\0\0\0\x01\x01\xE0", 14);
  std::string events;
  const unsigned char programs[] = {0, 24, 40, 48, 56, 61, 73, 19, 33, 52};
  for (int channel = 0; channel < 10; ++channel) {
    events += std::string("\0", 1) + static_cast<char>(0xC0 | channel) + static_cast<char>(programs[channel]);
  }
  for (int channel = 0; channel < 10; ++channel) {
    for (int note : {48, 55, 60, 64, 67}) {
      events += std::string("\0", 1) + static_cast<char>(0x90 | channel) + static_cast<char>(note + channel % 3) + '\x7F';
    }
  }
  events += std::string("\x96\x40\x80\x30\x00", 5);  // 2880 ticks (3 s) later
  events += std::string("\x00\xFF\x2F\x00", 4);
  return header + Track(events);
}

// General MIDI plays about as loud as ordinary music (FluidSynth's own gain
// left it 10 to 20 dB below), and the densest passage still stays within full
// scale instead of clipping.
TEST(MidiStream, LevelIsComparableWithMusicAndNeverClips) {
  if (!std::filesystem::exists(kDefaultSoundFont)) GTEST_SKIP() << "no default SoundFont";
  const std::filesystem::path corpus = std::filesystem::path(HARKWELL_CORPORA_DIR) / "sample.mid";
  if (!std::filesystem::exists(corpus)) GTEST_SKIP() << "no corpora";
  const auto levelDb = [](const std::vector<float>& samples) { return 20.0 * std::log10(test::RootMeanSquare(samples)); };
  OpenResult song = OpenFileStream(corpus);
  ASSERT_TRUE(song);
  const std::vector<float> songSamples = test::DecodeAll(*song.stream);
  EXPECT_GT(levelDb(songSamples), -30.0);
  EXPECT_LT(levelDb(songSamples), -12.0);

  test::TempFolder folder;
  test::WriteFile(folder.File("tutti.mid"), TuttiSong());
  OpenResult tutti = OpenFileStream(folder.File("tutti.mid"));
  ASSERT_TRUE(tutti);
  const std::vector<float> tuttiSamples = test::DecodeAll(*tutti.stream);
  float peak = 0.0f;
  for (float sample : tuttiSamples) peak = std::max(peak, std::fabs(sample));
  EXPECT_LE(peak, 1.0f);
  EXPECT_GT(levelDb(tuttiSamples), -12.0);
}

}  // namespace
}  // namespace harkwell::audio
