// The OPML answer read with expat, which decodes entities and character
// references in attribute values and copes with a byte-order mark.
#include "radio/tunein_answers.h"

#include <expat.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "radio/url_text.h"

namespace harkwell {
namespace {

// The loop ends only because every replacement below is shorter than what it replaces and cannot
// rebuild it. Each hit copies the whole string, so each pass costs the text's length.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  // Searched again from the start after each replacement, so "&amp;amp;" ends as "&".
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from)) {
    std::string replaced = text.substr(0, at);
    replaced += to;
    replaced += std::string_view(text).substr(at + from.size());
    text = std::move(replaced);
  }
}

// Reads only the digits at the very start: "128" or "128k" give 128; an empty value, a sign or a
// leading space gives 0. Anything above INT_MAX is held at INT_MAX, and the check after each digit
// keeps the long long from overflowing.
int LeadingNumber(std::string_view text) {
  long long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  }
  return static_cast<int>(value);
}

// Expat hands attributes as a null-terminated array of name, value, name, value, so the step is
// two. The first match wins, and nullptr means absent.
const char* AttributeOf(const XML_Char** attributes, const char* name) {
  for (const XML_Char** pair = attributes; pair[0] != nullptr; pair += 2) {
    if (std::strcmp(pair[0], name) == 0) return pair[1];
  }
  return nullptr;
}

// Expat calls this for every start tag at any depth, so nesting inside category outlines does not
// matter. The "outline" name and the "audio" type must match exactly, letter case included.
void XMLCALL OnStartElement(void* data, const XML_Char* element, const XML_Char** attributes) {
  if (std::strcmp(element, "outline") != 0) return;
  const char* type = AttributeOf(attributes, "type");
  if (type == nullptr || std::strcmp(type, "audio") != 0) return;
  const auto text = [&](const char* name) {
    const char* value = AttributeOf(attributes, name);
    return value != nullptr ? std::string(value) : std::string();
  };
  StationResult station;
  // Expat has already decoded one level of entities. A title sent as "Rock &amp;amp; Roll" arrives
  // as "Rock &amp; Roll" and leaves as "Rock & Roll".
  station.name = TrimmedText(UnescapeTwiceEscapedName(text("text")));
  station.url = TrimmedText(text("URL"));
  // A blank name or URL drops the outline before the other fields are read.
  if (station.name.empty() || station.url.empty()) return;
  station.location = TrimmedText(text("subtext"));
  station.bitrateKbps = LeadingNumber(text("bitrate"));
  station.source = StationSource::kTuneIn;
  // `data` is the ParsedOutlines that ParseTuneInOutlines registers with XML_SetUserData.
  static_cast<ParsedOutlines*>(data)->stations.push_back(std::move(station));
}

}  // namespace

// "&amp;" goes first so that "&amp;quot;" becomes "&quot;" and then a quote. In the other order,
// the "&quot;" uncovered last would stay.
std::string UnescapeTwiceEscapedName(std::string name) {
  ReplaceAll(name, "&amp;", "&");
  ReplaceAll(name, "&apos;", "'");
  ReplaceAll(name, "&quot;", "\"");
  return name;
}

ParsedOutlines ParseTuneInOutlines(std::string_view xml) {
  ParsedOutlines parsed;
  // A null encoding lets expat choose it from the byte-order mark or the XML declaration.
  XML_Parser parser = XML_ParserCreate(nullptr);
  if (parser == nullptr) return parsed;
  XML_SetUserData(parser, &parsed);
  XML_SetStartElementHandler(parser, OnStartElement);
  // Fed in pieces: expat takes an int length.
  constexpr std::size_t kPiece = 1 << 20;
  bool ok = true;
  do {
    // A 2.5 MiB answer goes as 1 MiB, 1 MiB, then 0.5 MiB flagged final. An empty answer still
    // gets one final call, so expat's own status decides wellFormed.
    const std::size_t size = std::min(kPiece, xml.size());
    const bool last = size == xml.size();
    ok = XML_Parse(parser, xml.data(), static_cast<int>(size), last ? 1 : 0) == XML_STATUS_OK;
    xml.remove_prefix(size);
  } while (ok && !xml.empty());
  parsed.wellFormed = ok;
  XML_ParserFree(parser);
  return parsed;
}

}  // namespace harkwell
