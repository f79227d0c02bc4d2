// Vorbis chapter comments: the key names the chapter number and whether the
// value is its start or its name; chapters are gathered by number.
#include "chapters/vorbis_chapters.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <map>
#include <optional>
#include <string_view>

#include "chapters/chapter_title.h"

namespace harkwell {
namespace {

// A number reader with the habits of scanf's %d and %lf (leading white space
// skipped, a sign allowed) but not its dependence on the C locale: a French
// locale must not turn "30.500" into 30.
class NumberScanner {
 public:
  explicit NumberScanner(std::string_view text) : text_(text) {}

  std::optional<int> Integer() {
    std::size_t start = position_;
    std::optional<bool> negative = SkipSpaceAndSign();
    long long value = 0;
    auto [end, error] = std::from_chars(Rest(), text_.data() + text_.size(), value);
    if (!negative || error != std::errc{} || value > INT_MAX) {
      position_ = start;
      return std::nullopt;
    }
    position_ = static_cast<std::size_t>(end - text_.data());
    return static_cast<int>(*negative ? -value : value);
  }

  std::optional<double> Decimal() {
    std::size_t start = position_;
    std::optional<bool> negative = SkipSpaceAndSign();
    double value = 0.0;
    auto [end, error] = std::from_chars(Rest(), text_.data() + text_.size(), value);
    if (!negative || error != std::errc{}) {
      position_ = start;
      return std::nullopt;
    }
    position_ = static_cast<std::size_t>(end - text_.data());
    return *negative ? -value : value;
  }

  // A literal character of the pattern: matched exactly, no space skipped.
  bool Literal(char expected) {
    if (Peek() != expected) return false;
    ++position_;
    return true;
  }

 private:
  char Peek() const { return position_ < text_.size() ? text_[position_] : '\0'; }
  const char* Rest() const { return text_.data() + position_; }

  // The sign of the number ahead (true for minus); nothing when a second
  // sign follows the first, which scanf would not read either.
  std::optional<bool> SkipSpaceAndSign() {
    while (Peek() == ' ' || (Peek() >= '\t' && Peek() <= '\r')) ++position_;
    bool negative = Peek() == '-';
    if (Peek() == '-' || Peek() == '+') ++position_;
    if (Peek() == '-' || Peek() == '+') return std::nullopt;
    return negative;
  }

  std::string_view text_;
  std::size_t position_ = 0;
};

std::optional<double> HoursMinutesSeconds(std::string_view value) {
  NumberScanner scan(value);
  auto hours = scan.Integer();
  if (!hours || !scan.Literal(':')) return std::nullopt;
  auto minutes = scan.Integer();
  if (!minutes || !scan.Literal(':')) return std::nullopt;
  auto seconds = scan.Decimal();
  if (!seconds) return std::nullopt;
  return *hours * 3600.0 + *minutes * 60.0 + *seconds;
}

std::optional<double> MinutesSeconds(std::string_view value) {
  NumberScanner scan(value);
  auto minutes = scan.Integer();
  if (!minutes || !scan.Literal(':')) return std::nullopt;
  auto seconds = scan.Decimal();
  if (!seconds) return std::nullopt;
  return *minutes * 60.0 + *seconds;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != prefix[i]) return false;
  }
  return true;
}

enum class ChapterField { Start, Name };

struct ChapterKey {
  int number = 0;
  ChapterField field = ChapterField::Start;
};

// "CHAPTER" + decimal number above 0, then nothing (the start) or "NAME".
std::optional<ChapterKey> ParseChapterKey(std::string_view key) {
  constexpr std::string_view kPrefix = "CHAPTER";
  if (!StartsWithIgnoringCase(key, kPrefix)) return std::nullopt;
  key.remove_prefix(kPrefix.size());
  std::size_t digits = 0;
  while (digits < key.size() && key[digits] >= '0' && key[digits] <= '9') ++digits;
  int number = 0;
  auto [end, error] = std::from_chars(key.data(), key.data() + digits, number);
  if (digits == 0 || error != std::errc{} || number <= 0) return std::nullopt;
  std::string_view suffix = key.substr(digits);
  if (suffix.empty()) return ChapterKey{number, ChapterField::Start};
  if (suffix.size() == 4 && StartsWithIgnoringCase(suffix, "NAME")) return ChapterKey{number, ChapterField::Name};
  return std::nullopt;
}

struct PendingChapter {
  double startSeconds = 0.0;
  std::string name;
};

}  // namespace

double ParseVorbisChapterTime(std::string_view value) {
  std::optional<double> seconds = HoursMinutesSeconds(value);
  if (!seconds) seconds = MinutesSeconds(value);
  if (!seconds) seconds = NumberScanner(value).Decimal();
  if (!seconds || !std::isfinite(*seconds) || *seconds < 0.0) return 0.0;
  return *seconds;
}

std::vector<audio::Chapter> ReadVorbisChapters(const std::vector<std::string>& entries) {
  std::map<int, PendingChapter> byNumber;
  for (const std::string& entry : entries) {
    std::size_t equals = entry.find('=');
    if (equals == std::string::npos) continue;
    std::optional<ChapterKey> key = ParseChapterKey(std::string_view(entry).substr(0, equals));
    if (!key) continue;
    std::string_view value = std::string_view(entry).substr(equals + 1);
    PendingChapter& chapter = byNumber[key->number];
    if (key->field == ChapterField::Start) {
      chapter.startSeconds = ParseVorbisChapterTime(value);
    } else {
      chapter.name = CleanChapterTitle(value);
    }
  }
  std::vector<audio::Chapter> chapters;
  for (const auto& [number, pending] : byNumber) {
    // A chapter without a start reads as starting at 0; only the first
    // chapter may really start there, so any other is a stray name.
    if (pending.startSeconds <= 0.0 && number != 1) continue;
    std::string title = pending.name.empty() ? GeneratedChapterTitle(number) : pending.name;
    chapters.push_back({pending.startSeconds, std::move(title)});
  }
  return chapters;
}

}  // namespace harkwell
