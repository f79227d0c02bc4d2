// Reading text out of XML written by other programs, without an XML parser:
// feeds and subscription lists are often not well-formed (undefined entities,
// broken nesting, raw ampersands), and a strict parser would refuse what a
// listener expects to see. Every function here is linear in its input.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace harkwell {

// Decodes character references in one pass: the XML ones, the common HTML
// names (eacute, rsquo, hellip...), "&nbsp;" as a plain space, and numeric
// references from 1 to U+10FFFF (surrogates and 0 stay as written, as does
// every unknown name). A run of "&amp;amp;..." collapses to one ampersand,
// which may then start another reference: feeds that escape twice read right.
std::string DecodeEntities(std::string_view text);

// The text of a CDATA section is kept and the markers dropped, then
// entities are decoded (inside the sections too, for feeds that escape there).
std::string DecodeElementContent(std::string_view content);

// Where an element's content lies in `text`.
struct ElementSpan {
  std::size_t tagStart = 0;      // the '<' of the opening tag
  std::size_t contentStart = 0;  // after the opening tag's '>'
  std::size_t contentEnd = 0;    // the '<' of the closing tag (= contentStart when empty)
  std::size_t end = 0;           // after the closing tag
};

// Whether `text` holds, at `at`, the opening tag of `name` ("<title>",
// "<title attr=...", "<title/>"), and not the start of a longer name.
bool IsOpeningTag(std::string_view text, std::size_t at, std::string_view name);
// The first opening tag of `name` at or after `from`; npos when none.
std::size_t FindOpeningTag(std::string_view text, std::string_view name, std::size_t from = 0);
// The closing tag "</name>" (blanks allowed before '>') at or after `from`,
// stepping over CDATA sections; npos when none.
std::size_t FindClosingTag(std::string_view text, std::string_view name, std::size_t from);
// The end of the tag that starts at `tagStart` (after its '>'), with quoted
// attribute values stepped over; npos when the tag never ends.
std::size_t TagEnd(std::string_view text, std::size_t tagStart);

// The first element `name` in `text`; nothing when it is missing or never
// closed. A self-closing element has empty content.
std::optional<ElementSpan> FindElement(std::string_view text, std::string_view name);
// The decoded, trimmed content of the first element `name`; empty when none.
std::string ElementText(std::string_view text, std::string_view name);

// The decoded value of attribute `name` in the tag text `tag` (from '<' to
// '>'); quoted with either quote or unquoted. Names compare ignoring ASCII
// case when `ignoreCase`. Nothing when the attribute is absent.
std::optional<std::string> AttributeValue(std::string_view tag, std::string_view name, bool ignoreCase = false);

// Leading and trailing blanks (space, tab, CR, LF) removed.
std::string_view TrimBlanks(std::string_view text);
// Runs of blanks and control characters (line breaks included) as single
// spaces; trimmed. For titles and other one-line texts.
std::string CollapseBlanks(std::string_view text);

}  // namespace harkwell
