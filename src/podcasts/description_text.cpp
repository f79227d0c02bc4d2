// HTML to plain text in one pass over the tags, then one pass over the
// entities and one over the blank lines: linear whatever the description.
#include "podcasts/description_text.h"

#include <algorithm>
#include <array>

#include "podcasts/xml_text.h"
#include "support/utf8.h"

namespace harkwell {
namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The tag's name, lower-cased, with a leading '/' for a closing tag.
std::string TagName(std::string_view tag) {
  std::string name;
  for (std::size_t i = 1; i < tag.size(); ++i) {
    const char c = tag[i];
    if (c == '>' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || (c == '/' && !name.empty())) break;
    name += LowerAscii(c);
  }
  return name;
}

// The line breaks a tag stands for.
std::string_view BreakFor(std::string_view name) {
  constexpr std::array<std::string_view, 10> kParagraphEnds = {"/p", "/h1", "/h2", "/h3", "/h4", "/h5", "/h6",
                                                               "/ul", "/ol", "/blockquote"};
  if (std::find(kParagraphEnds.begin(), kParagraphEnds.end(), name) != kParagraphEnds.end()) return "\n\n";
  if (name == "br" || name == "/div" || name == "/li" || name == "/tr") return "\n";
  return {};
}

bool LooksLikeHtml(std::string_view text) {
  for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
    if (at + 1 < text.size()) {
      const char next = text[at + 1];
      if (std::isalpha(static_cast<unsigned char>(next)) || next == '/' || next == '!') return true;
    }
  }
  return false;
}

// Tags replaced by the breaks they mean; text outside tags kept. HTML's own
// line wrapping becomes spaces. A '<' that never closes ends the markup: the
// rest is text.
std::string StripTags(std::string_view html, bool isHtml) {
  std::string out;
  out.reserve(html.size());
  std::size_t at = 0;
  while (at < html.size()) {
    const std::size_t open = isHtml ? html.find('<', at) : std::string_view::npos;
    const std::string_view text = html.substr(at, open == std::string_view::npos ? std::string_view::npos : open - at);
    for (const char c : text) {
      const bool wrap = isHtml && (c == '\n' || c == '\r' || c == '\t');
      if (c != '\r' || isHtml) out += wrap ? ' ' : c;
    }
    if (open == std::string_view::npos) break;
    const std::size_t close = html.find('>', open);
    if (close == std::string_view::npos) {
      out.append(html.substr(open));
      break;
    }
    out.append(BreakFor(TagName(html.substr(open, close - open + 1))));
    at = close + 1;
  }
  return out;
}

// Spaces around line breaks dropped, runs of spaces as one, at most one
// empty line in a row, no blank lines at either end.
std::string TidyLines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  int pendingBreaks = 0;
  bool pendingSpace = false;
  for (const char c : text) {
    if (c == '\n') {
      ++pendingBreaks;
      pendingSpace = false;
    } else if (c == ' ' || c == '\t' || c == '\r') {
      pendingSpace = true;
    } else {
      if (!out.empty()) {
        if (pendingBreaks > 0) {
          out.append(static_cast<std::size_t>(std::min(pendingBreaks, 2)), '\n');
        } else if (pendingSpace) {
          out += ' ';
        }
      }
      pendingBreaks = 0;
      pendingSpace = false;
      out += c;
    }
  }
  return out;
}

// The first `count` characters of valid UTF-8 text.
std::string_view FirstCharacters(std::string_view text, std::size_t count) {
  std::size_t at = 0;
  for (std::size_t n = 0; n < count && at < text.size(); ++n) {
    const std::size_t length = Utf8SequenceLength(text.substr(at));
    at += length == 0 ? 1 : length;
  }
  return text.substr(0, at);
}

}  // namespace

std::string DescriptionToText(std::string_view html) {
  const bool isHtml = LooksLikeHtml(html);
  // Decoding after the tags are gone: an escaped "&lt;b&gt;" is text to show.
  return TidyLines(DecodeEntities(StripTags(html, isHtml)));
}

std::string DescriptionSnippet(std::string_view html) {
  const std::string line = CollapseBlanks(DescriptionToText(html));
  const std::optional<std::size_t> characters = Utf8CharacterCount(line);
  if (!characters || *characters <= kSnippetCharacters) return line;
  return std::string(FirstCharacters(line, kSnippetCharacters - 3)) + "...";
}

std::string ShortPublicationDate(std::string_view date) {
  const std::size_t comma = date.find(',');
  if (comma == std::string_view::npos) return {};
  // Counted in characters: a date is outside text and may hold any.
  const std::string_view afterComma = date.substr(comma + 1);
  if (Utf8CharacterCount(afterComma).value_or(0) < 12) return {};
  const std::string_view skipped = afterComma.substr(FirstCharacters(afterComma, 1).size());
  return std::string(TrimBlanks(FirstCharacters(skipped, 11)));
}

std::string EpisodeLine(const Episode& episode) {
  std::string line = episode.title;
  const std::string date = ShortPublicationDate(episode.publicationDate);
  if (!date.empty()) line += " (" + date + ")";
  const std::string snippet = DescriptionSnippet(episode.description);
  if (!snippet.empty()) line += " - " + snippet;
  return line;
}

}  // namespace harkwell
