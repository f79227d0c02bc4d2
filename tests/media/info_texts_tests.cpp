// The information commands' values and texts: which tag answers each item,
// the labels and "empty" texts, format, duration and file name forms.
#include <gtest/gtest.h>

#include "audio/decode/tag_file_readers.h"
#include "i18n/catalogue.h"
#include "i18n/ui_language.h"
#include "media/id3v2_builder.h"
#include "media/info_texts.h"
#include "media/message_format.h"

namespace harkwell {
namespace {

// Each test gets the message catalogue and English first. TearDown restores English, so a test
// that switches to French does not change the texts seen by later tests.
class InfoTexts : public testing::Test {
 protected:
  void SetUp() override {
    BuildCatalogue();
    SetUiLanguage("en");
  }
  void TearDown() override { SetUiLanguage("en"); }
};

// Fields are zero-padded. A zero at 125 with 12 at 126 makes this the version 1.1 form with track
// 12, and then the genre byte follows.
std::string Id3v1OnlyBlock() {
  std::string block = "TAG";
  auto field = [&](std::string text, std::size_t width) {
    text.resize(width, '\0');
    block += text;
  };
  field("Old Title", 30);
  field("Old Artist", 30);
  field("Old Album", 30);
  field("1994", 4);
  field("Old comment", 28);
  block += '\0';
  block += static_cast<char>(12);
  block += static_cast<char>(8);  // Jazz
  return block;
}

TEST_F(InfoTexts, Id3v1OnlyFileAnswersEveryTagItem) {
  TagBlockSet blocks;
  blocks.Set(tag_block::kId3v1, Id3v1OnlyBlock());
  struct Case {
    InfoItem item;
    std::string spoken;
  };
  // The title item joins artist and title as "Artist - Title"; each of the other items carries its
  // own label.
  for (const Case& c : {Case{InfoItem::Title, "Old Artist - Old Title"}, Case{InfoItem::Artist, "Artist: Old Artist"},
                        Case{InfoItem::Album, "Album: Old Album"}, Case{InfoItem::Year, "Year: 1994"},
                        Case{InfoItem::Track, "Track: 12"}, Case{InfoItem::Genre, "Genre: Jazz"},
                        Case{InfoItem::Comment, "Comment: Old comment"}}) {
    // ReadTagItem chooses the value and TagItemAnnouncement adds the spoken label or the empty
    // text.
    EXPECT_EQ(TagItemAnnouncement(c.item, ReadTagItem(blocks, c.item)), c.spoken);
  }
}

// The ID3v2 date is chosen over both the Vorbis YEAR and the ID3v1 year. The title comes from
// ID3v2, while the artist still comes from ID3v1 because no other block has one. The comment comes
// from the Vorbis DESCRIPTION entry, and ID3v2's "(17)" genre becomes "Rock".
TEST_F(InfoTexts, TagsWinOverId3v1AndDateOverYear) {
  TagBlockSet blocks;
  blocks.Set(tag_block::kId3v1, Id3v1OnlyBlock());
  blocks.Set(tag_block::kId3v2, test::Tag({4}, {test::Frame(4, "TDRC", std::string("\x03" "2004-05-06", 11)),
                                               test::Frame(4, "TIT2", std::string("\x03New Title", 10)),
                                               test::Frame(4, "TCON", std::string("\x03(17)", 5))}));
  blocks.Set(tag_block::kVorbisComment, audio::PackTagList({"DESCRIPTION=Described", "YEAR=1990"}));
  EXPECT_EQ(TagItemAnnouncement(InfoItem::Year, ReadTagItem(blocks, InfoItem::Year)), "Year: 2004-05-06");
  EXPECT_EQ(ReadTagItem(blocks, InfoItem::Title).text, "Old Artist - New Title");
  EXPECT_EQ(ReadTagItem(blocks, InfoItem::Comment).text, "Described");
  EXPECT_EQ(ReadTagItem(blocks, InfoItem::Genre).text, "Rock");
}

// A bare or parenthesised number within the list becomes its name, and "(31)Trance Mix" keeps only
// the text after the code. An out-of-range "(200)", free text, text that merely starts with
// digits, and a lone "(" are all kept as written.
TEST_F(InfoTexts, GenreCodesBecomeNames) {
  for (auto [stored, spoken] : std::vector<std::pair<std::string, std::string>>{
           {"(17)", "Rock"}, {"17", "Rock"}, {"(31)Trance Mix", "Trance Mix"}, {"(200)", "(200)"},
           {"Synthwave", "Synthwave"}, {"1984 Hits", "1984 Hits"}, {"(", "("}}) {
    TagBlockSet blocks;
    blocks.Set(tag_block::kVorbisComment, audio::PackTagList({"GENRE=" + stored}));
    EXPECT_EQ(ReadTagItem(blocks, InfoItem::Genre).text, spoken) << stored;
  }
}

// With no blocks, every item gives its own empty text. The dialog text can be shorter than the
// spoken one ("No track" against "No track number"). After switching to French both the item texts
// and the nothing-playing text change.
TEST_F(InfoTexts, EmptyItemsSpeakTheirEmptyTexts) {
  TagBlockSet none;
  EXPECT_EQ(TagItemAnnouncement(InfoItem::Title, ReadTagItem(none, InfoItem::Title)), "No title");
  EXPECT_EQ(TagItemAnnouncement(InfoItem::Track, ReadTagItem(none, InfoItem::Track)), "No track number");
  EXPECT_EQ(TagItemDialogText(InfoItem::Track, ReadTagItem(none, InfoItem::Track)), "No track");
  EXPECT_EQ(TagItemAnnouncement(InfoItem::Genre, ReadTagItem(none, InfoItem::Genre)), "No genre");
  EXPECT_EQ(TagItemDialogText(InfoItem::Artist, {"Someone"}), "Someone");
  SetUiLanguage("fr");
  EXPECT_EQ(TagItemAnnouncement(InfoItem::Artist, {}), "Aucun artiste");
  EXPECT_EQ(NothingPlayingText(), "Aucune lecture en cours");
}

// The radio title takes the value of the text="" field and joins it to the artist before it. The
// album item gives the icy-name station, labelled "Station" when spoken but bare in the dialog.
TEST_F(InfoTexts, RadioStreamTitleAndStation) {
  TagBlockSet radio;
  radio.Set(tag_block::kIcyHeaders, "icy-name: Jazz FM\n");
  radio.Set(tag_block::kStreamMetadata, "StreamTitle='Band - text=\"Tune\"';");
  EXPECT_EQ(TagItemAnnouncement(InfoItem::Title, ReadTagItem(radio, InfoItem::Title)), "Band - Tune");
  TagItemValue album = ReadTagItem(radio, InfoItem::Album);
  EXPECT_EQ(TagItemAnnouncement(InfoItem::Album, album), "Station: Jazz FM");
  EXPECT_EQ(TagItemDialogText(InfoItem::Album, album), "Jazz FM");
}

// The first value, when non-zero, is the bitrate, truncated so that 191.7 gives 191. Otherwise the
// integer bitrate is used, and when both are zero the bit depth is used; a true last flag reports
// 32-bit even with 16 given. One channel is mono, two stereo, six multi-channel.
TEST_F(InfoTexts, FormatTexts) {
  EXPECT_EQ(FormatAnnouncement(std::nullopt), "Cannot get info");
  EXPECT_EQ(FormatAnnouncement(FormatFacts{191.7, 0, 44100, 2, 32, true}), "191 kbps, 44100 Hz, stereo");
  EXPECT_EQ(FormatAnnouncement(FormatFacts{0.0, 128, 48000, 1, 16, false}), "128 kbps, 48000 Hz, mono");
  EXPECT_EQ(FormatAnnouncement(FormatFacts{0.0, 0, 48000, 6, 16, false}), "16-bit, 48000 Hz, multi-channel");
  EXPECT_EQ(FormatAnnouncement(FormatFacts{0.0, 0, 22050, 2, 8, false}), "8-bit, 22050 Hz, stereo");
  EXPECT_EQ(FormatAnnouncement(FormatFacts{0.0, 0, 96000, 2, 16, true}), "32-bit, 96000 Hz, stereo");
  // The dialog rounds (127.6 gives 128), uses "Mono" with a capital, and reports unknown for a
  // zero bitrate.
  EXPECT_EQ(BitrateDialogText(127.6, 44100, 1), "128 kbps, 44100 Hz, Mono");
  EXPECT_EQ(BitrateDialogText(0.0, 44100, 2), "Unknown bitrate");
}

// Seconds are truncated: 3725.9 gives 3600 + 120 + 5, that is 1 hour, 2 minutes, 5 seconds.
// Leading zero units are left out (61 gives no hours, 59.99 gives 59 seconds), and units stay
// plural. Zero and NaN are unknown, and the live flag with no value is a live stream. The dialog
// uses m:ss, or h:mm:ss from one hour on.
TEST_F(InfoTexts, DurationTexts) {
  EXPECT_EQ(DurationAnnouncement(3725.9, false), "Duration: 1 hours, 2 minutes, 5 seconds");
  EXPECT_EQ(DurationAnnouncement(61.0, false), "Duration: 1 minutes, 1 seconds");
  EXPECT_EQ(DurationAnnouncement(59.99, false), "Duration: 59 seconds");
  EXPECT_EQ(DurationAnnouncement(std::nullopt, true), "Live stream");
  EXPECT_EQ(DurationAnnouncement(0.0, false), "Unknown duration");
  EXPECT_EQ(DurationAnnouncement(std::numeric_limits<double>::quiet_NaN(), false), "Unknown duration");
  EXPECT_EQ(DurationDialogText(65.0), "1:05");
  EXPECT_EQ(DurationDialogText(3725.0), "1:02:05");
  EXPECT_EQ(DurationDialogText(std::nullopt), "Unknown duration");
}

// A drive-letter path is cut at its last backslash, keeping a forward slash after it, while a
// slash path keeps a backslash inside the name. A bare name stays whole. An http or https scheme,
// matched without regard to case, gets the URL label, and the dialog shows the whole URL.
TEST_F(InfoTexts, FileNameTexts) {
  EXPECT_EQ(FileNameAnnouncement(std::nullopt), "Nothing playing");
  EXPECT_EQ(FileNameAnnouncement("/home/ann/Music/song.mp3"), "Filename: song.mp3");
  EXPECT_EQ(FileNameAnnouncement("C:\\Music\\old/odd.mp3"), "Filename: old/odd.mp3");
  EXPECT_EQ(FileNameAnnouncement("/home/ann/Music/back\\slash.mp3"), "Filename: back\\slash.mp3");
  EXPECT_EQ(FileNameAnnouncement("song.mp3"), "Filename: song.mp3");
  EXPECT_EQ(FileNameAnnouncement("HTTPS://radio.example/live"), "URL: HTTPS://radio.example/live");
  EXPECT_EQ(FileNameDialogText("http://radio.example/a/b"), "http://radio.example/a/b");
  EXPECT_EQ(FileNameDialogText("/x/y.ogg"), "y.ogg");
}

// Two command numbers, 214 and 261, both speak the title. Numbers past the end of each range (270
// for spoken items, 280 for dialog items) give no item. The format item's dialog is titled
// "Bitrate".
TEST_F(InfoTexts, CommandNumbersAndDialogTitles) {
  EXPECT_EQ(SpokenInfoItemForCommand(214), InfoItem::Title);
  EXPECT_EQ(SpokenInfoItemForCommand(261), InfoItem::Title);
  EXPECT_EQ(SpokenInfoItemForCommand(269), InfoItem::Duration);
  EXPECT_EQ(SpokenInfoItemForCommand(260), InfoItem::FileName);
  EXPECT_EQ(SpokenInfoItemForCommand(270), std::nullopt);
  EXPECT_EQ(TagDialogItemForCommand(277), InfoItem::Format);
  EXPECT_EQ(TagDialogTitle(*TagDialogItemForCommand(277)), "Bitrate");
  EXPECT_EQ(TagDialogTitle(*TagDialogItemForCommand(279)), "Filename");
  EXPECT_EQ(TagDialogItemForCommand(280), std::nullopt);
}

// Values are typed: %02d pads 7 to "07", %.0f rounds 127.6 to 128, and %% gives a single percent
// sign.
TEST(MessageFormat, FillsWithoutTrustingTheFormat) {
  EXPECT_EQ(FormatMessage("%d:%02d", {3LL, 7LL}), "3:07");
  EXPECT_EQ(FormatMessage("%.0f kbps, %s", {127.6, std::string("x")}), "128 kbps, x");
  EXPECT_EQ(FormatMessage("100%% %d", {5LL}), "100% 5");
  // A translation with more conversions than values, or foreign ones.
  EXPECT_EQ(FormatMessage("%s %s %n %x %", {std::string("one")}), "one  %n %x %");
  // A string given for %d is written as 0.
  EXPECT_EQ(FormatMessage("%d", {std::string("text")}), "0");
}

}  // namespace
}  // namespace harkwell
