// ID3v1 fields: each text field is its bytes up to the first zero within its
// width, trailing spaces removed.
#include "media/id3v1_reader.h"

#include <array>

#include "media/tag_text.h"
#include "media/text_encoding.h"

namespace harkwell {
namespace {

// The block holds "TAG", then the title, artist and album at 30 bytes each from offsets 3, 33 and
// 63, the year at 93 (4 bytes), the comment at 97 (30 bytes) and the genre byte at 127.
constexpr std::size_t kBlockBytes = 128;

// substr clamps the width at the block's end, and the cut at the first zero comes before trimming,
// so "Song\0  junk" gives "Song". The result then passes through LegacyTextToUtf8.
std::string Field(std::string_view block, std::size_t offset, std::size_t width) {
  std::string_view field = block.substr(offset, width);
  field = field.substr(0, field.find('\0'));
  return LegacyTextToUtf8(TrimTrailingSpaces(field));
}

constexpr std::array<std::string_view, 80> kGenreNames{
    "Blues",        "Classic Rock",     "Country",           "Dance",        "Disco",
    "Funk",         "Grunge",           "Hip-Hop",           "Jazz",         "Metal",
    "New Age",      "Oldies",           "Other",             "Pop",          "R&B",
    "Rap",          "Reggae",           "Rock",              "Techno",       "Industrial",
    "Alternative",  "Ska",              "Death Metal",       "Pranks",       "Soundtrack",
    "Euro-Techno",  "Ambient",          "Trip-Hop",          "Vocal",        "Jazz+Funk",
    "Fusion",       "Trance",           "Classical",         "Instrumental", "Acid",
    "House",        "Game",             "Sound Clip",        "Gospel",       "Noise",
    "AlternRock",   "Bass",             "Soul",              "Punk",         "Space",
    "Meditative",   "Instrumental Pop", "Instrumental Rock", "Ethnic",       "Gothic",
    "Darkwave",     "Techno-Industrial", "Electronic",       "Pop-Folk",     "Eurodance",
    "Dream",        "Southern Rock",    "Comedy",            "Cult",         "Gangsta",
    "Top 40",       "Christian Rap",    "Pop/Funk",          "Jungle",       "Native American",
    "Cabaret",      "New Wave",         "Psychadelic",       "Rave",         "Showtunes",
    "Trailer",      "Lo-Fi",            "Tribal",            "Acid Punk",    "Acid Jazz",
    "Polka",        "Retro",            "Musical",           "Rock & Roll",  "Hard Rock",
};

}  // namespace

Id3v1Fields ReadId3v1(std::string_view block) {
  Id3v1Fields fields;
  // A block of any other size, or one without the marker, leaves the defaults: empty texts, track
  // 0 and genre 255.
  if (block.size() != kBlockBytes || block.substr(0, 3) != "TAG") return fields;
  fields.title = Field(block, 3, 30);
  fields.artist = Field(block, 33, 30);
  fields.album = Field(block, 63, 30);
  fields.year = Field(block, 93, 4);
  // ID3v1.1 takes the last two comment bytes for a zero and the track number.
  bool hasTrack = block[125] == '\0' && block[126] != '\0';
  // With a track number, the comment stops at byte 124 (97 + 28), so the zero at 125 and the
  // number at 126 are not read as text.
  fields.comment = Field(block, 97, hasTrack ? 28 : 30);
  // The cast through unsigned char keeps bytes above 127 positive, so track 200 stays 200 rather
  // than turning negative where char is signed.
  if (hasTrack) fields.trackNumber = static_cast<unsigned char>(block[126]);
  // The same cast applies to the genre, so the "none" byte 0xFF reads as 255, not -1.
  fields.genreIndex = static_cast<unsigned char>(block[127]);
  return fields;
}

std::string_view Id3v1GenreName(int index) {
  // The negative check comes first, so the cast to size_t cannot turn -1 into a huge index. 255,
  // and any other value from 80 up, also gives an empty name.
  if (index < 0 || static_cast<std::size_t>(index) >= kGenreNames.size()) return {};
  return kGenreNames[static_cast<std::size_t>(index)];
}

}  // namespace harkwell
