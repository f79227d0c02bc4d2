// The tag items of the information commands (title ... comment): where each
// value is looked for, and how it is spoken and shown.
#include "media/info_texts.h"

#include <array>

#include "i18n/localize.h"
#include "media/id3v1_reader.h"
#include "media/tag_lookup.h"

namespace harkwell {
namespace {

// Per-item texts indexed by the InfoItem value, so the rows of kTagItemTexts must stay in the
// enum's order from Title to Comment.
struct TagItemTexts {
  std::string_view label;          // before the value when spoken; empty for the title
  std::string_view spokenEmpty;    // spoken when nothing is found
  std::string_view dialogEmpty;    // shown when nothing is found
};

// Seven rows, Title to Comment; Format, Duration and FileName have no row.
constexpr std::array<TagItemTexts, 7> kTagItemTexts{{
    {"", "No title", "No title"},
    {"Artist: ", "No artist", "No artist"},
    {"Album: ", "No album", "No album"},
    {"Year: ", "No year", "No year"},
    {"Track: ", "No track number", "No track"},
    {"Genre: ", "No genre", "No genre"},
    {"Comment: ", "No comment", "No comment"},
}};

// Maps an item to its row by enum position; the three non-tag items (index 7 to 9) get null, which
// makes both text functions below return empty.
const TagItemTexts* TextsOf(InfoItem item) {
  auto index = static_cast<std::size_t>(item);
  return index < kTagItemTexts.size() ? &kTagItemTexts[index] : nullptr;
}

// The first value when it is non-empty, else the second, which may itself be empty; nested calls
// chain three sources in priority order.
std::string FirstOf(std::string first, const std::string& second) { return first.empty() ? second : first; }

// A missing ID3v1 block gives default-constructed fields, so callers read empty texts rather than
// failing; each call asks the source for the block again.
Id3v1Fields Id3v1Of(const TagSource& source) {
  std::optional<std::string> block = source.Block(tag_block::kId3v1);
  return block ? ReadId3v1(*block) : Id3v1Fields{};
}

// ID3v2 taggers store genres as "(17)", "(17)Rock" or "17": speak the name.
std::string GenreName(const std::string& genre) {
  std::string_view text = genre;
  // Brackets count only with at least three characters, so "(1" is returned as written.
  bool bracketed = text.size() >= 3 && text.front() == '(';
  if (bracketed) text.remove_prefix(1);
  std::size_t digits = 0;
  int index = 0;
  // At most three digits are read: "(17)" gives 17, while "(1234)" stops at 123 with "4)" left and
  // is returned unchanged.
  while (digits < text.size() && digits < 3 && text[digits] >= '0' && text[digits] <= '9') {
    index = index * 10 + (text[digits++] - '0');
  }
  if (digits == 0) return genre;
  std::string_view rest = text.substr(digits);
  if (bracketed) {
    if (rest.empty() || rest.front() != ')') return genre;
    rest.remove_prefix(1);
    // Text after the closing bracket is the tagger's own name: "(17)Rock" is spoken as "Rock"
    // without a table lookup.
    if (!rest.empty()) return std::string(rest);
  } else if (!rest.empty()) {
    // A bare number must be the whole text: "17" is looked up, "17a" is kept as written.
    return genre;
  }
  std::string_view name = Id3v1GenreName(index);
  // An index without a name in the ID3v1 table keeps the original text.
  return name.empty() ? genre : std::string(name);
}

// A stream title from the metadata wins; otherwise artist and title, each from the tags and then
// ID3v1, are joined as "artist - title", or whichever one is present is used.
std::string TitleValue(const TagSource& source) {
  std::string streamTitle = StreamTitle(source);
  if (!streamTitle.empty()) return streamTitle;
  Id3v1Fields id3v1 = Id3v1Of(source);
  std::string artist = FirstOf(GetTag(source, "ARTIST"), id3v1.artist);
  std::string title = FirstOf(GetTag(source, "TITLE"), id3v1.title);
  if (!artist.empty() && !title.empty()) return artist + " - " + title;
  return artist.empty() ? title : artist;
}

}  // namespace

TagItemValue ReadTagItem(const TagSource& source, InfoItem item) {
  switch (item) {
    case InfoItem::Title:
      return {TitleValue(source)};
    case InfoItem::Artist:
      return {FirstOf(GetTag(source, "ARTIST"), Id3v1Of(source).artist)};
    case InfoItem::Album: {
      std::string album = FirstOf(GetTag(source, "ALBUM"), Id3v1Of(source).album);
      if (!album.empty()) return {album};
      // Only when no album is found does the station name stand in, flagged so the announcement
      // says "Station: " instead of "Album: ".
      std::string station = StationName(source);
      return {station, !station.empty()};
    }
    case InfoItem::Year:
      // DATE before YEAR before the ID3v1 year.
      return {FirstOf(FirstOf(GetTag(source, "DATE"), GetTag(source, "YEAR")), Id3v1Of(source).year)};
    case InfoItem::Track: {
      std::string track = FirstOf(GetTag(source, "TRACKNUMBER"), GetTag(source, "TRACK"));
      int id3v1Track = Id3v1Of(source).trackNumber;
      // An ID3v1 track of 0 or less counts as absent, so it never yields "0".
      return {track.empty() && id3v1Track > 0 ? std::to_string(id3v1Track) : track};
    }
    case InfoItem::Genre: {
      std::string genre = GetTag(source, "GENRE");
      if (!genre.empty()) return {GenreName(genre)};
      // Without a GENRE tag the ID3v1 genre index is looked up directly; that text does not pass
      // through GenreName.
      return {std::string(Id3v1GenreName(Id3v1Of(source).genreIndex))};
    }
    case InfoItem::Comment:
      // COMMENT, then DESCRIPTION, then the ID3v1 comment.
      return {FirstOf(FirstOf(GetTag(source, "COMMENT"), GetTag(source, "DESCRIPTION")), Id3v1Of(source).comment)};
    default:
      return {};
  }
}

std::string NothingPlayingText() { return Localize("Nothing playing"); }

std::string TagItemAnnouncement(InfoItem item, const TagItemValue& value) {
  const TagItemTexts* texts = TextsOf(item);
  if (!texts) return {};
  // An empty value speaks the item's own empty text, e.g. "No track number" for Track.
  if (value.text.empty()) return Localize(texts->spokenEmpty);
  if (value.isStationName) return Localize("Station: ") + value.text;
  // The title's label is empty and skips Localize, so a title is spoken bare; other items get
  // their localized label first, e.g. "Track: 7".
  return (texts->label.empty() ? std::string{} : Localize(texts->label)) + value.text;
}

std::string TagItemDialogText(InfoItem item, const TagItemValue& value) {
  const TagItemTexts* texts = TextsOf(item);
  if (!texts) return {};
  // The dialog shows no label, only the value or the shorter empty text, e.g. "No track" rather
  // than "No track number".
  return value.text.empty() ? Localize(texts->dialogEmpty) : value.text;
}

}  // namespace harkwell
