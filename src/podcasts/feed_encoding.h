// Turning the bytes of a feed or subscription list into UTF-8 text: byte
// order marks and UTF-16/32 are recognised, well-formed UTF-8 is taken as it
// stands, and a body that is not UTF-8 is read in the encoding its XML
// declaration (or the server) names. Whatever remains undecodable becomes
// U+FFFD, so the result is always valid UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "support/utf8.h"

namespace harkwell {

// `httpCharset`: the charset parameter of the server's Content-Type, if any;
// the document's own declaration comes first. NUL characters are dropped.
std::string DecodeDocumentBytes(std::string_view bytes, std::string_view httpCharset = {});
// The same for a body the caller hands over: well-formed UTF-8 (the usual
// case) is returned as it is, without a copy.
std::string DecodeDocumentBytes(std::string&& bytes, std::string_view httpCharset = {});

// The encoding named by an XML declaration at the start of `bytes`
// (`<?xml version="1.0" encoding="..."?>`), lower-cased; empty when none.
std::string DeclaredEncoding(std::string_view bytes);

// Windows-1252, the code page that documents labelled ISO-8859-1 are
// written in in practice (smart quotes at 0x91..0x94); unlike the playlist
// reader's strict decoding, its five unassigned bytes map to the C1 code
// points of the same value, so a document always decodes.
std::string LenientWindows1252ToUtf8(std::string_view bytes);

}  // namespace harkwell
