// Titles of chapters: the generated "Chapter %d" title for chapters that name
// none, and the cleaning every title read from a file goes through.
#pragma once

#include <string>
#include <string_view>

namespace harkwell {

// "Chapter 3" (through the catalogue) for the chapter numbered `number`.
std::string GeneratedChapterTitle(long long number);

// Tag text as a title: cut at the first zero byte and made well-formed UTF-8
// (bytes that are not UTF-8 are read as ISO-8859-1, as older taggers wrote).
std::string CleanChapterTitle(std::string_view text);

}  // namespace harkwell
