// The status bar's three texts and the window title.
#include <gtest/gtest.h>

#include "i18n/catalogue.h"
#include "i18n/ui_language.h"
#include "player/status_texts.h"

namespace harkwell {
namespace {

class StatusTextsTest : public ::testing::Test {
 protected:
  void SetUp() override { BuildCatalogue(); }
  // Tests switch the interface language, which outlives a single test, so it goes back to English
  // for the next one.
  void TearDown() override { SetUiLanguage("en"); }
};

TEST_F(StatusTextsTest, NothingOpen) {
  StatusFacts facts;
  facts.volume = 0.8;
  // With nothing open both times show placeholders and volume 0.8 reads as 80%.
  EXPECT_EQ(BuildStatusTexts(facts), (std::array<std::string, 3>{"--:-- / --:--", "Vol: 80%", "Stopped"}));
}

TEST_F(StatusTextsTest, PlayingStatesBitratesAndRecording) {
  StatusFacts file;
  file.open = true;
  file.activity = audio::Activity::Paused;
  file.positionSeconds = 65;
  file.lengthSeconds = 3725;
  file.bitrateKbps = 187;
  file.variableBitrate = true;
  file.recording = true;
  // 3725 seconds passes an hour, so the length takes the h:mm:ss form while 65 seconds stays m:ss.
  EXPECT_EQ(BuildStatusTexts(file)[0], "1:05 / 1:02:05");
  // A variable bitrate is marked with "~" and "VBR"; the parts are joined with " | ".
  EXPECT_EQ(BuildStatusTexts(file)[2], "Paused | ~187 kbps VBR | REC");

  StatusFacts radio;
  radio.open = true;
  radio.activity = audio::Activity::Playing;
  radio.bitrateKbps = 128;
  // Without a length, both times show placeholders.
  EXPECT_EQ(BuildStatusTexts(radio)[0], "--:-- / --:--");
  EXPECT_EQ(BuildStatusTexts(radio)[2], "Playing | 128 kbps");

  StatusFacts stalled = radio;
  stalled.activity = audio::Activity::Stalled;
  // A stalled stream drops the state word and shows only the bitrate.
  EXPECT_EQ(BuildStatusTexts(stalled)[2], "128 kbps");
}

TEST_F(StatusTextsTest, TitleNamesWhatPlaysInEveryLanguage) {
  TitleFacts facts;
  facts.currentEntry = "/music/untagged file.flac";
  // Only the file name of the entry's path is used.
  EXPECT_EQ(BuildWindowTitle(facts), "Harkwell - untagged file.flac");
  facts.nowPlaying = "Tester - Alpha";
  EXPECT_EQ(BuildWindowTitle(facts), "Harkwell - Tester - Alpha");
  SetUiLanguage("fr");
  EXPECT_EQ(BuildWindowTitle(facts), "Harkwell - Tester - Alpha");
  facts.showTitleInWindow = false;
  EXPECT_EQ(BuildWindowTitle(facts), "Harkwell");
  facts.showTitleInWindow = true;
  facts.currentEntry.reset();
  // Without a current entry the title is the bare name, even though nowPlaying is still set.
  EXPECT_EQ(BuildWindowTitle(facts), "Harkwell");
}

TEST_F(StatusTextsTest, FrenchTexts) {
  SetUiLanguage("fr");
  StatusFacts facts;
  const auto texts = BuildStatusTexts(facts);
  EXPECT_NE(texts[2], "Stopped");
  // Default facts read as 100% volume.
  EXPECT_NE(texts[1].find("100%"), std::string::npos);
}

}  // namespace
}  // namespace harkwell
