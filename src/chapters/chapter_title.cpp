// Generated and cleaned chapter titles.
#include "chapters/chapter_title.h"

#include "i18n/localize.h"
#include "media/message_format.h"
#include "media/text_encoding.h"

namespace harkwell {

std::string GeneratedChapterTitle(long long number) {
  return FormatMessage(Localize("Chapter %d"), {number});
}

std::string CleanChapterTitle(std::string_view text) {
  // With no zero byte, find returns npos and substr keeps the whole text; "ab\0cd" is cut to "ab"
  // before conversion.
  return LegacyTextToUtf8(text.substr(0, text.find('\0')));
}

}  // namespace harkwell
