// The settings file as an in-memory INI document with the semantics of the
// classic profile functions: case-insensitive names, first occurrence wins,
// everything the program does not touch kept byte for byte.
#include "settings/ini_file.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <unordered_set>

#include "settings/atomic_file.h"
#include "support/utf8.h"

namespace harkwell {
namespace {

// Parse strips this prefix and records it in hasBom_, and Serialize writes it back, so the file
// keeps or lacks it as it did on disk.
constexpr std::string_view kBom = "\xEF\xBB\xBF";
// FitToBuffer appends this once for every byte that does not start a valid UTF-8 sequence.
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// Only space and tab count as blanks; Parse has already removed the CR of each line end.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Returns a view into the caller's text, not a copy; ParseLine relies on this to compute
// valueStart by pointer difference.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Folds ASCII A-Z only; bytes of multibyte UTF-8 pass unchanged, so non-ASCII letters compare
// case-sensitively.
char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Used as the key of the `seen` sets, so "Volume" and "VOLUME" count as one name.
std::string FoldedName(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) c = FoldAscii(c);
  return folded;
}

// Comparing sizes first is sound because folding never changes a name's length.
bool NamesEqual(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return FoldAscii(x) == FoldAscii(y); });
}

// What a C-string buffer of `bufferChars` characters would receive: the text
// up to a NUL byte, at most bufferChars - 1 characters, every byte that is not
// part of valid UTF-8 counted and shown as one U+FFFD.
std::string FitToBuffer(std::string_view text, std::size_t bufferChars) {
  // With no NUL, find returns npos and substr keeps the whole text.
  text = text.substr(0, text.find('\0'));
  std::string result;
  std::size_t characters = 0;
  // One slot is kept for the terminator: bufferChars 4 yields at most 3 characters, and 0 or 1
  // yields an empty string.
  while (!text.empty() && characters + 1 < bufferChars) {
    const std::size_t length = Utf8SequenceLength(text);
    // A length of 0 is treated as one invalid byte: one replacement character, one byte consumed.
    if (length == 0) {
      result += kReplacementCharacter;
      text.remove_prefix(1);
    } else {
      result += text.substr(0, length);
      text.remove_prefix(length);
    }
    ++characters;
  }
  return result;
}

std::string_view StripQuotes(std::string_view value) {
  // Removes one pair only, and only when both ends hold the same quote: "abc" becomes abc, "abc'
  // stays, a lone " stays, and "" becomes empty.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

// The explicit length 3 puts the NUL into the set; a plain literal would end at it.
bool BreaksLine(std::string_view text) { return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos; }

bool IsValidName(std::string_view name) {
  // A blank name, or one with '=', '[' or ']', would be read back as a different kind of line or a
  // different name.
  return !Trim(name).empty() && !BreaksLine(name) && name.find_first_of("=[]") == std::string_view::npos;
}

}  // namespace

IniFile IniFile::Load(const std::filesystem::path& path) {
  SettingsText read;
  try {
    // Any exception from reading becomes Unreadable, which makes KeepsFile true, so Save will not
    // replace that file.
    read = ReadSettingsText(path);
  } catch (...) {
    read = SettingsText{SettingsReadResult::Unreadable, {}, false};
  }
  // Only a successful read is parsed; Missing, Unreadable and Unparsable all give an empty
  // document.
  IniFile file = Parse(read.result == SettingsReadResult::Read ? std::string_view(read.text) : std::string_view(), path);
  file.loadResult_ = read.result;
  // The converted text differs from the bytes on disk: the next save writes it.
  if (read.convertedFromUtf16) file.dirty_ = true;
  return file;
}

IniFile IniFile::Parse(std::string_view text, std::filesystem::path path) {
  IniFile file;
  file.path_ = std::move(path);
  // The mark counts only at the very start of the text.
  if (text.substr(0, kBom.size()) == kBom) {
    file.hasBom_ = true;
    text.remove_prefix(kBom.size());
  }
  bool unterminated = false;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // The CR is kept per line rather than per file, so a file with mixed line ends is written back
    // the same way.
    const bool cr = !line.empty() && line.back() == '\r';
    if (cr) line.remove_suffix(1);
    Line parsed = ParseLine(std::string(line));
    parsed.endsWithCr = cr;
    file.lines_.push_back(std::move(parsed));
    // Text ending in "\n" leaves this false and adds no empty last line, because the loop stops
    // once the text is empty.
    unterminated = end == std::string_view::npos;
  }
  // The first line decides the style that MakeKeyLine and AppendSection give to new lines.
  file.crlf_ = !file.lines_.empty() && file.lines_.front().endsWithCr;
  // A last line without a line end gets the file's own when it is written.
  if (unterminated) file.lines_.back().endsWithCr = file.crlf_;
  return file;
}

IniFile::Line IniFile::ParseLine(std::string text) {
  Line line;
  line.text = std::move(text);
  const std::string_view view = line.text;
  const std::string_view trimmed = Trim(view);
  // Blank lines and lines starting with ';' or '#' stay Other and are never matched as keys or
  // sections.
  if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#') return line;
  if (trimmed.front() == '[') {
    line.kind = LineKind::Section;
    // The name is the trimmed text between '[' and the first ']'; without ']' the length npos - 1
    // takes the rest, so "[Main" gives "Main".
    line.name = std::string(Trim(trimmed.substr(1, trimmed.find(']') - 1)));
    return line;
  }
  // The first '=' splits the line, so "a=b=c" is key "a" with value "b=c".
  const std::size_t equals = view.find('=');
  if (equals == std::string_view::npos) return line;
  line.kind = LineKind::Key;
  line.name = std::string(Trim(view.substr(0, equals)));
  const std::string_view value = Trim(view.substr(equals + 1));
  // Example: "  Volume = 0.5 " gives name "Volume", valueStart 11, valueLength 3; an empty value
  // points at the end so substr yields "".
  line.valueStart = value.empty() ? view.size() : static_cast<std::size_t>(value.data() - view.data());
  line.valueLength = value.size();
  return line;
}

const std::vector<std::size_t>& IniFile::SectionHeaders() const {
  // The cache is rebuilt only after LinesMoved; any edit that inserts or erases lines must call
  // it, or ranges would index the wrong lines.
  if (!headersCurrent_) {
    sectionHeaders_.clear();
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      if (lines_[i].kind == LineKind::Section) sectionHeaders_.push_back(i);
    }
    headersCurrent_ = true;
  }
  return sectionHeaders_;
}

std::optional<IniFile::SectionRange> IniFile::FindSection(std::string_view section) const {
  const std::string_view wanted = Trim(section);
  const std::vector<std::size_t>& headers = SectionHeaders();
  for (std::size_t h = 0; h < headers.size(); ++h) {
    if (!NamesEqual(lines_[headers[h]].name, wanted)) continue;
    // A section ends at the next header of any name, so a later repeat of the same section is
    // never reached: the first occurrence wins.
    return SectionRange{headers[h], h + 1 < headers.size() ? headers[h + 1] : lines_.size()};
  }
  return std::nullopt;
}

std::optional<std::size_t> IniFile::FindKey(const SectionRange& range, std::string_view key) const {
  const std::string_view wanted = Trim(key);
  for (std::size_t i = range.header + 1; i < range.end; ++i) {
    // The first matching key in the range wins; later duplicates are ignored.
    if (lines_[i].kind == LineKind::Key && NamesEqual(lines_[i].name, wanted)) return i;
  }
  return std::nullopt;
}

std::optional<std::string> IniFile::Find(std::string_view section, std::string_view key) const {
  const auto range = FindSection(section);
  if (!range) return std::nullopt;
  const auto index = FindKey(*range, key);
  if (!index) return std::nullopt;
  const Line& line = lines_[*index];
  // The raw value, surrounding quotes included.
  return line.text.substr(line.valueStart, line.valueLength);
}

int IniFile::GetInt(std::string_view section, std::string_view key, int defaultValue) const {
  const auto value = Find(section, key);
  if (!value) return defaultValue;
  // Examples: "42abc" gives 42, "'12'" gives 12, "+7" gives 7, "-5" and "-0" give 0, and "-" or
  // "x" give defaultValue.
  std::string_view text = StripQuotes(*value);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || text.front() < '0' || text.front() > '9') return defaultValue;
  long long number = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    // Clamping at every step keeps number at or below INT_MAX, so number * 10 + 9 never overflows
    // long long.
    number = std::min<long long>(number * 10 + (c - '0'), INT_MAX);
  }
  return negative ? 0 : static_cast<int>(number);
}

std::string IniFile::GetString(std::string_view section, std::string_view key, std::string_view defaultValue,
                               std::size_t bufferChars) const {
  const auto value = Find(section, key);
  // The default goes through the same buffer fitting as a found value.
  return FitToBuffer(value ? StripQuotes(*value) : defaultValue, bufferChars);
}

std::string IniFile::ValueAsText(std::string_view rawValue, std::size_t bufferChars) {
  return FitToBuffer(StripQuotes(rawValue), bufferChars);
}

bool IniFile::HasSection(std::string_view section) const { return FindSection(section).has_value(); }

IniFile::Entries IniFile::SectionEntries(std::string_view section) const {
  Entries entries;
  const auto range = FindSection(section);
  if (!range) return entries;
  std::unordered_set<std::string> seen;
  for (std::size_t i = range->header + 1; i < range->end; ++i) {
    const Line& line = lines_[i];
    if (line.kind != LineKind::Key) continue;
    // Deduplicating by folded name keeps the first value of a key repeated in any case.
    if (seen.insert(FoldedName(line.name)).second) {
      entries.emplace_back(line.name, line.text.substr(line.valueStart, line.valueLength));
    }
  }
  return entries;
}

std::vector<std::string> IniFile::SectionNames() const {
  std::vector<std::string> names;
  std::unordered_set<std::string> seen;
  for (const std::size_t header : SectionHeaders()) {
    const std::string& name = lines_[header].name;
    // Only the first spelling of a section name is listed, in file order.
    if (seen.insert(FoldedName(name)).second) names.push_back(name);
  }
  return names;
}

IniFile::Line IniFile::MakeKeyLine(std::string_view key, std::string_view value) const {
  std::string text;
  text.reserve(key.size() + value.size() + 1);
  // Written with no spaces around '='; reparsing fills name and value offsets, and parsing trims
  // the value.
  text.append(Trim(key)).append("=").append(value);
  Line line = ParseLine(std::move(text));
  line.endsWithCr = crlf_;
  return line;
}

// New keys go right after the section's last non-blank line, so blank lines
// that separate it from the next section stay where they are.
std::size_t IniFile::InsertionPoint(const SectionRange& range) const {
  std::size_t point = range.end;
  while (point > range.header + 1 && Trim(lines_[point - 1].text).empty()) --point;
  return point;
}

IniFile::SectionRange IniFile::AppendSection(std::string_view section) {
  // No blank separator line is added; the new section's range is just its header, at the end.
  Line header = ParseLine("[" + std::string(Trim(section)) + "]");
  header.endsWithCr = crlf_;
  lines_.push_back(std::move(header));
  LinesMoved();
  dirty_ = true;
  return SectionRange{lines_.size() - 1, lines_.size()};
}

bool IniFile::SetString(std::string_view section, std::string_view key, std::string_view value) {
  // Everything is checked before any change, so a refusal leaves the document untouched.
  if (!IsValidName(section) || !IsValidName(key) || BreaksLine(value)) return false;
  const std::string_view trimmedValue = Trim(value);
  auto range = FindSection(section);
  if (!range) range = AppendSection(section);
  if (const auto index = FindKey(*range, key)) {
    Line& line = lines_[*index];
    // Unchanged only when the stored value equals the new one and the new one has no surrounding
    // blanks; then dirty_ is not set.
    if (std::string_view(line.text).substr(line.valueStart, line.valueLength) == trimmedValue &&
        line.valueLength == value.size()) {
      return true;
    }
    const bool cr = line.endsWithCr;
    // The key keeps its stored spelling and line end; its original spacing around '=' is lost.
    line = MakeKeyLine(line.name, value);
    line.endsWithCr = cr;
  } else {
    const auto at = lines_.begin() + static_cast<std::ptrdiff_t>(InsertionPoint(*range));
    lines_.insert(at, MakeKeyLine(key, value));
    LinesMoved();
  }
  dirty_ = true;
  return true;
}

void IniFile::ClearSection(std::string_view section) {
  const auto range = FindSection(section);
  if (!range) return;
  const auto first = lines_.begin() + static_cast<std::ptrdiff_t>(range->header + 1);
  const auto last = lines_.begin() + static_cast<std::ptrdiff_t>(range->end);
  // Comments and blanks move ahead in their order and keys to the tail, which is then erased.
  const auto kept = std::stable_partition(first, last, [](const Line& line) { return line.kind != LineKind::Key; });
  if (kept != last) dirty_ = true;
  lines_.erase(kept, last);
  LinesMoved();
}

bool IniFile::ReplaceSection(std::string_view section, const Entries& entries) {
  if (!IsValidName(section)) return false;
  for (const auto& [key, value] : entries) {
    if (!IsValidName(key) || BreaksLine(value)) return false;
  }
  ClearSection(section);
  // Looked up again because erasing keys shifted the section's end.
  auto range = FindSection(section);
  if (!range) range = AppendSection(section);
  std::vector<Line> added;
  added.reserve(entries.size());
  // The new lines are built first so a single insert shifts the following lines once.
  for (const auto& [key, value] : entries) added.push_back(MakeKeyLine(key, value));
  const auto at = lines_.begin() + static_cast<std::ptrdiff_t>(InsertionPoint(*range));
  lines_.insert(at, std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
  LinesMoved();
  // Clearing already set dirty_ when it removed keys.
  if (!entries.empty()) dirty_ = true;
  return true;
}

void IniFile::RemoveSection(std::string_view section) {
  const auto range = FindSection(section);
  if (!range) return;
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(range->header),
               lines_.begin() + static_cast<std::ptrdiff_t>(range->end));
  LinesMoved();
  dirty_ = true;
}

void IniFile::RemoveKey(std::string_view section, std::string_view key) {
  const auto range = FindSection(section);
  if (!range) return;
  if (const auto index = FindKey(*range, key)) {
    // Only the first matching key is removed; a later duplicate then becomes the one Find returns.
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*index));
    LinesMoved();
    dirty_ = true;
  }
}

std::string IniFile::Serialize() const {
  std::size_t size = kBom.size();
  // Two bytes per line covers the longest line end, "\r\n".
  for (const Line& line : lines_) size += line.text.size() + 2;
  std::string text;
  text.reserve(size);
  if (hasBom_) text += kBom;
  for (const Line& line : lines_) {
    text += line.text;
    text += line.endsWithCr ? "\r\n" : "\n";
  }
  return text;
}

bool IniFile::Save() { return Save(path_); }

bool IniFile::Save(const std::filesystem::path& path) {
  try {
    // A kept file blocks only saves to its own path.
    if (path == path_ && KeepsFile()) return false;
    std::error_code error;
    // A missing file is still written even when unchanged, so a Missing load creates the file; an
    // error from exists also leads to a write.
    if (!dirty_ && path == path_ && std::filesystem::exists(path, error)) return true;
    if (path.empty() || !WriteFileAtomically(path, Serialize())) return false;
    // Saving a copy elsewhere leaves the pending changes for the own path.
    if (path == path_) dirty_ = false;
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace harkwell
