// Entity decoding and element and attribute lookup over XML as feeds and
// subscription lists really write it. Searches only move forward, so every
// function stays linear in the text it is given.
#include "podcasts/xml_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "support/utf8.h"

namespace harkwell {
namespace {

// One entry of the sorted lookup table built by SortedNames.
struct NamedEntity {
  std::string_view name;
  char32_t codePoint;
};

// The names feeds written by HTML-minded tools use besides XML's five.
// "nbsp" is a plain space: the text goes to list lines and a speech synthesiser.
constexpr std::array<std::string_view, 96> kLatin1Names = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",   "ordf",
    "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",
    "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave",
    "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",
    "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",
    "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute",
    "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave",
    "iacute", "icirc",  "iuml",   "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide",
    "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};

// XML's five names and the HTML names outside the 160 to 255 block, each with its code point given
// explicitly.
constexpr NamedEntity kOtherNames[] = {
    {"quot", 34},      {"amp", 38},       {"apos", 39},      {"lt", 60},       {"gt", 62},        {"OElig", 338},
    {"oelig", 339},    {"Scaron", 352},   {"scaron", 353},   {"Yuml", 376},    {"fnof", 402},     {"circ", 710},
    {"tilde", 732},    {"ensp", 8194},    {"emsp", 8195},    {"thinsp", 8201}, {"zwnj", 8204},    {"zwj", 8205},
    {"lrm", 8206},     {"rlm", 8207},     {"ndash", 8211},   {"mdash", 8212},  {"lsquo", 8216},   {"rsquo", 8217},
    {"sbquo", 8218},   {"ldquo", 8220},   {"rdquo", 8221},   {"bdquo", 8222},  {"dagger", 8224},  {"Dagger", 8225},
    {"bull", 8226},    {"hellip", 8230},  {"permil", 8240},  {"prime", 8242},  {"Prime", 8243},   {"lsaquo", 8249},
    {"rsaquo", 8250},  {"oline", 8254},   {"frasl", 8260},   {"euro", 8364},   {"trade", 8482},   {"larr", 8592},
    {"uarr", 8593},    {"rarr", 8594},    {"darr", 8595},    {"harr", 8596},   {"minus", 8722},   {"infin", 8734},
    {"ne", 8800},      {"le", 8804},      {"ge", 8805},      {"hearts", 9829},
};

// The name scan stops after this many characters, so a longer run of letters and digits never
// matches a name.
constexpr std::size_t kLongestEntityName = 8;
// "&#x10FFFF;" with a few leading zeros allowed.
constexpr std::size_t kLongestNumber = 8;

// All names, sorted once, for a binary search: show notes carry thousands
// of references, each looked up here.
const std::vector<NamedEntity>& SortedNames() {
  // The table is built once on first use; initialisation of a function-local static is thread-safe
  // in C++11 and later.
  static const std::vector<NamedEntity> names = [] {
    std::vector<NamedEntity> all(std::begin(kOtherNames), std::end(kOtherNames));
    for (std::size_t i = 0; i < kLatin1Names.size(); ++i) {
      // A name's code point is 160 plus its index, so the array's order is what assigns values:
      // "iexcl" is 161 and "yuml" is 255. Inserting or moving an entry shifts every later one.
      all.push_back({kLatin1Names[i], static_cast<char32_t>(160 + i)});
    }
    // Sorting compares bytes, so upper-case names come first ("Agrave" before "aacute"); the
    // lower_bound in NamedCodePoint relies on this same order.
    std::sort(all.begin(), all.end(), [](const NamedEntity& a, const NamedEntity& b) { return a.name < b.name; });
    return all;
  }();
  return names;
}

// The names nearly every reference uses, without a search.
std::optional<char32_t> CommonCodePoint(std::string_view name) {
  // Switching on length first means most names cost only a few character comparisons; "lt" gives
  // '<', and "nbsp" gives a plain space before the table is ever searched.
  switch (name.size()) {
    case 2:
      if (name[1] != 't') return std::nullopt;
      if (name[0] == 'l') return U'<';
      if (name[0] == 'g') return U'>';
      return std::nullopt;
    case 3:
      if (name[0] == 'a' && name[1] == 'm' && name[2] == 'p') return U'&';
      return std::nullopt;
    case 4:
      if (name[0] == 'q' && name[1] == 'u' && name[2] == 'o' && name[3] == 't') return U'"';
      if (name[0] == 'a' && name[1] == 'p' && name[2] == 'o' && name[3] == 's') return U'\'';
      if (name[0] == 'n' && name[1] == 'b' && name[2] == 's' && name[3] == 'p') return U' ';
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

std::optional<char32_t> NamedCodePoint(std::string_view name) {
  if (const std::optional<char32_t> common = CommonCodePoint(name)) return common;
  const std::vector<NamedEntity>& names = SortedNames();
  const auto found = std::lower_bound(names.begin(), names.end(), name,
                                      [](const NamedEntity& entity, std::string_view key) { return entity.name < key; });
  // Names are case-sensitive: "AMP" is not found, and the reference stays as written.
  if (found == names.end() || found->name != name) return std::nullopt;
  return found->codePoint;
}

// A letter outside the base gives -1: 'a' in base 10 gives 10, which is not below 10.
int DigitValue(char c, int base) {
  int value = -1;
  if (c >= '0' && c <= '9') value = c - '0';
  if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  return value < base ? value : -1;
}

// This excludes 0, the surrogates U+D800 to U+DFFF, and anything above U+10FFFF.
bool IsScalarValue(std::uint32_t value) {
  return value >= 1 && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
}

// A reference that starts right after "&" at `at`: its code point and the
// position after its ';'.
std::optional<std::pair<char32_t, std::size_t>> ReadReference(std::string_view text, std::size_t at) {
  if (at < text.size() && text[at] == '#') {
    std::size_t digitsStart = at + 1;
    int base = 10;
    if (digitsStart < text.size() && (text[digitsStart] == 'x' || text[digitsStart] == 'X')) {
      base = 16;
      ++digitsStart;
    }
    std::uint32_t value = 0;
    std::size_t i = digitsStart;
    // Eight hex digits are at most 0xFFFFFFFF and eight decimal digits at most 99,999,999, so
    // `value` cannot overflow 32 bits.
    for (; i < text.size() && i - digitsStart < kLongestNumber; ++i) {
      const int digit = DigitValue(text[i], base);
      if (digit < 0) break;
      value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
    }
    // The reference fails on no digits, on anything but ';' right after the digits (a ninth digit
    // included), or on a non-scalar value; "&#38;" gives '&' and the position after ';'.
    if (i == digitsStart || i >= text.size() || text[i] != ';' || !IsScalarValue(value)) return std::nullopt;
    return std::pair{static_cast<char32_t>(value), i + 1};
  }
  // Names are ASCII letters and digits only.
  std::size_t i = at;
  while (i < text.size() && i - at < kLongestEntityName &&
         ((text[i] >= 'a' && text[i] <= 'z') || (text[i] >= 'A' && text[i] <= 'Z') || (text[i] >= '0' && text[i] <= '9'))) {
    ++i;
  }
  // Without a ';' there is no reference, so "AT&T rocks" keeps its ampersand.
  if (i == at || i >= text.size() || text[i] != ';') return std::nullopt;
  const std::optional<char32_t> codePoint = NamedCodePoint(text.substr(at, i - at));
  if (!codePoint) return std::nullopt;
  return std::pair{*codePoint, i + 1};
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b, bool ignoreCase) {
  if (!ignoreCase) return a == b;
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

constexpr std::string_view kCdataOpen = "<![CDATA[";
constexpr std::string_view kCdataClose = "]]>";

}  // namespace

// The text between ampersands is copied in whole runs, and each reference is read at most once, so
// the pass stays linear.
std::string DecodeEntities(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t ampersand = text.find('&', at);
    if (ampersand == std::string_view::npos) {
      out.append(text.substr(at));
      break;
    }
    out.append(text.substr(at, ampersand - at));
    std::size_t next = ampersand + 1;
    // Repeated "amp;" after an ampersand is skipped: in "&amp;amp;lt;" the scan reaches "lt;" and
    // emits '<', while a lone "&amp;" finds nothing after it and emits '&'.
    while (next + 4 <= text.size() && text[next] == 'a' && text[next + 1] == 'm' && text[next + 2] == 'p' &&
           text[next + 3] == ';') {
      next += 4;
    }
    if (const auto reference = ReadReference(text, next)) {
      AppendUtf8(out, reference->first);
      at = reference->second;
    } else {
      // When nothing readable follows, one '&' is written and scanning resumes after the skipped
      // "amp;" runs, so "&bogus;" stays as it is.
      out += '&';
      at = next;
    }
  }
  return out;
}

std::string DecodeElementContent(std::string_view content) {
  // Text without CDATA goes straight to decoding.
  if (content.find(kCdataOpen) == std::string_view::npos) return DecodeEntities(content);
  std::string joined;
  joined.reserve(content.size());
  std::size_t at = 0;
  while (at < content.size()) {
    const std::size_t open = content.find(kCdataOpen, at);
    if (open == std::string_view::npos) {
      joined.append(content.substr(at));
      break;
    }
    joined.append(content.substr(at, open - at));
    const std::size_t inside = open + kCdataOpen.size();
    const std::size_t close = content.find(kCdataClose, inside);
    // An unterminated section keeps the rest of the content as text.
    if (close == std::string_view::npos) {
      joined.append(content.substr(inside));
      break;
    }
    joined.append(content.substr(inside, close - inside));
    at = close + kCdataClose.size();
  }
  // Decoding happens after the join, so entities inside CDATA sections are decoded too.
  return DecodeEntities(joined);
}

bool IsOpeningTag(std::string_view text, std::size_t at, std::string_view name) {
  // The name comparison is case-sensitive; near the end of the text substr returns fewer
  // characters, so the comparison fails instead of reading past the end.
  if (at >= text.size() || text[at] != '<' || text.substr(at + 1, name.size()) != name) return false;
  const std::size_t after = at + 1 + name.size();
  // A name that ends the text, with nothing after it, is not taken as a tag.
  if (after >= text.size()) return false;
  const char c = text[after];
  return c == '>' || c == '/' || IsBlank(c);
}

std::size_t FindOpeningTag(std::string_view text, std::string_view name, std::size_t from) {
  std::size_t at = from;
  // Each '<' is examined once, which keeps the search linear.
  while ((at = text.find('<', at)) != std::string_view::npos) {
    if (IsOpeningTag(text, at, name)) return at;
    ++at;
  }
  return std::string_view::npos;
}

std::size_t FindClosingTag(std::string_view text, std::string_view name, std::size_t from) {
  std::size_t at = from;
  while ((at = text.find('<', at)) != std::string_view::npos) {
    // Sections are skipped whole, so "</title>" written inside a CDATA section does not end the
    // element; an unclosed section means no closing tag is found.
    if (text.substr(at, kCdataOpen.size()) == kCdataOpen) {
      const std::size_t close = text.find(kCdataClose, at + kCdataOpen.size());
      if (close == std::string_view::npos) return std::string_view::npos;
      at = close + kCdataClose.size();
      continue;
    }
    // No blank is allowed between "</" and the name; the first matching closing tag wins, with no
    // counting of nested elements that have the same name.
    if (text.substr(at + 1, 1) == "/" && text.substr(at + 2, name.size()) == name) {
      std::size_t after = at + 2 + name.size();
      while (after < text.size() && IsBlank(text[after])) ++after;
      if (after < text.size() && text[after] == '>') return at;
    }
    ++at;
  }
  return std::string_view::npos;
}

std::size_t TagEnd(std::string_view text, std::size_t tagStart) {
  // `quote` holds the open quote character of an attribute value, or 0.
  char quote = 0;
  bool afterEquals = false;
  for (std::size_t i = tagStart + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '<') {
      // '<' never belongs in a tag, quoted or not: either the tag never
      // closed, or a quote was left open and the first '>' ends the tag.
      if (quote == 0) return std::string_view::npos;
      // For `<a b="x>y<c>`, the quote is still open at the second '<', so the tag ends after the
      // '>' that follows x, at index 8.
      const std::size_t close = text.substr(0, i).find('>', tagStart);
      return close == std::string_view::npos ? close : close + 1;
    }
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      // Only a quote that opens a value counts: a stray one in a broken tag
      // must not hide the rest of the document.
      if (afterEquals) quote = c;
      // A quote not directly after '=' (with only blanks between) is ignored, as in `<a it's>`.
      afterEquals = false;
    } else if (c == '=') {
      afterEquals = true;
    } else if (c == '>') {
      return i + 1;
    } else if (!IsBlank(c)) {
      // Any other non-blank character ends the wait for a value, while blanks keep it, so `a =
      // "v"` still quotes.
      afterEquals = false;
    }
  }
  return std::string_view::npos;
}

std::optional<ElementSpan> FindElement(std::string_view text, std::string_view name) {
  const std::size_t tagStart = FindOpeningTag(text, name);
  if (tagStart == std::string_view::npos) return std::nullopt;
  const std::size_t contentStart = TagEnd(text, tagStart);
  if (contentStart == std::string_view::npos) return std::nullopt;
  // The '/' just before '>' marks a self-closing tag, whose content start, content end and end all
  // sit after its '>'.
  if (text[contentStart - 2] == '/') return ElementSpan{tagStart, contentStart, contentStart, contentStart};
  const std::size_t close = FindClosingTag(text, name, contentStart);
  if (close == std::string_view::npos) return std::nullopt;
  // FindClosingTag returns only a tag that has its '>', so this find always succeeds.
  return ElementSpan{tagStart, contentStart, close, text.find('>', close) + 1};
}

std::string ElementText(std::string_view text, std::string_view name) {
  const std::optional<ElementSpan> element = FindElement(text, name);
  if (!element) return {};
  std::string decoded =
      DecodeElementContent(text.substr(element->contentStart, element->contentEnd - element->contentStart));
  const std::string_view trimmed = TrimBlanks(decoded);
  // When there is nothing to trim, the decoded string is returned without another copy.
  if (trimmed.size() == decoded.size()) return decoded;
  return std::string(trimmed);
}

std::optional<std::string> AttributeValue(std::string_view tag, std::string_view name, bool ignoreCase) {
  // `tag` is taken to start with '<', which index 1 steps over.
  std::size_t at = 1;
  // Skip the element's own name.
  while (at < tag.size() && !IsBlank(tag[at]) && tag[at] != '>' && tag[at] != '/') ++at;
  while (at < tag.size()) {
    while (at < tag.size() && (IsBlank(tag[at]) || tag[at] == '/')) ++at;
    if (at >= tag.size() || tag[at] == '>') break;
    const std::size_t nameStart = at;
    while (at < tag.size() && !IsBlank(tag[at]) && tag[at] != '=' && tag[at] != '>' && tag[at] != '/') ++at;
    const std::string_view attribute = tag.substr(nameStart, at - nameStart);
    while (at < tag.size() && IsBlank(tag[at])) ++at;
    if (at >= tag.size() || tag[at] != '=') {
      if (at == nameStart) ++at;  // a stray character: step over it
      continue;                   // an attribute without a value
    }
    ++at;
    while (at < tag.size() && IsBlank(tag[at])) ++at;
    std::string_view value;
    if (at < tag.size() && (tag[at] == '"' || tag[at] == '\'')) {
      const char quote = tag[at];
      // An unclosed quote takes the value to the end of the tag text and ends the loop.
      const std::size_t close = tag.find(quote, at + 1);
      const std::size_t end = close == std::string_view::npos ? tag.size() : close;
      value = tag.substr(at + 1, end - at - 1);
      at = end + 1;
    } else {
      const std::size_t valueStart = at;
      while (at < tag.size() && !IsBlank(tag[at]) && tag[at] != '>') ++at;
      value = tag.substr(valueStart, at - valueStart);
    }
    // The first matching attribute wins; its value is entity-decoded.
    if (SameName(attribute, name, ignoreCase)) return DecodeEntities(value);
  }
  return std::nullopt;
}

// Only space, tab, CR and LF count as blanks; other whitespace is kept.
std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::string CollapseBlanks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool pendingSpace = false;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Controls, DEL and space become one pending separator, which is written only before a later
    // character and never at the start, so "\n  Ep 1\t\r\n" gives "Ep 1". Bytes of 0x80 and above
    // are kept, which leaves UTF-8 intact.
    if (byte < 0x20 || byte == 0x7F || c == ' ') {
      pendingSpace = !out.empty();
      continue;
    }
    if (pendingSpace) out += ' ';
    pendingSpace = false;
    out += c;
  }
  return out;
}

}  // namespace harkwell
