// Tag blocks and chapters of an FFmpeg stream, collected once at open. Raw
// blocks come from the file itself; list blocks come from FFmpeg's
// dictionaries with its generic keys turned back into the names the tag
// reader asks for (TITLE, ARTIST, ALBUM, DATE, TRACKNUMBER, GENRE, COMMENT).
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <string_view>
#include <unordered_set>

extern "C" {
#include <libavformat/avformat.h>
}

#include "audio/decode/ffmpeg_stream.h"
#include "audio/decode/tag_file_readers.h"

namespace harkwell::audio {
namespace {

std::string Uppercase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

std::string ReaderKey(const std::string& ffmpegKey) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kNames{{
      {"TRACK", "TRACKNUMBER"},
      {"ALBUM_ARTIST", "ALBUMARTIST"},
      {"DISC", "DISCNUMBER"},
      {"WM/YEAR", "YEAR"},
      {"DESCRIPTION", "COMMENT"},
      {"ENCODED_BY", "ENCODEDBY"},
      {"WM/TRACKNUMBER", "TRACKNUMBER"},
      {"WM/TRACK", "TRACKNUMBER"},
      {"WM/GENRE", "GENRE"},
  }};
  std::string key = Uppercase(ffmpegKey);
  for (const auto& [from, to] : kNames) {
    if (key == from) return std::string(to);
  }
  return key;
}

using Fields = std::vector<std::pair<std::string, std::string>>;

// Keys already among `fields` are skipped: the first value of a key wins.
void AppendDictionary(const AVDictionary* dictionary, Fields& fields, std::unordered_set<std::string>& keys) {
  const AVDictionaryEntry* entry = nullptr;
  while ((entry = av_dict_get(dictionary, "", entry, AV_DICT_IGNORE_SUFFIX))) {
    std::string key = ReaderKey(entry->key);
    if (!entry->value || !*entry->value || !keys.insert(key).second) continue;
    fields.emplace_back(std::move(key), entry->value);
  }
}

// A FLAC file's own comments (packed), in file order, then what FFmpeg found
// elsewhere (an ID3v2 tag before the stream) under keys the comments do not have.
std::string FlacCommentBlock(std::string packed, const Fields& fields) {
  if (fields.empty()) return packed;
  std::unordered_set<std::string_view> keys;
  for (std::string_view rest = packed; !rest.empty() && rest.front() != '\0';) {
    const std::string_view entry = rest.substr(0, rest.find('\0'));
    keys.insert(entry.substr(0, entry.find('=')));
    rest.remove_prefix(std::min(rest.size(), entry.size() + 1));
  }
  std::string added;
  for (const auto& [key, value] : fields) {
    if (!keys.contains(key) && key.find('\0') == std::string::npos) added += key + "=" + value + '\0';
  }
  packed.insert(packed.size() - 1, added);
  return packed;
}

// The entries of a packed list block.
std::vector<std::string> UnpackTagList(std::string_view packed) {
  std::vector<std::string> entries;
  while (!packed.empty() && packed.front() != '\0') {
    const std::size_t end = std::min(packed.find('\0'), packed.size());
    entries.emplace_back(packed.substr(0, end));
    packed.remove_prefix(std::min(packed.size(), end + 1));
  }
  return entries;
}

std::vector<std::string> ToEntries(const Fields& fields) {
  std::vector<std::string> entries;
  entries.reserve(fields.size());
  for (const auto& [key, value] : fields) entries.push_back(key + "=" + value);
  return entries;
}

TagBlock ListBlock(TagType type, std::vector<std::string> entries) {
  TagBlock block{type, PackTagList(entries), std::move(entries)};
  return block;
}

std::string ChapterTime(double seconds) {
  auto totalMs = static_cast<long long>(seconds * 1000.0 + 0.5);
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%03lld", totalMs / 3600000, totalMs / 60000 % 60,
                totalMs / 1000 % 60, totalMs % 1000);
  return text;
}

enum class TagFamily { Id3, Vorbis, Ogg, Mp4, Wma, Riff, Ape };

TagFamily FamilyOf(std::string_view container) {
  if (container == "ogg") return TagFamily::Ogg;
  if (container == "flac") return TagFamily::Vorbis;
  if (container.find("mp4") != std::string_view::npos) return TagFamily::Mp4;
  if (container == "asf" || container == "asf_o") return TagFamily::Wma;
  if (container == "wav" || container == "w64" || container == "aiff") return TagFamily::Riff;
  if (container == "wv" || container == "ape" || container == "mpc" || container == "mpc8" || container == "tak" ||
      container == "tta") {
    return TagFamily::Ape;
  }
  return TagFamily::Id3;
}

}  // namespace

void FfmpegStream::CollectTags(const std::string& location) {
  Fields fields;
  std::unordered_set<std::string> keys;
  AVStream* stream = format_->streams[streamIndex_];
  TagFamily family = FamilyOf(format_->iformat->name);
  // Ogg keeps its comments on the stream, the other containers on the file.
  AppendDictionary(family == TagFamily::Ogg ? stream->metadata : format_->metadata, fields, keys);
  AppendDictionary(family == TagFamily::Ogg ? format_->metadata : stream->metadata, fields, keys);

  if (!isNetwork_) {
    if (auto id3v1 = ReadId3v1Block(location)) tags_[TagType::Id3v1] = {TagType::Id3v1, *id3v1, {}};
    if (auto id3v2 = ReadId3v2Block(location)) tags_[TagType::Id3v2] = {TagType::Id3v2, *id3v2, {}};
    if (auto ape = ReadApeItems(location); ape && !ape->empty()) tags_[TagType::Ape] = ListBlock(TagType::Ape, *ape);
  }
  switch (family) {
    case TagFamily::Ogg:
    case TagFamily::Vorbis: {
      if (flacComments_) {
        // Kept packed only: the entries are made when the block is asked for.
        std::string packed = FlacCommentBlock(std::move(*flacComments_), fields);
        flacComments_.reset();
        if (packed.size() > 1) tags_[TagType::VorbisComment] = TagBlock{TagType::VorbisComment, std::move(packed), {}};
        return;
      }
      if (!fields.empty()) tags_[TagType::VorbisComment] = ListBlock(TagType::VorbisComment, ToEntries(fields));
      return;
    }
    case TagFamily::Mp4:
      if (!fields.empty()) tags_[TagType::Mp4] = ListBlock(TagType::Mp4, ToEntries(fields));
      return;
    case TagFamily::Wma:
      if (!fields.empty()) tags_[TagType::Wma] = ListBlock(TagType::Wma, ToEntries(fields));
      return;
    case TagFamily::Riff:
      if (!fields.empty()) tags_[TagType::RiffInfo] = ListBlock(TagType::RiffInfo, ToEntries(fields));
      return;
    case TagFamily::Ape:
      return;
    case TagFamily::Id3:
      break;
  }
  // No readable ID3v2.3/2.4 tag (a network stream, an ID3v2.2 tag, a tag at
  // the end of a DSF file): give the tag reader FFmpeg's values in that form.
  if (!tags_.count(TagType::Id3v2)) {
    // With no ID3v2 tag of any version, FFmpeg's genre came from the ID3v1
    // block, whose numbers FFmpeg names up to 191; the standard list ends at
    // 79, and a higher number is no genre.
    const auto id3v1 = tags_.find(TagType::Id3v1);
    if (id3v1 != tags_.end() && id3v1->second.bytes.size() == 128 &&
        static_cast<unsigned char>(id3v1->second.bytes[127]) >= 80 && !ReadId3v2Block(location, true)) {
      std::erase_if(fields, [](const auto& field) { return field.first == "GENRE"; });
    }
    bool hasDate = std::any_of(fields.begin(), fields.end(), [](const auto& f) { return f.first == "DATE"; });
    for (auto& [key, value] : fields) {
      if (key == "YEAR" && !hasDate) key = "DATE";
    }
    std::string tag = BuildId3v2Tag(fields);
    if (!tag.empty()) tags_[TagType::Id3v2] = {TagType::Id3v2, std::move(tag), {}};
  }
}

void FfmpegStream::CollectChapters() {
  for (unsigned i = 0; i < format_->nb_chapters; ++i) {
    const AVChapter* chapter = format_->chapters[i];
    Chapter entry;
    entry.startSeconds = static_cast<double>(chapter->start) * av_q2d(chapter->time_base);
    if (const AVDictionaryEntry* title = av_dict_get(chapter->metadata, "title", nullptr, 0))
      entry.title = title->value;
    chapters_.push_back(std::move(entry));
  }
  std::stable_sort(chapters_.begin(), chapters_.end(),
                   [](const Chapter& a, const Chapter& b) { return a.startSeconds < b.startSeconds; });
  // FFmpeg takes Ogg's CHAPTERnnn comments out of the comment list; put them
  // back in their own form so the comment block reads as the file does.
  auto vorbis = tags_.find(TagType::VorbisComment);
  if (FamilyOf(format_->iformat->name) != TagFamily::Ogg || chapters_.empty()) return;
  std::vector<std::string> entries = vorbis != tags_.end() ? vorbis->second.entries : std::vector<std::string>{};
  for (std::size_t i = 0; i < chapters_.size(); ++i) {
    char number[32];
    std::snprintf(number, sizeof number, "CHAPTER%03zu", i + 1);
    entries.push_back(std::string(number) + "=" + ChapterTime(chapters_[i].startSeconds));
    if (!chapters_[i].title.empty()) entries.push_back(std::string(number) + "NAME=" + chapters_[i].title);
  }
  tags_[TagType::VorbisComment] = ListBlock(TagType::VorbisComment, std::move(entries));
}

std::optional<TagBlock> FfmpegStream::Tags(TagType type) const {
  auto found = tags_.find(type);
  if (found == tags_.end()) return std::nullopt;
  TagBlock block = found->second;
  if (IsListTagType(type) && block.entries.empty()) block.entries = UnpackTagList(block.bytes);
  return block;
}

std::optional<std::string> FfmpegStream::TagBytes(TagType type) const {
  auto found = tags_.find(type);
  if (found == tags_.end()) return std::nullopt;
  return found->second.bytes;
}

std::vector<Chapter> FfmpegStream::Chapters() const { return chapters_; }

}  // namespace harkwell::audio
